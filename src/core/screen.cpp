/*
 * Draws the 80 by 25 character screen from the shared editor state ed, so callers set the current
 * line, block marks and cursor column before they paint. RedrawText reads the work file from the
 * line that belongs on the first filled row and hands lines to PaintLine in row order;
 * DrawEditLine feeds the same painter from ed.EditBuf. Cursor positions count from the current
 * window, so code that narrows the window sets it back to the full screen before absolute rows are
 * used again.
 */
#include "core/screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/document.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/name_list.h"
#include "platform/console.h"

namespace quill {

namespace {

constexpr uint8_t kTab = 9;
constexpr int kGreen = 2, kWhite = 15, kGrey = 7, kBlue = 1, kRed = 4, kBlack = 0;
// The painter takes lines through a buffer of this size.
constexpr size_t kPaintMax = 80;

Console& C() {
  return Con();
}

void WriteRule(int row) {
  C().MoveCursor(1, row);
  C().Write(std::string(80, '~'));
}

// The current line as a light grey bar across all 80 columns.
void PaintBar(TextReader& wf, std::string& line) {
  // Takes the reader's next line, so the reader must already stand at the current line.
  wf.ReadLineInto(line, kPaintMax);
  C().MoveCursor(1, kBarRow);
  PaintLine(line, kBarRow);
  // Painting stops at a NUL; the bar goes on from there, so that it spans
  // the row and covers what the row showed before.
  const size_t painted = std::min(line.find('\0'), line.size());
  C().SetBackground(kGrey);
  // The subtraction is unsigned and relies on the read limit of 80; 30 painted characters leave 50
  // blanks.
  C().Write(std::string(80 - painted, ' '));
  C().SetBackground(kBlack);
}

}  // namespace

void ClearStatusLine() {
  C().SetForeground(kWhite);
  C().SetBackground(kBlack);
  C().MoveCursor(1, kStatusRow);
  C().Write(std::string(79, ' '));
}

void ShowStatusBar() {
  ClearStatusLine();
  C().SetForeground(kGrey);
  C().MoveCursor(45, kStatusRow);
  // Twelve characters fill columns 45 to 56, clear of the mark in column 58.
  C().WriteRaw(ed.FileName.substr(0, 12));
  ShowModifiedMark();
  ShowModeLetter();
  ShowPosition();
  ShowClock();
}

void ShowModifiedMark() {
  C().SetForeground(kWhite);
  C().MoveCursor(58, kStatusRow);
  C().Write(ed.Modified ? "*" : " ");
}

void ShowModeLetter() {
  C().SetForeground(kBlue);
  C().MoveCursor(60, kStatusRow);
  C().Write(ed.ReplaceMode ? "O" : "I");
  C().SetForeground(kWhite);
}

void PaintFrame() {
  C().SetBackground(kBlack);
  C().SetForeground(kWhite);
  C().ClearWindow();
  ShowStatusBar();
  WriteRule(2);
  WriteRule(24);
}

void PaintLine(std::string_view text, int row) {
  // B: the text followed by NULs; index 0 unused.
  std::array<uint8_t, 84> b{};
  size_t n = std::min<size_t>(text.size(), 81);
  for (size_t i = 0; i < n; ++i) b[i + 1] = static_cast<uint8_t>(text[i]);
  // On the edit row words stop at column 79, because column 80 goes through PutLastColumn.
  const int limit = row == kEditRow ? 79 : 80;

  int bg = kBlack;
  if (row == kBarRow) {
    bg = kGrey;
  } else if (row >= kTextTop && row <= kTextBottom && ed.BlockBegin <= ed.BlockEnd) {
    LineNo shown = ed.CurLine + row - kBarRow;
    if (shown >= ed.BlockBegin && shown <= ed.BlockEnd) bg = kBlue;
  }
  C().SetBackground(bg);

  // IsInstruction sees the line followed by one NUL.
  const std::string_view lineWithNul(reinterpret_cast<const char*>(b.data() + 1), n + 1);
  std::string token;
  int p = 0;
  // Each pass writes one token in one colour: leading blanks, a word and the blank after it. For
  // "ab cd" the first pass stops at p = 4 with "ab ", and the second starts at column 5 and ends
  // on the NUL at 6.
  do {
    ++p;
    token.clear();
    while ((b[p] == ' ' || b[p] == kTab) && p <= limit) {
      b[p] = ' ';
      token.push_back(' ');
      ++p;
    }
    while (b[p] != ' ' && b[p] != 0 && b[p] != kTab && p <= limit) {
      token.push_back(static_cast<char>(b[p]));
      ++p;
    }
    // A tab takes one cell. The change is made in b, which lineWithNul views, so IsInstruction
    // sees the blank too.
    if (b[p] == kTab) b[p] = ' ';
    // Column 80 of the edit line is written apart, without wrapping; on the
    // text rows a blank there is painted like any other, so that no stale
    // cell survives a scrolling repaint.
    if (b[p] != 0 && (p != 80 || row != kEditRow)) token.push_back(static_cast<char>(b[p]));
    C().SetForeground(row != kBarRow && IsInstruction(lineWithNul, p) ? kGreen : kWhite);
    C().WriteRaw(token);
    // An empty last cell is left to the green rest of the edit line.
    if (row == kEditRow && p == 80 && b[80] != 0) PutLastColumn(b[80]);
  } while (p < 80 && b[p] != 0);
  C().SetBackground(kBlack);
}

void PutLastColumn(uint8_t ch) {
  C().PutLastColumn(ch);
}

void RedrawText(int mode) {
  TextReader wf;
  OpenWorkFile(wf);
  int s;
  LineNo skip;
  if (ed.CurLine == 1) {
    s = kBarRow, skip = 0;
  } else if (ed.CurLine <= 11) {
    s = 14 - ed.CurLine, skip = 0;
  } else {
    s = kTextTop, skip = ed.CurLine - 11;
  }
  SeekLine(wf, skip + 1);

  std::string line;
  auto readAndPaint = [&](int row) {
    wf.ReadLineInto(line, kPaintMax);
    PaintLine(line, row);
  };

  if (mode == 1) {
    PaintFrame();
    for (int r = s; r <= kTextBottom; ++r) {
      C().MoveCursor(1, r);
      if (r == kBarRow) {
        PaintBar(wf, line);
      } else if (!wf.Eof()) {
        readAndPaint(r);
      }
    }
  } else if (mode == 2) {
    // Rows 3 to 12 and 14 to 23 scroll up separately around the bar, so only rows 12, 13 and 23
    // need new text.
    ShowStatusBar();
    for (int r = s; r <= kTextBottom; ++r) {
      if (r == 12) {
        C().SetWindow(1, kTextTop, 80, 12);
        C().MoveCursor(1, 1);
        C().DeleteRow();
        C().SetWindow(1, 12, 80, 13);
        C().MoveCursor(1, 1);
        // The cursor is relative to the window, but PaintLine gets the screen row, by which it
        // picks colours.
        readAndPaint(12);
        C().SetWindow(1, 1, 80, 25);
      } else if (r == kBarRow) {
        PaintBar(wf, line);
      } else if (r == kTextBottom) {
        C().SetWindow(1, 14, 80, kTextBottom);
        C().MoveCursor(1, 1);
        C().DeleteRow();
        C().SetWindow(1, kTextBottom, 80, 24);
        C().MoveCursor(1, 1);
        readAndPaint(kTextBottom);
        C().SetWindow(1, 1, 80, 25);
      } else if (!wf.Eof()) {
        // This row already shows its line after the scroll; skipping keeps the reader in step with
        // r.
        wf.SkipLine();
      }
    }
  } else if (mode == 3) {
    ShowStatusBar();
    for (int r = s; r <= kTextBottom; ++r) {
      if (r == s && s != kBarRow) {
        C().SetWindow(1, kTextTop, 80, 12);
        C().MoveCursor(1, 1);
        C().InsertRow();
        C().SetWindow(1, 1, 80, 25);
        C().MoveCursor(1, s);
        readAndPaint(s);
      } else if (r == s) {
        C().SetWindow(1, kTextTop, 80, 12);
        C().MoveCursor(1, 1);
        C().InsertRow();
        C().SetWindow(1, 1, 80, 25);
        PaintBar(wf, line);
      } else if (r == kBarRow) {
        PaintBar(wf, line);
      } else if (r == 14) {
        C().SetWindow(1, 14, 80, kTextBottom);
        C().MoveCursor(1, 1);
        C().InsertRow();
        C().MoveCursor(1, 1);
        readAndPaint(14);
        C().SetWindow(1, 1, 80, 25);
      } else if (!wf.Eof()) {
        wf.SkipLine();
      }
    }
  }
  wf.Close();
}

void DrawEditLine() {
  C().SetWindow(1, kEditRow, 80, kEditRow);
  C().MoveCursor(1, 1);
  PaintLine(ed.EditBuf.All(), kEditRow);
  C().SetBackground(kGreen);
  C().ClearToEol();
  uint8_t under = ed.EditBuf[ed.CursorCol];
  // LastKey is overwritten with the character under the cursor, so a caller that still needs the
  // key must use it before drawing.
  ed.LastKey = under == kTab ? ' ' : under;
  C().MoveCursor(ed.CursorCol, 1);
  C().SetBackground(kRed);
  if (ed.CursorCol == 80) {
    C().PutLastColumn(ed.LastKey);
  } else {
    C().WriteRaw(std::string(1, static_cast<char>(ed.LastKey)));
  }
  C().SetBackground(kBlack);
  C().SetWindow(1, 1, 80, 25);
}

void RestoreScreen() {
  // Resets the window first, since the repaint uses absolute rows. The edit line comes last
  // because PaintFrame clears it.
  C().SetWindow(1, 1, 80, 25);
  RedrawText(1);
  DrawEditLine();
}

void WaitKey() {
  do {
    ShowClock();
  } while (!Con().IdleWait());
  ed.LastKey = Con().ReadKey();
  // A first read of 0 announces an extended key, whose code follows; LastKey alone does not tell
  // it from a plain character of the same value.
  if (ed.LastKey == 0) ed.LastKey = Con().ReadKey();
}

// Pads to at least two digits: 7 gives "07", 12 stays "12".
std::string TwoDigits(unsigned n) {
  std::string s = std::to_string(n);
  return s.size() == 1 ? "0" + s : s;
}

void ShowPosition() {
  Console& c = Con();
  c.SetForeground(kRed);
  c.MoveCursor(64, 1);
  // The two trailing blanks cover cells left when the text shrinks, as from "100:10" to "99:9".
  c.Write(std::to_string(ed.CurLine) + ":" + std::to_string(ed.CursorCol) + "  ");
  c.SetForeground(kWhite);
}

void ShowClock() {
  Console& c = Con();
  c.SetForeground(kWhite);
  auto [hour, minute] = c.timeOfDay();
  c.MoveCursor(76, 1);
  c.Write(std::to_string(hour) + ":" + TwoDigits(static_cast<unsigned>(minute)));
}

}  // namespace quill
