#include "asm/adjust.h"

#include "commands/prompt.h"
#include "core/edit_line.h"

namespace quill {

void AdjustLine() {
  for (int i = 1; i <= 80; ++i)
    if (ed.EditBuf[i] == 0) ed.EditBuf[i] = ' ';
  ed.CommitBuf = ed.EditBuf;
  ClearEditLine();
}

void ConverText(LineNo, LineNo) {}

void ChngColums() {
  std::string p = "Label,instr.,operand (" + std::to_string(ed.LabelEnd) + "," +
                  std::to_string(ed.InstrEnd - ed.LabelEnd) + "," +
                  std::to_string(ed.OperandEnd - ed.InstrEnd) + "):";
  StartPrompt(p);
  ed.PromptMode = 1;
  ed.MinCol = static_cast<uint8_t>(p.size() + 1);
}

void ApplyColumns() { ClearEditLine(); }

}  // namespace quill
