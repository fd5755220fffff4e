// The bytes that mirror the memory screen onto an ANSI terminal. It keeps a
// copy of what the terminal was last sent and composes only the changes; it
// writes nothing itself.
#pragma once

#include <string>

#include "platform/console.h"

namespace quill {

class TermWriter {
 public:
  // The bytes that bring the terminal from what was last sent to cells; all
  // of them after Invalidate() or when full. Pre: the terminal has autowrap
  // off, so that the bottom-right cell can be written without scrolling.
  std::string Frame(const ScreenCells& cells, bool full = false);
  // The terminal's contents are unknown (resized, given away, garbled).
  void Invalidate();
  // true: bright foregrounds as bold with 30-37, for 8-colour terminals.
  void SetColors8(bool eight);
  // The terminal's size. Below 80x25 a frame is one line asking for more.
  void SetSize(int cols, int rows);

 private:
  void ScrollMovedRows(const ScreenCells& cells, std::string& out);

  ScreenCells sent_{};
  bool valid_ = false;         // sent_ is what the terminal shows
  bool askedForSize_ = false;  // the too-small line is on the terminal
  int lastAttr_ = -1;          // the SGR state last sent; -1 unknown
  bool colors8_ = false;
  int cols_ = kCols, rows_ = kRows;
};

}  // namespace quill
