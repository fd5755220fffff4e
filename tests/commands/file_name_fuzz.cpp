// The file-name parser on any answer typed after the LOAD prompt.
#include <cstddef>
#include <cstdint>

#include "commands/file_commands.h"
#include "support/fuzz_editor.h"

using namespace quill;
using quill::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptedBackend keys;
  fuzz::FreshEditor(keys);
  LoadPrompt();
  int col = ed.MinCol;
  for (size_t i = 0; i < size && col <= 80; ++i) ed.EditBuf[col++] = data[i];
  ParseFileName();
  if (ed.FileName.size() != 12) Fail("FileName is not a 12-character field");
  return 0;
}
