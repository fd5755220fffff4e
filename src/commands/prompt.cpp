#include "commands/prompt.h"

#include <algorithm>
#include <cstdint>

#include "asm/adjust.h"
#include "commands/file_commands.h"
#include "commands/search.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/screen.h"
#include "external/tools.h"
#include "ui/messages.h"

namespace quill {

void StartPrompt(std::string_view text) {
  ClearEditLine();
  size_t n = std::min<size_t>(text.size(), 80);
  for (size_t i = 0; i < n; ++i)
    ed.EditBuf[static_cast<int>(i) + 1] = static_cast<uint8_t>(text[i]);
  // A prompt that fills the line leaves the cursor on column 80, refusing
  // further characters as after typing into column 80.
  if (n >= 80) {
    ed.CursorCol = 80;
    ed.RoomFlag = false;
  } else {
    ed.CursorCol = static_cast<uint8_t>(n + 1);
  }
  DrawEditLine();
}

std::string PromptArgument() {
  std::string s;
  int i = 1;
  while (i <= 80 && ed.EditBuf[i] != ':') ++i;
  for (++i; i <= 80 && ed.EditBuf[i] != 0; ++i) s.push_back(static_cast<char>(ed.EditBuf[i]));
  return s;
}

void GoToLinePrompt() {
  StartPrompt("Go to line:");
  ed.PromptMode = 10;
  ed.MinCol = 12;
}

void GoToLine() {
  std::string arg = PromptArgument();
  const size_t first = arg.find_first_not_of(' ');
  if (first == std::string::npos) {
    ClearEditLine();
    return;
  }
  arg = arg.substr(first, arg.find_last_not_of(' ') - first + 1);
  int64_t n = 0;
  for (char c : arg) {
    if (c < '0' || c > '9') {
      ShowError(23);
      return;
    }
    n = std::min<int64_t>(n * 10 + (c - '0'), INT32_MAX);  // a long number is still "the end"
  }
  ClearEditLine();
  ed.CurLine = static_cast<LineNo>(std::clamp<int64_t>(n, 1, ed.LineCount));
  RedrawText(1);
}

void AcceptLine() {
  switch (ed.PromptMode) {
    case 0:
      StoreEditLine();
      break;
    case 1:
      ApplyColumns();
      break;
    case 2:
      LoadFile();
      break;
    case 3:
      SaveFile();
      break;
    case 4:
      ChangeDir();
      break;
    case 5:
      RunAsm();
      break;
    case 6:
      RunLink();
      break;
    case 7:
      FindText();
      break;
    case 8:
      RunExec();
      break;
    case 9:
      RunDebug();
      break;
    case 10:
      GoToLine();
      break;
    default:
      break;
  }
}

}  // namespace quill
