/*
 * Applies the typing, tab and deleting keys to ed.EditBuf, moving CursorCol with them. In code,
 * with Adjust on, a typed character overwrites its cell and Tab jumps to the next field; in
 * prompts, comments and strings characters are inserted and push the rest of the line right.
 * RoomFlag carries a full line over from one key to the next: typing clears it, deleting or
 * clearing sets it again.
 */
#include "core/edit_line.h"

#include <algorithm>

#include "core/commit_burst.h"
#include "core/editor_state.h"
#include "core/screen.h"
#include "platform/console.h"

namespace quill {

namespace {

void RefuseBeep() {
  Con().Beep(330, 50);
}

bool InCodeAtCursor() {
  return !InCommentOrString(EditCells(), ed.CursorCol);
}

// Fills NUL cells from..to with spaces, leaving other cells alone.
void FillNuls(int from, int to) {
  for (int i = from; i <= to; ++i)
    if (ed.EditBuf[i] == 0) ed.EditBuf[i] = ' ';
}

}  // namespace

// A ';' inside a string does not start the comment.
bool InCommentOrString(std::string_view s, int col) {
  if (!ed.AdjustOn) return true;
  if (col < 1) return false;
  const size_t n = std::min(static_cast<size_t>(col), s.size());
  // Asked for every typed character, and most lines hold no quote or ';'
  // before the cursor: a pass without branches answers for them.
  bool special = false;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    special |= (c == ';') | IsQuote(c);
  }
  if (!special) return false;
  StringScan str;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (!str.Step(c) && c == ';') return true;
  }
  // The cell at col counts too: in 'a' column 2 lies in the string, but column 3 closes it and
  // gives false.
  return str.Open();
}

// Inserts LastKey at the cursor, so the caller sets it first. A column 80 that holds text refuses
// the insert; otherwise LastKey ends up with the blank or NUL pushed out.
void InsertChar() {
  uint8_t last = ed.EditBuf[80];
  if (last != 0 && last != ' ') {
    ed.RoomFlag = false;
    return;
  }
  for (int i = 80; i > ed.CursorCol; --i) ed.EditBuf[i] = ed.EditBuf[i - 1];
  ed.EditBuf[ed.CursorCol] = ed.LastKey;
  ed.LastKey = last;
}

void TypeChar(uint8_t key) {
  if (!ed.RoomFlag) {
    RefuseBeep();
    return;
  }
  if (ed.PromptMode != 0 || !InCodeAtCursor() || key == ';' || IsQuote(key)) {
    ed.LastKey = key;
    InsertChar();
  } else {
    ed.EditBuf[ed.CursorCol] = key;
  }
  // A refused insert has cleared RoomFlag and ends in the beep. At column 80 the character is
  // stored, but the cursor stays and the next one is refused.
  if (ed.CursorCol < 80 && ed.RoomFlag) {
    ++ed.CursorCol;
  } else {
    ed.RoomFlag = false;
    RefuseBeep();
  }
}

void TabToStop() {
  if (ed.CursorCol == 80) RefuseBeep();
  if (ed.PromptMode != 0) return;
  if (!InCodeAtCursor() && ed.RoomFlag && ed.CursorCol < 80) {
    ed.LastKey = ' ';
    InsertChar();
    ++ed.CursorCol;
  }
  if (!InCodeAtCursor()) return;
  // With fields ending at 10, 18 and 40, column 5 goes to 11, 12 to 19 and 20 to 41. NULs passed
  // over become blanks, since the text ends at the first NUL.
  int c = ed.CursorCol;
  if (c > ed.OperandEnd && c < 80) {
    ed.EditBuf[c] = ' ';
    ++ed.CursorCol;
  } else if (c > ed.InstrEnd && c <= ed.OperandEnd) {
    FillNuls(c, ed.OperandEnd);
    ed.CursorCol = ed.OperandEnd + 1;
  } else if (c > ed.LabelEnd && c <= ed.InstrEnd) {
    FillNuls(c, ed.InstrEnd);
    ed.CursorCol = ed.InstrEnd + 1;
  } else if (c <= ed.LabelEnd) {
    FillNuls(c, ed.LabelEnd);
    ed.CursorCol = ed.LabelEnd + 1;
  }
}

void BackspaceChar() {
  // Stopping at MinCol keeps a prompt's own text from being erased.
  if (ed.CursorCol <= ed.MinCol) return;
  for (int i = ed.CursorCol; i <= 80; ++i) ed.EditBuf[i - 1] = ed.EditBuf[i];
  ed.EditBuf[80] = 0;
  --ed.CursorCol;
  ed.RoomFlag = true;
}

void DeleteChar() {
  if (ed.CursorCol < ed.MinCol) return;
  for (int i = ed.CursorCol + 1; i <= 80; ++i) ed.EditBuf[i - 1] = ed.EditBuf[i];
  ed.EditBuf[80] = 0;
  ed.RoomFlag = true;
}

void ClearEditLine() {
  ed.RoomFlag = true;
  ed.EditBuf.Clear();
  ed.CursorCol = 1;
  if (PaintingDeferred()) {
    ed.LastKey = 0;  // as painting leaves it: the empty cell under the cursor
  } else {
    DrawEditLine();
    ShowStatusBar();
  }
  ed.PromptMode = 0;
  ed.MinCol = 1;
}

}  // namespace quill
