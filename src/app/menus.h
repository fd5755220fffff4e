// The menu bar, its pull-downs and the About window.
#pragma once

namespace quill {

// F10: the bar on row 1 and its pull-downs. Returns once the menu is closed,
// after repainting the whole screen.
void MenuBar();

// The About window; returns after one key press, read whole.
void AboutBox();

}  // namespace quill
