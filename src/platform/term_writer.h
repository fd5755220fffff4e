// The bytes that mirror the memory screen onto an ANSI terminal. It keeps a
// copy of what the terminal was last sent and composes only the changes; it
// writes nothing itself.
#pragma once

#include <array>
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
  // Frames set tab stops of their own; these bytes put back the usual ones,
  // every eight columns across a terminal cols wide.
  static std::string UsualTabStops(int cols);

 private:
  using Row = std::array<Cell, kCols>;
  // The terminal's cursor and colours, saved while two ways are composed.
  struct Pen {
    int row, col, attr;
  };
  Pen SavePen() const { return {curRow_, curCol_, lastAttr_}; }
  void RestorePen(const Pen& p) { curRow_ = p.row, curCol_ = p.col, lastAttr_ = p.attr; }

  // With bridge, a run of moved rows may take in one or two rows that
  // change anyway. The rows that come in are painted at once.
  void ScrollMovedRows(const ScreenCells& cells, bool bridge, std::string& out);
  // Rows top..bottom move one row up (dir > 0) or down on the terminal.
  void ScrollRegion(const ScreenCells& cells, int top, int bottom, int dir, std::string& out);
  void PaintRows(const ScreenCells& cells, std::string& out);
  // Where the fields of source lines begin in the default layout (label,
  // instruction, operands, comment), then every eight columns: a move
  // across a field's blanks is one byte. Set at every full frame.
  static constexpr int kTabStops[] = {11, 19, 41, 49, 57, 65, 73};
  // Forward along a row from column from to col: tabs, then a move or the
  // cells in between written again.
  struct Forward {
    int cost, tabs;
    bool rewrite;
  };
  Forward ForwardWay(const ScreenCells& cells, int row, int from, int col) const;
  // The cursor to (row, col) by the shortest of the ways that get there.
  void MoveTo(const ScreenCells& cells, int row, int col, std::string& out);
  void SetAttr(uint8_t attr, std::string& out);
  // Both, in the shorter order.
  void MoveAndSetAttr(const ScreenCells& cells, int row, int col, uint8_t attr, std::string& out);
  // The row's changed cells by the shortest way; sent_ then holds the row.
  void PaintRow(const ScreenCells& cells, int row, std::string& out);
  // The cells of the row that differ from was; with eraseFirst, from its
  // first change on erased first.
  void PaintCells(const ScreenCells& cells, int row, Row& was, bool eraseFirst, std::string& out);

  ScreenCells sent_{};
  bool valid_ = false;         // sent_ is what the terminal shows
  bool askedForSize_ = false;  // the too-small line is on the terminal
  int lastAttr_ = -1;          // the SGR state last sent; -1 unknown
  uint8_t clearAttr_ = 0;      // the colours the last full frame cleared in
  // Where the terminal's cursor stands; curCol_ 0: on the row, column
  // unknown (after the last column), curRow_ -1: unknown.
  int curRow_ = -1, curCol_ = 0;
  bool tabsSet_ = false;  // the terminal's tab stops are kTabStops
  bool colors8_ = false;
  int cols_ = kCols, rows_ = kRows;
};

}  // namespace quill
