/*
 * Cursor moves stay within the edit line's 80 columns; line and page moves keep CurLine within
 * 1..LineCount and repaint only when it changed.
 */
#include "core/cursor.h"

#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/screen.h"

namespace quill {

void CursorLeft() {
  if (ed.CursorCol <= ed.MinCol) return;
  --ed.CursorCol;
  if (!InCommentOrString(EditCells(), ed.CursorCol)) ed.RoomFlag = true;
}

void CursorRight() {
  // A zero cell ends the text, so this steps at most one column past it.
  if (ed.CursorCol < 80 && ed.EditBuf[ed.CursorCol] != 0) ++ed.CursorCol;
}

void CursorHome() {
  ed.CursorCol = ed.MinCol;
  if (ed.EditBuf[ed.CursorCol] != ';') ed.RoomFlag = true;
}

void CursorEnd() {
  // Blanks count as text: a line ending in column 5 puts the cursor at 6, an empty one at 1.
  int last = 0;
  for (int i = 1; i <= 80; ++i)
    if (ed.EditBuf[i] >= 32) last = i;
  ed.CursorCol = static_cast<uint8_t>(last == 80 ? 80 : last + 1);
}

void LineUp() {
  if (ed.CurLine <= 1) return;
  --ed.CurLine;
  RedrawText(3);
}

void LineDown() {
  if (ed.CurLine >= ed.LineCount) return;
  ++ed.CurLine;
  RedrawText(2);
}

void PageDown() {
  if (ed.CurLine == ed.LineCount) return;
  for (int i = 0; i < 20; ++i)
    if (ed.CurLine < ed.LineCount) ++ed.CurLine;
  RedrawText(1);
}

void PageUp() {
  if (ed.CurLine == 1) return;
  for (int i = 0; i < 20; ++i)
    if (ed.CurLine > 1) --ed.CurLine;
  RedrawText(1);
}

void ChngIOmode() {
  ed.ReplaceMode = !ed.ReplaceMode;
  ShowModeLetter();
}

}  // namespace quill
