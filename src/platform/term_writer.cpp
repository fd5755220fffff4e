#include "platform/term_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"

namespace quill {

namespace {

// CGA numbers put blue in bit 0 and red in bit 2; ANSI the other way round.
int AnsiColor(int cga) {
  return (cga & 2) | ((cga & 1) << 2) | ((cga >> 2) & 1);
}

// Names both colours after a reset, so that neither the terminal's
// defaults nor a bold from a bright colour can show.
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
  if (col > 1) {
    out += ';';
    out += std::to_string(col);
  }
  out += 'H';
}

int Digits(int n) {
  return n >= 10 ? 2 : 1;
}

// A blank that an erase may paint. Erased cells show their colour on a
// terminal but not in a multiplexer's copy of the screen (tmux leaves them
// out of capture-pane), so only blanks on black are left to erases.
bool Erasable(const Cell& c) {
  return c.ch == ' ' && (c.attr & 0x70) == 0;
}

// A cell whose glyph is one byte on the wire.
bool OneByte(const Cell& c) {
  return c.ch >= 32 && c.ch < 127;
}

bool SameRow(const ScreenCells& a, int ra, const ScreenCells& b, int rb) {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return std::memcmp(&a[(ra - 1) * kCols], &b[(rb - 1) * kCols], kCols * sizeof(Cell)) == 0;
}

// Fewer rows than this are cheaper to paint than to scroll.
constexpr int kMinScrollRun = 3;

}  // namespace

void TermWriter::ScrollMovedRows(const ScreenCells& cells, bool bridge, std::string& out) {
  // A run of rows that now show what the row below (or above) them showed is
  // a scrolling repaint: the terminal scrolls that region by one row, and
  // only the row that came in is painted.
  for (int dir : {+1, -1}) {
    int r = 1, lastBottom = 0;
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
      for (;;) {
        while (r <= kRows && moved(r)) ++r;
        // A row or two that change anyway (the bar's old and new rows) do
        // not split a run: one scroll is cheaper than two.
        int g = 0;
        while (g < 2 && r + g <= kRows && !moved(r + g) && !SameRow(cells, r + g, sent_, r + g))
          ++g;
        if (!bridge || g == 0 || r + g > kRows || !moved(r + g) || r + g + dir < 1 ||
            r + g + dir > kRows)
          break;
        r += g;
      }
      int b = r - 1;
      if (b - a + 1 < kMinScrollRun) continue;
      // Up: rows a..b+1 scroll up, row b+1 comes in. Down: rows a-1..b
      // scroll down, row a-1 comes in.
      const int top = dir > 0 ? a : a - 1, bottom = dir > 0 ? b + 1 : b;
      // A row or two between this region and the last (the bar's) are
      // painted while the cursor passes: this region's scroll leaves them
      // where they are.
      if (lastBottom > 0 && top - lastBottom <= 3)
        for (int row = lastBottom + 1; row < top; ++row)
          if (!SameRow(cells, row, sent_, row)) PaintRow(cells, row, out);
      ScrollRegion(cells, top, bottom, dir, out);
      lastBottom = bottom;
    }
  }
}

void TermWriter::ScrollRegion(const ScreenCells& cells, int top, int bottom, int dir,
                              std::string& out) {
  if (dir > 0) {
    for (int row = top; row < bottom; ++row)
      std::copy_n(&sent_[row * kCols], kCols, &sent_[(row - 1) * kCols]);
  } else {
    for (int row = bottom; row > top; --row)
      std::copy_n(&sent_[(row - 2) * kCols], kCols, &sent_[(row - 1) * kCols]);
  }
  // The terminal fills the row that comes in with blanks in the current
  // colours: in those of the row's commonest blank on black, which then
  // need not be sent. Blanks in other colours tmux would not keep.
  const int fresh = dir > 0 ? bottom : top;
  int count[256] = {};
  for (int c = 0; c < kCols; ++c)
    if (const Cell& cell = cells[(fresh - 1) * kCols + c]; Erasable(cell)) ++count[cell.attr];
  auto blank = static_cast<uint8_t>(std::max_element(count, count + 256) - count);
  bool fill = count[blank] > 0;
  // On a wider terminal the fill goes on beyond column 80, where only
  // blanks on black may stand.
  if (!fill && cols_ > kCols) blank = clearAttr_, fill = true;
  std::fill_n(&sent_[(fresh - 1) * kCols], kCols, fill ? Cell{' ', blank} : Cell{0, 0xFF});
  // A line deleted above and one inserted below (or the other way round)
  // leave the rows outside the region where they were, and the cursor on
  // the row that came in. Shorter than a scrolling region, and the cursor
  // need not come back from home.
  MoveTo(cells, dir > 0 ? top : bottom, 1, out);
  out += "\x1b[M";
  MoveTo(cells, fresh, 1, out);
  if (fill) SetAttr(blank, out);
  out += "\x1b[L";
  PaintRow(cells, fresh, out);
}

void TermWriter::Invalidate() {
  valid_ = false;
  askedForSize_ = false;
  lastAttr_ = -1;
  curRow_ = -1;
  tabsSet_ = false;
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

std::string TermWriter::UsualTabStops(int cols) {
  std::string out = "\x1b[H\x1b[3g";
  for (int col = 9; col <= cols; col += 8) out += "\x1b[8C\x1bH";
  return out;
}

void TermWriter::SetAttr(uint8_t attr, std::string& out) {
  if (attr == lastAttr_) return;
  if (lastAttr_ < 0) {
    AppendSgr(out, attr, colors8_);
    lastAttr_ = attr;
    return;
  }
  // Only what changed: a foreground, a background, or both.
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const int oldFg = lastAttr_ & 0x0F, oldBg = (lastAttr_ >> 4) & 0x07;
  lastAttr_ = attr;
  // The blink bit shows as nothing: an empty SGR would reset the colours.
  if (fg == oldFg && bg == oldBg) return;
  out += "\x1b[";
  if (fg != oldFg) {
    if (colors8_) {
      if ((fg & 8) != (oldFg & 8)) out += fg & 8 ? "1;" : "22;";
      out += '3';
    } else {
      out += fg & 8 ? '9' : '3';
    }
    out += static_cast<char>('0' + AnsiColor(fg & 7));
    if (bg != oldBg) out += ';';
  }
  if (bg != oldBg) {
    out += '4';
    out += static_cast<char>('0' + AnsiColor(bg));
  }
  out += 'm';
}

TermWriter::Forward TermWriter::ForwardWay(const ScreenCells& cells, int row, int from,
                                           int col) const {
  Forward best{INT_MAX, 0, false};
  int at = from;
  for (int tabs = 0;; ++tabs) {
    const int gap = col - at;
    int cost = gap == 0 ? 0 : gap == 1 ? 3 : 3 + Digits(gap);
    bool rewrite = false;
    // The cells in between are as the terminal shows them: writing them
    // again is a move too, when they are short and in the current colours.
    if (gap > 0 && gap < cost) {
      bool plain = true;
      for (int c = at; c < col && plain; ++c) {
        const Cell& cell = cells[(row - 1) * kCols + c - 1];
        plain = OneByte(cell) && cell.attr == lastAttr_;
      }
      if (plain) cost = gap, rewrite = true;
    }
    if (tabs + cost < best.cost) best = {tabs + cost, tabs, rewrite};
    if (!tabsSet_) break;
    const int* stop = std::upper_bound(std::begin(kTabStops), std::end(kTabStops), at);
    if (stop == std::end(kTabStops) || *stop > col) break;
    at = *stop;
  }
  return best;
}

void TermWriter::MoveTo(const ScreenCells& cells, int row, int col, std::string& out) {
  if (row == curRow_ && col == curCol_) return;
  // The absolute move always works.
  int best = 4 + Digits(row) + (col > 1 ? 1 + Digits(col) : 0);
  enum { kAbsolute, kForward, kBack, kNewLine, kVertical } how = kAbsolute;
  Forward way{};
  if (row == curRow_ && curCol_ >= 1 && col > curCol_) {
    const Forward f = ForwardWay(cells, row, curCol_, col);
    if (f.cost < best) best = f.cost, how = kForward, way = f;
  }
  if (row == curRow_ && curCol_ >= 1 && col < curCol_) {
    const int gap = curCol_ - col;
    const int back = gap <= 3 ? gap : 3 + Digits(gap);
    if (back < best) best = back, how = kBack;
  }
  if (curRow_ >= 1 && row > curRow_ && row - curRow_ <= 2) {
    const Forward f = ForwardWay(cells, row, 1, col);
    const int down = 1 + (row - curRow_) + f.cost;
    if (down < best) best = down, how = kNewLine, way = f;
  }
  // Up or down, then along the row: from where the cursor stands or from
  // the row's start.
  bool fromStart = false;
  if (curRow_ >= 1 && row != curRow_) {
    const int rows = row > curRow_ ? row - curRow_ : curRow_ - row;
    const int vertical = rows == 1 ? 3 : 3 + Digits(rows);
    if (curCol_ == col && vertical < best)
      best = vertical, how = kVertical, way = Forward{0, 0, false};
    if (curCol_ >= 1 && col > curCol_) {
      const Forward f = ForwardWay(cells, row, curCol_, col);
      if (vertical + f.cost < best) best = vertical + f.cost, how = kVertical, way = f;
    }
    const Forward f = ForwardWay(cells, row, 1, col);
    if (vertical + 1 + f.cost < best)
      best = vertical + 1 + f.cost, how = kVertical, way = f, fromStart = true;
  }
  int from = curCol_;
  switch (how) {
    case kAbsolute:
      AppendMove(out, row, col);
      break;
    case kBack:
      if (curCol_ - col <= 3) {
        out.append(static_cast<size_t>(curCol_ - col), '\b');
      } else {
        out += "\x1b[" + std::to_string(curCol_ - col) + "D";
      }
      break;
    case kNewLine:
      // Rows above the last never scroll with a line feed: the scrolling
      // region is always reset to the whole screen.
      out += '\r';
      out.append(static_cast<size_t>(row - curRow_), '\n');
      from = 1;
      [[fallthrough]];
    case kVertical:
      if (how == kVertical) {
        const int rows = row > curRow_ ? row - curRow_ : curRow_ - row;
        out += "\x1b[";
        if (rows > 1) out += std::to_string(rows);
        out += row > curRow_ ? 'B' : 'A';
        if (fromStart) out += '\r', from = 1;
      }
      [[fallthrough]];
    case kForward:
      for (int t = 0; t < way.tabs; ++t) {
        out += '\t';
        from = *std::upper_bound(std::begin(kTabStops), std::end(kTabStops), from);
      }
      if (way.rewrite) {
        for (int c = from; c < col; ++c)
          out += static_cast<char>(cells[(row - 1) * kCols + c - 1].ch);
      } else if (col > from) {
        out += "\x1b[";
        if (col - from > 1) out += std::to_string(col - from);
        out += 'C';
      }
      break;
  }
  curRow_ = row;
  curCol_ = col;
}

void TermWriter::MoveAndSetAttr(const ScreenCells& cells, int row, int col, uint8_t attr,
                                std::string& out) {
  // The colours first when the cells on the way are in the new ones: they
  // may then be written again as the move.
  const Pen start = SavePen();
  std::string first;
  MoveTo(cells, row, col, first);
  SetAttr(attr, first);
  if (first.size() > 5) {
    const Pen after = SavePen();
    RestorePen(start);
    std::string other;
    SetAttr(attr, other);
    MoveTo(cells, row, col, other);
    if (other.size() < first.size()) {
      out += other;
      return;
    }
    RestorePen(after);
  }
  out += first;
}

void TermWriter::PaintCells(const ScreenCells& cells, int row, Row& was, bool eraseFirst,
                            std::string& out) {
  const Cell* now = &cells[(row - 1) * kCols];
  int col = 1;
  while (col <= kCols && now[col - 1] == was[col - 1]) ++col;
  if (col > kCols) return;
  if (eraseFirst && Erasable(now[kCols - 1])) {
    // The erase takes the current colours: those of the row's last cell,
    // the commonest blank of a text row.
    MoveTo(cells, row, col, out);
    SetAttr(now[kCols - 1].attr, out);
    out += "\x1b[K";
    for (int k = col; k <= kCols; ++k) was[k - 1] = Cell{' ', now[kCols - 1].attr};
  }
  // From tail on the row is blanks in one attribute: an erase to the row's
  // end paints them.
  int tail = kCols + 1;
  if (Erasable(now[kCols - 1])) {
    tail = kCols;
    while (tail > 1 && now[tail - 2] == now[kCols - 1]) --tail;
  }
  for (; col <= kCols; ++col) {
    const Cell& c = now[col - 1];
    if (c == was[col - 1]) continue;
    if (col >= tail) {
      int changed = 0;
      for (int k = col; k <= kCols; ++k) changed += now[k - 1] == was[k - 1] ? 0 : 1;
      if (changed >= 3) {
        MoveTo(cells, row, col, out);
        SetAttr(c.attr, out);
        out += "\x1b[K";
        return;
      }
    }
    MoveAndSetAttr(cells, row, col, c.attr, out);
    AppendUtf8(out, Cp437ToUnicode(c.ch));
    // Without autowrap the cursor stays on the last column.
    curCol_ = col < kCols ? col + 1 : 0;
  }
}

void TermWriter::PaintRow(const ScreenCells& cells, int row, std::string& out) {
  const Cell* now = &cells[(row - 1) * kCols];
  Cell* shown = &sent_[(row - 1) * kCols];
  int first = 1;
  while (first <= kCols && now[first - 1] == shown[first - 1]) ++first;
  if (first > kCols) return;
  const Pen start = SavePen();
  std::string best;
  Pen bestPen{};
  bool have = false;
  auto compose = [&](const Row& model, int shift) {
    for (bool eraseFirst : {false, true}) {
      RestorePen(start);
      Row was = model;
      std::string s;
      if (shift != 0) {
        MoveTo(cells, row, first, s);
        s += "\x1b[";
        if (shift > 1 || shift < -1) s += std::to_string(shift > 0 ? shift : -shift);
        s += shift > 0 ? '@' : 'P';
      }
      PaintCells(cells, row, was, eraseFirst, s);
      if (!have || s.size() < best.size()) best = std::move(s), bestPen = SavePen(), have = true;
    }
  };
  Row was;
  std::copy_n(shown, kCols, was.begin());
  compose(was, 0);
  // Cells typed into a line or deleted from it: the terminal shifts the
  // rest of the row itself (insert or delete characters at the first
  // change) and only what comes in is sent.
  auto misses = [&](const Row& r) {
    int n = 0;
    for (int c = first; c <= kCols; ++c) n += now[c - 1] == r[c - 1] ? 0 : 1;
    return n;
  };
  const int before = misses(was);
  for (int shift : {1, -1, 2, -2, 3, -3, 4, -4}) {
    Row moved = was;
    if (shift > 0) {
      // What leaves column 80 goes on beyond it on a wider terminal, where
      // only blanks on black may stand.
      bool blankEnd = true;
      for (int c = kCols - shift + 1; c <= kCols; ++c) blankEnd = blankEnd && Erasable(was[c - 1]);
      if (cols_ > kCols && !blankEnd) continue;
      if (first + shift > kCols) continue;
      for (int c = kCols; c >= first + shift; --c) moved[c - 1] = was[c - shift - 1];
      for (int c = first; c < first + shift; ++c) moved[c - 1] = Cell{0, 0xFF};
    } else {
      const int k = -shift;
      if (first + k > kCols) continue;
      // A wider terminal's last columns fill in the current colours, where
      // only blanks on black may stand.
      const bool blackPen = start.attr >= 0 && (start.attr & 0x70) == 0;
      if (cols_ > kCols && !blackPen) continue;
      for (int c = first; c <= kCols - k; ++c) moved[c - 1] = was[c + k - 1];
      // The cells that come in at the end are blanks in the current colours
      // (from beyond column 80 on a wider terminal).
      const Cell in =
          cols_ == kCols && blackPen ? Cell{' ', static_cast<uint8_t>(start.attr)} : Cell{0, 0xFF};
      for (int c = kCols - k + 1; c <= kCols; ++c) moved[c - 1] = in;
    }
    if (misses(moved) < before) compose(moved, shift);
  }
  out += best;
  RestorePen(bestPen);
  std::copy_n(now, kCols, shown);
}

void TermWriter::PaintRows(const ScreenCells& cells, std::string& out) {
  // From the cursor's row on, round to the row above it: the rows a key
  // changes are mostly where the last frame left the cursor.
  const int first = curRow_ >= 1 ? curRow_ : 1;
  for (int k = 0; k < kRows; ++k) {
    const int row = (first - 1 + k) % kRows + 1;
    // Most rows of most frames are as they were: pass over them whole.
    if (SameRow(cells, row, sent_, row)) continue;
    PaintRow(cells, row, out);
  }
}

std::string TermWriter::Frame(const ScreenCells& cells, bool full) {
  std::string out;
  if (cols_ < kCols || rows_ < kRows) {
    // Nothing of the screen is on the terminal, so the first frame at a
    // good size must be whole.
    valid_ = false;
    lastAttr_ = -1;
    curRow_ = -1;
    tabsSet_ = false;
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

  if (full || !valid_) {
    // The screen is cleared in the colours of its commonest blank, which an
    // erase fills in; then only what differs from that is sent.
    int count[256] = {};
    for (const Cell& c : cells)
      if (Erasable(c)) ++count[c.attr];
    const auto blank = static_cast<uint8_t>(std::max_element(count, count + 256) - count);
    lastAttr_ = -1;
    SetAttr(blank, out);
    out += "\x1b[2J";
    sent_.fill(Cell{' ', blank});
    clearAttr_ = blank;
    // The tab stops are ours from here on: all cleared, then set.
    out += "\x1b[H\x1b[3g";
    int at = 1;
    for (int stop : kTabStops) {
      out += "\x1b[" + std::to_string(stop - at) + "C\x1bH";
      at = stop;
    }
    curRow_ = 1, curCol_ = at;
    tabsSet_ = true;
    PaintRows(cells, out);
  } else {
    auto compose = [&](bool bridge, std::string& s) {
      // The rows above every moved one stay where they are: when the
      // cursor stands among them (the status line, last frame) they go
      // first.
      int firstMoved = kRows + 1;
      for (int r = 1; r <= kRows && firstMoved > kRows; ++r)
        if (!SameRow(cells, r, sent_, r) && ((r < kRows && SameRow(cells, r, sent_, r + 1)) ||
                                             (r > 1 && SameRow(cells, r, sent_, r - 1))))
          firstMoved = r;
      for (int r = curRow_; r >= 1 && r < firstMoved - 1; ++r)
        if (!SameRow(cells, r, sent_, r)) PaintRow(cells, r, s);
      ScrollMovedRows(cells, bridge, s);
      PaintRows(cells, s);
    };
    // Scrolling across the rows that change anyway saves a scroll but may
    // cost more in those rows: both are composed, the shorter is sent.
    const ScreenCells before = sent_;
    const Pen start = SavePen();
    std::string joined;
    compose(true, joined);
    const Pen afterJoined = SavePen();
    sent_ = before;
    RestorePen(start);
    compose(false, out);
    if (joined.size() < out.size()) {
      out = std::move(joined);
      RestorePen(afterJoined);
    }
  }
  sent_ = cells;
  valid_ = true;
  return out;
}

}  // namespace quill
