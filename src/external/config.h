// quill.cfg and the directory helpers.
#pragma once

#include <string>

namespace quill {

std::string ConfigValue(const std::string& section);
std::string StripDirSlash(const std::string& path);

}  // namespace quill
