// Forward search for a text.
#pragma once

#include <string_view>

namespace quill {

void SearchPrompt();  // Alt+R
// Moves CurLine to the next line after it that holds SearchText, which the
// typed text (its first 10 characters) replaces when there is one.
void FindText();
// Whether SearchText occurs in line, byte for byte; never for an empty one.
bool MatchLine(std::string_view line);

}  // namespace quill
