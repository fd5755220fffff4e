#include "external/config.h"

namespace quill {

std::string ConfigValue(const std::string&) { return " "; }

std::string StripDirSlash(const std::string& path) {
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

}  // namespace quill
