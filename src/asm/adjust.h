// The column layout: the Adjust formatter, ConverText and the column prompt.
#pragma once

#include "core/editor_state.h"

namespace quill {

// Enter while editing: lays the edit line out in columns (while Adjust is
// on), copies it into CommitBuf with every NUL a blank, and clears the edit
// line.
void AdjustLine();
// The formatting part of AdjustLine on any 80-cell line: afterwards the line
// holds no NUL, and with Adjust on no control byte outside strings and the
// comment. Touches nothing else, so a conversion pass can run it on every
// line without painting.
void AdjustCells(LineBuf& line);
// Reformats lines first..last in one pass over WorkFile; a waiting key stops
// it after the current line and is left for the main loop. Lines longer than
// the edit line are left whole, and a note on the status line counts them.
void ConverText(LineNo first, LineNo last);
void ChngColums();
void ApplyColumns();

}  // namespace quill
