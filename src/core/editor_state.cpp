/*
 * Defines the shared editor record and resets it together with the line index.
 */
#include "core/editor_state.h"

#include "core/line_index.h"
#include "core/name_list.h"

namespace quill {

EditorState ed;

std::string LineBuf::Text() const {
  std::string s;
  for (int i = 1; i <= 80 && cell[i] != 0; ++i) s.push_back(static_cast<char>(cell[i]));
  return s;
}

void ResetEditorState() {
  // Freed first: the assignment below sets InstrList to null.
  FreeNameList(ed.InstrList);
  ed = EditorState{};
  ForgetLineIndex();
}

}  // namespace quill
