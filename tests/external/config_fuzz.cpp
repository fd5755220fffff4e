// The configuration reader on any quill.cfg. Byte 0 picks the section
// looked up: one the editor asks for, or (high values) the first line of
// the file itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "external/config.h"
#include "support/fuzz_editor.h"

using namespace quill;
using quill::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ScriptedBackend keys;
  fuzz::FreshEditor(keys);
  const std::string cfg(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::WriteBytes(ed.StartDir + "quill.cfg", cfg);
  static const char* const kSections[] = {"[ASM]",  "[LINK]",    "[DEBUG]",
                                          "[TYPE]", "[WORKDIR]", "[INSDTB]"};
  std::string section;
  if (data[0] < 6 * 32) {
    section = kSections[data[0] / 32];
  } else {
    section = cfg.substr(0, cfg.find_first_of("\r\n\x1a"));
  }
  std::string value;
  try {
    value = ConfigValue(section);
  } catch (const ScriptExhausted&) {
    return 0;  // an error waited for more keys than were scripted
  }
  if (value.size() > 255) Fail("a value longer than 255");
  return 0;
}
