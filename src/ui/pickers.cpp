#include "ui/pickers.h"

namespace quill {

void FilePicker() {}
void DirPicker() {}

}  // namespace quill
