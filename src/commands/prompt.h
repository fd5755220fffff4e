// Prompts on the edit line and the Enter key.
#pragma once

#include <string>
#include <string_view>

namespace quill {

void StartPrompt(std::string_view text);
void AcceptLine();
// What was typed after the first ':' of the edit line, up to the first NUL.
std::string PromptArgument();

// "Go to line:" (PromptMode 10, Alt+G) and its Enter: CurLine := the number
// typed, clamped to 1..LineCount; anything but digits is "Bad input" and the
// prompt stays for correction. Nothing typed leaves the prompt.
void GoToLinePrompt();
void GoToLine();

}  // namespace quill
