#include "external/startup.h"

namespace quill {

void StartUp() {}
void ExitProgram() {}
void SetCursorShape(bool) {}

}  // namespace quill
