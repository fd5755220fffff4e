// Cursor moves on the edit line, moves through the document, and the
// insert/replace toggle: plain moves that commands and passes share with
// the keys.
#pragma once

namespace quill {

void CursorLeft();
void CursorRight();
void CursorHome();
void CursorEnd();
void LineUp();
void LineDown();
void PageUp();
void PageDown();
void ChngIOmode();

}  // namespace quill
