#include "platform/term_writer.h"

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

}  // namespace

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
  }
  int curRow = -1, curCol = -1;  // where the terminal's cursor stands
  for (int i = 0; i < kCols * kRows; ++i) {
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
