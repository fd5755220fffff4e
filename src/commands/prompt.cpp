/*
 * Enter either jumps to a typed line number or commits the edit line through RewriteDocument.
 */
#include "commands/prompt.h"

#include <algorithm>
#include <cstdint>

#include "asm/adjust.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/messages.h"
#include "core/prompt_line.h"
#include "core/screen.h"

namespace quill {

void GoToLinePrompt() {
  StartPrompt("Go to line:");
  ed.PromptMode = 10;
  // "Go to line:" fills columns 1 to 11, so the answer starts in column 12.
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

void StoreEditLine() {
  // Kind 3 replaces CurLine, kind 2 inserts after it; leaving ReplaceMode makes the next Enter
  // insert.
  int kind = 2;
  if (ed.ReplaceMode) {
    ed.ReplaceMode = false;
    ShowModeLetter();
    kind = 3;
  }
  // TrimCommit sets the CommitText that RewriteDocument writes.
  AdjustLine();
  TrimCommit();
  RewriteDocument(kind);
}

}  // namespace quill
