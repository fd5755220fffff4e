#include "platform/term_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace quill {

namespace {

// CGA numbers put blue in bit 0 and red in bit 2; ANSI the other way round.
int AnsiColor(int cga) {
  return (cga & 2) | ((cga & 1) << 2) | ((cga >> 2) & 1);
}

// Resets first, so that no bold is left over from a bright colour, and
// names both colours, so that the terminal's defaults never show.
void AppendSgr(std::string& out, uint8_t attr, bool colors8) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  out += "\x1b[0;";
  if (fg & 8)
    out += colors8 ? "1;3" : "9";
  else
    out += "3";
  out += static_cast<char>('0' + AnsiColor(fg & 7));
  out += ";4";
  out += static_cast<char>('0' + AnsiColor(bg));
  out += 'm';
}

void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

bool SameRow(const ScreenCells& a, int ra, const ScreenCells& b, int rb) {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return std::memcmp(&a[(ra - 1) * kCols], &b[(rb - 1) * kCols], kCols * sizeof(Cell)) == 0;
}

// Fewer rows than this are cheaper to paint than to scroll.
constexpr int kMinScrollRun = 3;

}  // namespace

void TermWriter::ScrollMovedRows(const ScreenCells& cells, std::string& out) {
  // A run of rows that now show what the row below (or above) them showed is
  // a scrolling repaint: the terminal scrolls that region by one row, and
  // only the row that came in is painted.
  for (int dir : {+1, -1}) {
    int r = 1;
    while (r <= kRows) {
      auto moved = [&](int row) {
        int from = row + dir;
        return from >= 1 && from <= kRows && SameRow(cells, row, sent_, from) &&
               !SameRow(cells, row, sent_, row);
      };
      if (!moved(r)) {
        ++r;
        continue;
      }
      int a = r;
      while (r <= kRows && moved(r)) ++r;
      int b = r - 1;
      if (b - a + 1 < kMinScrollRun) continue;
      // Up: rows a..b+1 scroll up, row b+1 comes in. Down: rows a-1..b
      // scroll down, row a-1 comes in.
      int top = dir > 0 ? a : a - 1, bottom = dir > 0 ? b + 1 : b;
      out += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
      AppendMove(out, dir > 0 ? bottom : top, 1);
      out += dir > 0 ? "\x1b"
                       "D"
                     : "\x1b"
                       "M";
      out += "\x1b[r";
      if (dir > 0) {
        for (int row = top; row < bottom; ++row)
          std::copy_n(&sent_[row * kCols], kCols, &sent_[(row - 1) * kCols]);
      } else {
        for (int row = bottom; row > top; --row)
          std::copy_n(&sent_[(row - 2) * kCols], kCols, &sent_[(row - 1) * kCols]);
      }
      // What the terminal filled the new row with is its own affair: paint it.
      const int fresh = dir > 0 ? bottom : top;
      for (int c = 0; c < kCols; ++c) sent_[(fresh - 1) * kCols + c] = Cell{0, 0xFF};
    }
  }
}

void TermWriter::Invalidate() {
  valid_ = false;
  askedForSize_ = false;
  lastAttr_ = -1;
}

void TermWriter::SetColors8(bool eight) {
  if (eight != colors8_) Invalidate();
  colors8_ = eight;
}

void TermWriter::SetSize(int cols, int rows) {
  if (cols != cols_ || rows != rows_) Invalidate();
  cols_ = cols;
  rows_ = rows;
}

std::string TermWriter::Frame(const ScreenCells& cells, bool full) {
  std::string out;
  if (cols_ < kCols || rows_ < kRows) {
    // Nothing of the screen is on the terminal, so the first frame at a
    // good size must be whole.
    valid_ = false;
    lastAttr_ = -1;
    if (askedForSize_ && !full) return out;
    askedForSize_ = true;
    // Wrapping on for this line only: a narrow window still shows all of it.
    out += "\x1b[0m\x1b[2J\x1b[H\x1b[?7h";
    out += "Codequill needs a window of at least 80x25; this one is " + std::to_string(cols_) +
           "x" + std::to_string(rows_) + ".";
    out += "\x1b[?7l";
    return out;
  }
  askedForSize_ = false;

  bool all = full || !valid_;
  if (all) {
    out += "\x1b[0m\x1b[2J";
    lastAttr_ = -1;
  } else {
    ScrollMovedRows(cells, out);
  }
  int curRow = -1, curCol = -1;  // where the terminal's cursor stands
  for (int i = 0; i < kCols * kRows; ++i) {
    // Most rows of most frames are as they were: pass over them whole.
    if (!all && i % kCols == 0 && SameRow(cells, i / kCols + 1, sent_, i / kCols + 1)) {
      i += kCols - 1;
      continue;
    }
    const Cell& c = cells[i];
    if (!all && c == sent_[i]) continue;
    int row = i / kCols + 1, col = i % kCols + 1;
    if (row != curRow || col != curCol) AppendMove(out, row, col);
    if (c.attr != lastAttr_) {
      AppendSgr(out, c.attr, colors8_);
      lastAttr_ = c.attr;
    }
    AppendUtf8(out, Cp437ToUnicode(c.ch));
    // Without autowrap the cursor stays on the last column.
    curRow = row;
    curCol = col < kCols ? col + 1 : -1;
  }
  sent_ = cells;
  valid_ = true;
  return out;
}

}  // namespace quill
