// A terminal emulator to feed output to, so that tests check what a
// terminal shows rather than the bytes that made it show so.
#pragma once

#include <vterm.h>

#include <string>

namespace quill::testing {

class VtScreen {
 public:
  explicit VtScreen(int cols = 80, int rows = 25) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VtScreen() { vterm_free(vt_); }
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int cols, int rows) { vterm_set_size(vt_, rows, cols); }

  // Rows and columns count from 1.
  VTermScreenCell At(int col, int row) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    return c;
  }
  char32_t Glyph(int col, int row) const {
    uint32_t ch = At(col, row).chars[0];
    return ch == 0 ? U' ' : ch;  // a never-written cell reads as empty
  }
  // The palette index of a colour, -1 for the terminal's default or RGB.
  static int Index(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }
  // A row's text, ASCII only: enough for messages.
  std::string Text(int row, int cols) const {
    std::string s;
    for (int c = 1; c <= cols; ++c) s += static_cast<char>(Glyph(c, row));
    return s;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

}  // namespace quill::testing
