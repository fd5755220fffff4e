// Prompts on the edit line and the Enter key.
#pragma once

#include <string>
#include <string_view>

namespace quill {

void StartPrompt(std::string_view text);
void AcceptLine();
// What was typed after the first ':' of the edit line, up to the first NUL.
std::string PromptArgument();

}  // namespace quill
