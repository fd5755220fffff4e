#include "core/prompt_line.h"

#include <algorithm>
#include <cstdint>

#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/screen.h"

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

}  // namespace quill
