// The main loop, its key tables, and the status-line fields it keeps fresh.
#pragma once

#include <cstdint>
#include <string>

namespace quill {

// One pass of the main loop: repaint the edit line, idle until a key, read
// and dispatch it.
void MainLoopStep();
[[noreturn]] void MainLoop();
void WaitKey();
void ShowPosition();
void ShowClock();
std::string TwoDigits(unsigned n);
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
