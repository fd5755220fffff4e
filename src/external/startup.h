// Start-up and exit.
#pragma once

namespace quill {

// Returns normally only when the editor is ready; a failure ends the program.
void StartUp();
void ExitProgram();
void SetCursorShape(bool visible);

}  // namespace quill
