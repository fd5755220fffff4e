#include "commands/search.h"

#include "commands/prompt.h"
#include "core/edit_line.h"
#include "core/editor_state.h"

namespace quill {

void SearchPrompt() {
  StartPrompt("SEARCH (" + ed.SearchText + "):");
  ed.PromptMode = 7;
  ed.MinCol = static_cast<uint8_t>(11 + ed.SearchText.size());
}

void FindText() { ClearEditLine(); }

bool MatchLine(std::string_view) { return false; }

}  // namespace quill
