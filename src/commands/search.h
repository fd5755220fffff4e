// Forward search for a text.
#pragma once

#include <string_view>

namespace quill {

void SearchPrompt();
void FindText();
bool MatchLine(std::string_view line);

}  // namespace quill
