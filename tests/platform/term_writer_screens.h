// Screens that change the way the editor changes them, at random: typing
// into a line and deleting from it, text rows scrolling around the bar,
// colours changing alone, wide runs of blanks, every CP437 byte.
#pragma once

#include <algorithm>
#include <random>
#include <string>

#include "platform/console.h"

namespace quill::testing {

class ScreenSteps {
 public:
  explicit ScreenSteps(uint32_t seed) : rng_(seed) {
    for (int row = 1; row <= kRows; ++row) Retype(row);
  }

  const ScreenCells& screen() const { return s_; }

  // One change to the screen. True: the terminal's contents were lost too.
  bool Step() {
    switch (Pick(12)) {
      case 0:
        for (int n = 1 + Pick(4); n > 0; --n)
          At(1 + Pick(kCols), 1 + Pick(kRows)) = {Glyph(), Attr()};
        break;
      case 1:
        Retype(1 + Pick(kRows));
        break;
      case 2: {  // typed into a line: the rest moves right
        const int row = 1 + Pick(kRows), col = 1 + Pick(kCols), n = 1 + Pick(Pick(3) == 0 ? 6 : 2);
        for (int c = kCols; c >= col + n; --c) At(c, row) = At(c - n, row);
        for (int c = col; c < col + n && c <= kCols; ++c) At(c, row) = {Glyph(), Attr()};
        break;
      }
      case 3: {  // deleted from a line: the rest moves left, a blank comes in
        const int row = 1 + Pick(kRows), col = 1 + Pick(kCols), n = 1 + Pick(Pick(3) == 0 ? 6 : 2);
        const Cell end = At(kCols, row);
        for (int c = col; c <= kCols; ++c) At(c, row) = c + n <= kCols ? At(c + n, row) : end;
        break;
      }
      case 4:  // the edit line's cursor cell moves on as a character is typed
      {
        const int col = 1 + Pick(kCols - 1);
        At(col, kRows) = {Glyph(), 0x0F};
        At(col + 1, kRows) = {' ', 0x4F};
        break;
      }
      case 5: {  // a region scrolls by one, a fresh row comes in
        const int top = 1 + Pick(kRows - 2), bottom = top + 2 + Pick(kRows - top - 1);
        Scroll(top, bottom, Pick(2) == 0);
        break;
      }
      case 6: {  // a line down or up: the rows on both sides of the bar move
        const bool up = Pick(2) == 0;
        const ScreenCells old = s_;
        Scroll(3, 12, up);
        Scroll(14, 23, up);
        // The bar keeps its colours and shows the line that was next to it.
        for (int c = 1; c <= kCols; ++c) {
          At(c, 13) = {old[(up ? 13 : 11) * kCols + c - 1].ch, 0x7F};
          At(c, up ? 12 : 14) = {old[12 * kCols + c - 1].ch, 0x0F};
        }
        break;
      }
      case 7: {  // the bar moves: two rows change colour alone
        const int row = 2 + Pick(kRows - 2);
        for (int c = 1; c <= kCols; ++c) {
          At(c, row).attr = 0x70;
          At(c, row - 1).attr = 0x0F;
        }
        break;
      }
      case 8: {  // a run of cells changes colour alone
        const int row = 1 + Pick(kRows), col = 1 + Pick(kCols), n = 1 + Pick(kCols);
        const uint8_t a = Attr();
        for (int c = col; c < col + n && c <= kCols; ++c) At(c, row).attr = a;
        break;
      }
      case 9: {  // a wide run of blanks
        const int row = 1 + Pick(kRows), col = 1 + Pick(kCols / 2), n = 20 + Pick(kCols);
        const uint8_t a = Attr();
        for (int c = col; c < col + n && c <= kCols; ++c) At(c, row) = {' ', a};
        break;
      }
      case 10:
        return Pick(6) == 0;
      default:
        break;
    }
    return false;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  Cell& At(int col, int row) { return s_[(row - 1) * kCols + col - 1]; }
  uint8_t Attr() {
    static constexpr uint8_t kEditor[] = {0x07, 0x0F, 0x70, 0x7F, 0x4F, 0x04,
                                          0x1F, 0x0A, 0x02, 0x4E, 0x00, 0x17};
    return Pick(5) == 0 ? static_cast<uint8_t>(Pick(256)) : kEditor[Pick(std::size(kEditor))];
  }
  // Blanks, NULs, letters, and bytes whose characters are two or three
  // bytes of UTF-8 (box drawing, accents, the pictographs below 32).
  uint8_t Glyph() {
    const int k = Pick(12);
    if (k < 4) return ' ';
    if (k < 8) return static_cast<uint8_t>('a' + Pick(26));
    if (k == 8) return static_cast<uint8_t>(Pick(32));
    if (k == 9) return static_cast<uint8_t>(176 + Pick(48));
    return static_cast<uint8_t>(127 + Pick(129));
  }
  // A line of text in one colour now and then broken by another, with a
  // blank end that may be in a colour of its own.
  void Retype(int row) {
    const uint8_t a = Attr(), tail = Pick(3) == 0 ? Attr() : a;
    const int len = Pick(kCols + 1);
    for (int col = 1; col <= kCols; ++col) {
      if (col > len) {
        At(col, row) = {' ', tail};
      } else {
        At(col, row) = {Glyph(), Pick(6) != 0 ? a : Attr()};
      }
    }
  }
  void Scroll(int top, int bottom, bool up) {
    const ScreenCells t = s_;
    for (int row = top; row <= bottom; ++row) {
      const int from = up ? row + 1 : row - 1;
      if (from >= top && from <= bottom)
        std::copy_n(&t[(from - 1) * kCols], kCols, &s_[(row - 1) * kCols]);
    }
    Retype(up ? bottom : top);
  }

  std::mt19937 rng_;
  ScreenCells s_{};
};

// Whether bytes hold a control sequence ESC [ digits final.
inline bool HasCsi(const std::string& bytes, char final) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const size_t end = bytes.find_first_not_of("0123456789", at + 2);
    if (end != std::string::npos && bytes[end] == final) return true;
  }
  return false;
}

}  // namespace quill::testing
