#include "asm/adjust.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "commands/blocks.h"
#include "commands/prompt.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/main_loop.h"
#include "core/screen.h"
#include "platform/console.h"
#include "ui/messages.h"

namespace quill {

namespace {

constexpr uint8_t kTab = 9;

template <class... Set>
bool IsOneOf(uint8_t c, Set... set) {
  return ((c == set) || ...);
}

// Columns past 80 read NUL, so every scan ends at the end of the line.
uint8_t At(const uint8_t* b, int i) {
  return i >= 1 && i <= 80 ? b[i] : 0;
}

// The cell at i is passed over unexamined, whatever it holds.
void SkipBlanks(const uint8_t* b, int& i) {
  ++i;
  while (At(b, i) == ' ') ++i;
}

void ClearControls(uint8_t* b) {
  for (int i = 1; i <= 80; ++i) b[i] = b[i] < 32 ? ' ' : b[i];  // no branch: it runs per line
}

// Lays out cells 1..80 of b. Cells are only written where a scan found a
// character, which keeps writes inside columns 1..80.
void LayOut(uint8_t* const b) {
  const int labelEnd = ed.LabelEnd, instrEnd = ed.InstrEnd, operandEnd = ed.OperandEnd;
  // Only the field columns are used; they start empty.
  std::array<uint8_t, 82> instr, operand;
  std::fill(instr.begin() + labelEnd + 1, instr.begin() + instrEnd + 1, 0);
  std::fill(operand.begin() + instrEnd + 1, operand.begin() + operandEnd + 1, 0);

  // The label is never moved; a word at column 1 is a label even when it
  // names an instruction.
  int i = 1;
  while (!IsOneOf(At(b, i), ' ', 0, ';', kTab) && i < labelEnd) ++i;
  if (At(b, i) == ';') --i;  // the blank skip below must see the ';'
  SkipBlanks(b, i);
  if (At(b, i) == ';' || At(b, i) == 0) {
    ClearControls(b);  // only a label, a comment, or nothing: left as it is
    return;
  }

  // A ';' does not end the instruction word: «nop;c» is one word. A word
  // longer than the field leaves its next character where it stood.
  int k = labelEnd + 1;
  do {
    instr[k++] = b[i];
    b[i++] = ' ';
  } while (!IsOneOf(At(b, i), ' ', 0, kTab) && k < instrEnd);

  SkipBlanks(b, i);
  const bool noOperand = At(b, i) == ';' || At(b, i) == 0;
  if (!noOperand) {
    // Blanks belong to the operand; quotes do not protect a ';'.
    k = instrEnd + 1;
    do {
      operand[k++] = b[i];
      b[i++] = ' ';
    } while (!IsOneOf(At(b, i), ';', 0, kTab) && k < operandEnd);
    while (!(At(b, i) == ';' || At(b, i) == 0 || i > operandEnd)) ++i;
  }

  // Push the comment to its column one blank at a time; each push loses
  // column 80, so a long comment is cut there.
  if (At(b, i) == ';') {
    for (; i <= operandEnd; ++i) {
      b[80] = 0;
      for (int j = 80; j > i; --j) b[j] = b[j - 1];
      b[i] = ' ';
    }
  }

  // The fields go back last, over whatever the shifts left in them; a cell
  // that received nothing is written as NUL.
  for (k = labelEnd + 1; k <= instrEnd; ++k) {
    const uint8_t c = instr[k];
    b[k] = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
  }
  if (!noOperand)
    for (k = instrEnd + 1; k <= operandEnd; ++k) b[k] = operand[k];
  ClearControls(b);
}

// What FetchLine would put in the edit line for this document line.
// Only cells 1..80 are set: the formatter never writes the others.
void FetchInto(LineBuf& b, std::string_view line) {
  const size_t n = std::min<size_t>(line.size(), 80);
  std::memcpy(b.cell.data() + 1, line.data(), n);
  std::memset(b.cell.data() + 1 + n, 0, 80 - n);
}

// CommitText as TrimCommit makes it from these cells.
std::string_view Trimmed(const LineBuf& b) {
  int last = 80;
  while (last >= 1 && b[last] == ' ') --last;
  return {reinterpret_cast<const char*>(b.cell.data() + 1), static_cast<size_t>(last)};
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

}  // namespace

void AdjustCells(LineBuf& line) {
  if (ed.AdjustOn) {
    LayOut(line.cell.data());  // leaves no byte below 32, NUL included
    return;
  }
  for (int i = 1; i <= 80; ++i)
    if (line[i] == 0) line[i] = ' ';
}

void AdjustLine() {
  AdjustCells(ed.EditBuf);
  ed.CommitBuf = ed.EditBuf;
  ClearEditLine();
}

void ConverTextReference(LineNo first, LineNo last) {
  if (first > last) return;
  ed.CurLine = first;
  for (int64_t n = first; n <= last; ++n) {
    ShowMessage("Converting...");
    FetchLine(true);
    AcceptLine();
    if (Con().KeyWaiting()) return;  // the key is left for the main loop
    LineDown();
  }
  ShowStatusBar();
}

// Every line goes through the formatter on its way from WorkFile to the
// scratch file; the screen is painted once, as the last line-by-line step
// would have left it.
void ConverText(LineNo first, LineNo last) {
  if (first > last) return;
  // Only a range that starts outside the document or runs past its end (no
  // command asks for one) needs the line-by-line path's handling.
  if (first < 1 || last > ed.LineCount) {
    ConverTextReference(first, last);
    return;
  }
  ShowMessage("Converting...");
  DocumentPass pass;
  if (!pass.Begin()) return;
  pass.Copy(first - 1);
  LineBuf cells;
  LineNo cur = first;
  bool stopped = false;
  for (;;) {
    FetchInto(cells, pass.Read());
    AdjustCells(cells);
    pass.Write(Trimmed(cells));
    if (Con().KeyWaiting()) {
      stopped = true;
      break;
    }
    if (cur == last) break;
    ++cur;
  }
  pass.CopyRest();
  if (!pass.Finish()) return;  // the document stays as it was

  ed.CommitBuf = cells;
  ed.CommitText = Trimmed(cells);
  ed.CurLine = cur;
  ed.ReplaceMode = false;
  ClearEditLine();
  RedrawText(1);
  if (stopped) return;
  LineDown();
  ShowStatusBar();
}

void ChngColums() {
  std::string p = "Label,instr.,operand (" + std::to_string(ed.LabelEnd) + "," +
                  std::to_string(ed.InstrEnd - ed.LabelEnd) + "," +
                  std::to_string(ed.OperandEnd - ed.InstrEnd) + "):";
  StartPrompt(p);
  ed.PromptMode = 1;
  ed.MinCol = static_cast<uint8_t>(p.size() + 1);
}

void ApplyColumns() {
  int p = 1;
  while (p <= 80 && ed.EditBuf[p] != ':') ++p;
  ++p;
  // One width: at most three characters examined, digits kept up to two.
  // Returns the character that ended it (a digit when three were digits).
  auto width = [&p](int& value) {
    int digits = 0, kept = 0;
    uint8_t c = 0;
    value = 0;
    for (; digits < 3; ++digits) {
      c = ed.EditBuf.At(p++);
      if (!IsDigit(c)) break;
      if (kept < 2) {
        value = value * 10 + (c - '0');
        ++kept;
      }
    }
    return c;
  };
  int label = 0, instr = 0, operand = 0;
  bool good = width(label) == ',' && width(instr) == ',';
  if (good) {
    width(operand);  // whatever ends the last width is ignored
    good = label >= 5 && instr >= 4 && operand >= 6 && label + instr + operand <= 79;
  }
  if (good) {
    ed.LabelEnd = static_cast<uint8_t>(label);
    ed.InstrEnd = static_cast<uint8_t>(label + instr);
    ed.OperandEnd = static_cast<uint8_t>(label + instr + operand);
  }
  ClearEditLine();
  if (!good) ShowError(23);
}

}  // namespace quill
