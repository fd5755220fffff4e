/*
 * Looks a setting up by scanning quill.cfg from the top for its header line and returning the line
 * below it; a failed lookup comes back as kNoValue.
 */
#include "external/config.h"

#include "core/editor_state.h"
#include "core/messages.h"
#include "platform/files.h"

namespace quill {

namespace {

constexpr size_t kCfgLineMax = 255;

uint8_t MissingSectionError(const std::string& section) {
  if (section == "[ASM]") return 41;
  if (section == "[LINK]") return 42;
  if (section == "[DEBUG]") return 43;
  return 0;
}

}  // namespace

std::string ConfigValue(const std::string& section) {
  TextReader cfg;
  if (!cfg.Open(ed.StartDir + "quill.cfg")) {
    ShowError(40);
    return kNoValue;
  }
  std::string line;
  do {
    cfg.ReadLineInto(line, kCfgLineMax);
  } while (line != section && !cfg.Eof());
  // Eof is tested instead of the match, because a header that ends the file leaves no value line
  // to read.
  if (cfg.Eof()) {
    cfg.Close();
    if (uint8_t code = MissingSectionError(section)) ShowError(code);
    return kNoValue;
  }
  cfg.ReadLineInto(line, kCfgLineMax);
  cfg.Close();
  return line;
}

}  // namespace quill
