// The menu bar, its pull-downs and framed windows.
#pragma once

namespace quill {

void MenuBar();
void DrawWindow(int left, int top, int right, int bottom);

}  // namespace quill
