// The formatter on any 80 cells, with Adjust on or off and any column
// layout the column prompt accepts, and the pass formatter on the same
// line. Byte 0 picks the option, bytes 1-3 the widths, the rest fills the
// edit line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/adjust.h"
#include "core/document.h"
#include "support/fuzz_editor.h"

using namespace quill;
using quill::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  ScriptedBackend keys;
  fuzz::FreshEditor(keys);
  ed.AdjustOn = data[0] & 1;
  // Widths as the prompt allows them: label >= 5, instr >= 4, operand >= 6,
  // all three within 79 columns.
  const int label = 5 + data[1] % 64;
  const int instr = 4 + data[2] % (79 - label - 4 - 6 + 1);
  const int operand = 6 + data[3] % (79 - label - instr - 6 + 1);
  ed.LabelEnd = static_cast<uint8_t>(label);
  ed.InstrEnd = static_cast<uint8_t>(label + instr);
  ed.OperandEnd = static_cast<uint8_t>(label + instr + operand);
  ed.EditBuf.Clear();
  for (size_t i = 4; i < size && i - 4 < 80; ++i) ed.EditBuf[static_cast<int>(i - 3)] = data[i];
  // The cells on either side of columns 1..80 must come through untouched.
  ed.EditBuf.cell[0] = 0xA5;
  ed.EditBuf.cell[81] = 0x5A;
  // The same bytes as a document line, for the formatter of whole passes.
  const std::string line(reinterpret_cast<const char*>(data + 4), std::min<size_t>(size - 4, 80));
  LineFormatter pass;
  const std::string passed(pass.Format(line));
  AdjustLine();
  if (ed.CommitBuf.cell[0] != 0xA5 || ed.CommitBuf.cell[81] != 0x5A)
    Fail("a cell outside columns 1..80 written");
  TrimCommit();
  if (ed.CommitText.size() > 80) Fail("a committed line longer than 80");
  if (passed != ed.CommitText) Fail("the pass formatter and the edit line differ");
  return 0;
}
