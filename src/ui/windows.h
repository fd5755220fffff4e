// Keys read whole and the framed windows that the menus, the About window
// and the pickers are drawn with.
#pragma once

#include <cstdint>
#include <string_view>

namespace quill {

// One key read whole: a character, or the scan code of an extended key.
// The menus and the pickers tell the two apart, so that a typed "H", "K",
// "M" or "P" is never taken for an arrow key.
struct WholeKey {
  bool extended = false;
  uint8_t code = 0;
  bool Is(uint8_t c) const { return !extended && code == c; }
  bool IsExt(uint8_t scan) const { return extended && code == scan; }
};
// Waits for a key without refreshing the clock (the bar covers it).
WholeKey ReadWholeKey();

// Clears the rectangle in the colours given, frames it, writes the title on
// the top edge and leaves the output window on the inner columns, from the
// row below the top edge down to the bottom edge itself, so that filling
// the last inner row never scrolls.
// Pre: right <= 79, and the title room right - left - 3 is at least 7.
void DrawWindow(int left, int top, int right, int bottom, int background, int foreground,
                std::string_view title);
// The double-line frame alone, in the current colours; the output window is
// left on the rectangle. Pre: right <= 79 (the corner is written through a
// window one column wider).
void DrawFrame(int left, int top, int right, int bottom);

}  // namespace quill
