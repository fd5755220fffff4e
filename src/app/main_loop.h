// The main loop and its key tables: the top, which calls every command.
#pragma once

namespace quill {

// One pass of the main loop: repaint the edit line, idle until a key, read
// and dispatch it.
void MainLoopStep();
[[noreturn]] void MainLoop();
// Enter: the handler of the active prompt, or the commit of the edit line.
void AcceptLine();

}  // namespace quill
