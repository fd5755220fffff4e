// The Go to line prompt and the commit of the edit line.
#pragma once

namespace quill {

// Enter while no prompt is active.
void StoreEditLine();

// "Go to line:" (PromptMode 10, Alt+G) and its Enter: CurLine := the number
// typed, clamped to 1..LineCount; anything but digits is "Bad input" and the
// prompt stays for correction. Nothing typed leaves the prompt.
void GoToLinePrompt();
void GoToLine();

}  // namespace quill
