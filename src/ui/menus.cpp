/*
 * Both functions have empty bodies, so a call changes nothing.
 */
#include "ui/menus.h"

namespace quill {

void MenuBar() {}
void DrawWindow(int, int, int, int) {}

}  // namespace quill
