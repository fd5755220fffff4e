// The file and directory pickers.
#pragma once

namespace quill {

void FilePicker();
void DirPicker();

}  // namespace quill
