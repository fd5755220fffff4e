#include "commands/search.h"

#include "commands/file_commands.h"
#include "commands/prompt.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/screen.h"
#include "ui/messages.h"

namespace quill {

namespace {
constexpr size_t kSearchMax = 10;
}

void SearchPrompt() {
  StartPrompt("SEARCH (" + ed.SearchText + "):");
  ed.PromptMode = 7;
  ed.MinCol = static_cast<uint8_t>(11 + ed.SearchText.size());
}

bool MatchLine(std::string_view line) {
  if (ed.SearchText.empty() || line.empty()) return false;
  return line.find(ed.SearchText) != std::string_view::npos;
}

void FindText() {
  // Taken after the prompt's own colon, so that a remembered text holding a
  // ':' is searched again on a bare Enter.
  std::string typed = TypedAnswer();
  if (!typed.empty()) ed.SearchText = typed.substr(0, kSearchMax);

  TextReader wf;
  OpenWorkFile(wf);
  wf.SkipLines(ed.CurLine);
  LineNo n = ed.CurLine;
  bool found = false;
  std::string line;
  line.reserve(kLineMax);
  while (!wf.Eof()) {
    wf.ReadLineInto(line, kLineMax);
    ++n;
    if (MatchLine(line)) {
      found = true;
      break;
    }
  }
  wf.Close();
  if (found) {
    ed.CurLine = n;
  } else {
    ShowError(12);
  }
  ClearEditLine();
  RedrawText(1);
}

}  // namespace quill
