// The screen layout and everything that paints the document: status line,
// rules, the text area with the current line on row 13, and the edit line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

constexpr int kStatusRow = 1, kBarRow = 13, kEditRow = 25;
constexpr int kTextTop = 3, kTextBottom = 23;

void ClearStatusLine();
void ShowStatusBar();
void ShowModeLetter();
// The "*" in column 58 while the document differs from its file.
void ShowModifiedMark();
void PaintFrame();
// Mode 1 repaints everything; mode 2 follows a move down by one line, mode 3
// a move up by one.
void RedrawText(int mode);
// Pre: the cursor stands in column 1 of row.
void PaintLine(std::string_view text, int row);
void PutLastColumn(uint8_t ch);
void DrawEditLine();
void RestoreScreen();
// Idles with the clock kept fresh until a key, which goes to LastKey (the
// scan code of an extended key).
void WaitKey();
// The status-line fields the idle loop keeps fresh.
void ShowPosition();
void ShowClock();
std::string TwoDigits(unsigned n);

}  // namespace quill
