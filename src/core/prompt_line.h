// Prompts on the edit line, which every command that asks for something
// starts.
#pragma once

#include <string>
#include <string_view>

namespace quill {

void StartPrompt(std::string_view text);
// What was typed after the first ':' of the edit line, up to the first NUL.
std::string PromptArgument();

}  // namespace quill
