// The file and directory pickers of the File menu.
#pragma once

#include <string>

namespace quill {

struct NameNode;

// Shows the list in the picker window, titled with WorkDir, and moves the
// highlight until Enter or Esc; LastKey tells which (13 or 27). On Enter,
// chosen is the highlighted name as listed and the result its position in
// the list, from 1; with an empty list chosen is empty and the result 0.
// The window stays on the screen; the caller repaints.
int ChooseFromList(const NameNode* list, std::string& chosen);
// Load: lists the regular files of WorkDir and loads the one chosen.
void FilePicker();
// ChangeDir: walks the directory tree from WorkDir until Esc, rewriting
// WorkDir on every pass; leaves WorkDir the current directory.
void DirPicker();

}  // namespace quill
