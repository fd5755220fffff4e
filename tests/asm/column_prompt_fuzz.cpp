// The column prompt's answer parser on any edit line: whatever is typed,
// the layout it leaves is one the formatter can work with.
#include <cstddef>
#include <cstdint>

#include "asm/adjust.h"
#include "support/fuzz_editor.h"

using namespace quill;
using quill::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptedBackend keys;
  fuzz::FreshEditor(keys);
  ChngColums();
  // Byte 0 says whether the prompt stays (the answer follows it) or the
  // whole line is the fuzzer's, the prompt's colon included or not.
  const bool keepPrompt = size > 0 && (data[0] & 1);
  int col = keepPrompt ? ed.MinCol : 1;
  if (!keepPrompt) ed.EditBuf.Clear();
  for (size_t i = 1; i < size && col <= 80; ++i) ed.EditBuf[col++] = data[i];
  try {
    ApplyColumns();
  } catch (const ScriptExhausted&) {
    // An error waits for more keys than were scripted: not a fault here.
  }
  const int label = ed.LabelEnd, instr = ed.InstrEnd - ed.LabelEnd,
            operand = ed.OperandEnd - ed.InstrEnd;
  if (label < 5 || instr < 4 || operand < 6 || ed.OperandEnd > 79)
    Fail("a column layout the prompt must refuse");
  if (ed.PromptMode != 0 || !ed.EditBuf.Text().empty()) Fail("the prompt not ended");
  return 0;
}
