/*
 * Checks what the editor paints, cell by cell: status row, text rows, the grey bar on row 13 and
 * the edit line on row 25. A test sets the document and the fields of ed directly, calls one of
 * the drawing functions and reads characters and colours back from the console. Changing ed alone
 * paints nothing, so a redraw has to come between the change and the check. The last test uses the
 * full repaint as the measure for the scrolling ones.
 */
#include "core/screen.h"

#include <random>

#include "core/cursor.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

constexpr int kWhite = 15, kGrey = 7, kBlue = 1, kRed = 4, kGreen = 2, kBlack = 0;

using ScreenTest = EditorTest;

TEST_F(ScreenTest, TheStartScreen) {
  DrawEditLine();
  // Positions in the string from Row count from 0, while Fg and Bg take a column from 1 and then
  // the row: index 44 here is column 45 below.
  EXPECT_EQ(Row(1).substr(44, 12), "NONAME##.ASM");
  EXPECT_EQ(Fg(45, 1), kGrey);
  EXPECT_EQ(Row(1).substr(59, 1), "I");
  EXPECT_EQ(Fg(60, 1), kBlue);
  EXPECT_EQ(Row(1).substr(63, 5), "1:1  ");
  EXPECT_EQ(Fg(64, 1), kRed);
  EXPECT_EQ(Row(1).substr(75, 4), "9:05");
  EXPECT_EQ(Fg(76, 1), kWhite);
  EXPECT_EQ(Row(2), std::string(80, '~'));
  EXPECT_EQ(Row(24), std::string(80, '~'));
  for (int r = 3; r <= 23; ++r) {
    EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(Bg(1, r), r == 13 ? kGrey : kBlack) << r;
  }
  EXPECT_EQ(Bg(80, 13), kGrey);
  EXPECT_EQ(Bg(1, 25), kRed);  // the cursor cell
  EXPECT_EQ(Bg(2, 25), kGreen);
  EXPECT_EQ(Bg(80, 25), kGreen);
}

TEST_F(ScreenTest, RowsShowTheLinesAroundTheCurrentOne) {
  SetNumberedDocument(7);
  ed.CurLine = 5;
  RedrawText(1);
  for (int r = 3; r <= 8; ++r) EXPECT_EQ(RowTrim(r), "") << r;
  EXPECT_EQ(RowTrim(9), "line 1");
  EXPECT_EQ(RowTrim(13), "line 5");
  EXPECT_EQ(RowTrim(15), "line 7");
  for (int r = 16; r <= 23; ++r) EXPECT_EQ(RowTrim(r), "") << r;

  SetNumberedDocument(100);
  ed.CurLine = 30;
  RedrawText(1);
  EXPECT_EQ(RowTrim(3), "line 20");
  EXPECT_EQ(RowTrim(23), "line 40");
}

TEST_F(ScreenTest, LongLinesTabsAndTheBar) {
  std::string l80(80, 'a'), l100(100, 'b');
  SetDocument(l80 + "\r\n" + l100 + "\r\nx\ty\r\n");
  EXPECT_EQ(Row(13), l80);
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(Bg(c, 13), kGrey);
  EXPECT_EQ(Row(14), std::string(80, 'b'));
  EXPECT_EQ(RowTrim(15), "x y");  // a tab is one blank, not a tab stop

  // Painting stops at a NUL, and the bar still runs to column 80.
  SetDocument(std::string("AB\0CDEF\r\n", 9));
  EXPECT_EQ(Row(13), "AB" + std::string(78, ' '));
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(Bg(c, 13), kGrey) << c;
}

TEST_F(ScreenTest, TheBlockIsBlueBehindItsCharactersOnly) {
  SetDocument("one\r\n\r\nthree\r\nfour\r\n");
  ed.BlockBegin = 1;
  ed.BlockEnd = 3;
  ed.CurLine = 2;
  RedrawText(1);
  EXPECT_EQ(Bg(1, 12), kBlue);
  EXPECT_EQ(Bg(3, 12), kBlue);
  EXPECT_EQ(Bg(4, 12), kBlack);
  EXPECT_EQ(Bg(1, 13), kGrey);  // the current line inside the block stays grey
  EXPECT_EQ(Bg(5, 14), kBlue);
  EXPECT_EQ(Bg(1, 15), kBlack);
  ed.EditBuf[1] = 'z';
  DrawEditLine();
  EXPECT_EQ(Bg(1, 25), kRed);
  EXPECT_EQ(Bg(2, 25), kGreen);  // the edit line is never in the block
}

TEST_F(ScreenTest, EditLineAtColumnEighty) {
  for (int i = 1; i <= 80; ++i) ed.EditBuf[i] = static_cast<uint8_t>('0' + i % 10);
  ed.CursorCol = 80;
  // Writing the last cell of the last row can scroll a console, so the checks below also cover row
  // 24, the window top and the attribute left behind.
  DrawEditLine();
  EXPECT_EQ(Row(25), ed.EditBuf.All());
  EXPECT_EQ(Bg(80, 25), kRed);
  EXPECT_EQ(Bg(79, 25), kBlack);
  EXPECT_EQ(Row(24), std::string(80, '~'));  // nothing scrolled
  EXPECT_EQ(Con().winTop(), 1);
  EXPECT_EQ(Con().attr(), 0x0F);

  ed.EditBuf[80] = 0;  // 79 characters: the green runs to column 80
  ed.CursorCol = 1;
  DrawEditLine();
  EXPECT_EQ(Bg(80, 25), kGreen);
  EXPECT_EQ(Bg(79, 25), kBlack);
}

TEST_F(ScreenTest, PositionAndClockFields) {
  ed.CurLine = 100;
  ed.CursorCol = 7;
  ShowPosition();
  ed.CurLine = 99;
  ShowPosition();
  // "99:7" is one character shorter than "100:7"; the blanks up to the field's width of 12 wipe
  // out the old last digit.
  EXPECT_EQ(Row(1).substr(63, 12), "99:7        ");
  Con().timeOfDay = [] { return std::pair<int, int>{0, 5}; };
  ShowClock();
  EXPECT_EQ(Row(1).substr(75, 5), "0:05 ");
  Con().timeOfDay = [] { return std::pair<int, int>{23, 59}; };
  ShowClock();
  EXPECT_EQ(Row(1).substr(75, 5), "23:59");
  ed.CurLine = 9999999;
  ed.CursorCol = 80;
  ShowPosition();
  EXPECT_EQ(Row(1).substr(63, 12), "9999999:80  ");
  // The longest position still ends before the clock, which starts at index 75.
  EXPECT_EQ(Row(1).substr(75, 5), "23:59");
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(12), "12");
}

// After a move by one line, the scrolling repaints leave exactly the cells
// of a full repaint.
TEST_F(ScreenTest, ScrollingRepaintsEqualAFullRepaint) {
  std::mt19937 rng(7);
  // The bar has ten rows above and ten below it, so from 12 lines on some line is out of view at
  // either end of the document. A length of 1 allows no move at all.
  for (int docLen : {1, 2, 5, 11, 12, 13, 22, 23, 40}) {
    std::string doc;
    for (int i = 1; i <= docLen; ++i) {
      // About one line in four is 80 to 110 characters long and so reaches or passes the right
      // edge.
      int len = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                    ? 80 + std::uniform_int_distribution<int>(0, 30)(rng)
                    : std::uniform_int_distribution<int>(0, 40)(rng);
      std::string line;
      // Index 5 picks the NUL, at which painting of a line stops, so lines cut short are covered
      // too.
      for (int k = 0; k < len; ++k)
        line += "ab \t;\0"[std::uniform_int_distribution<int>(0, 5)(rng)];
      doc += line + "\r\n";
    }
    SetDocument(doc);
    ed.BlockBegin = std::uniform_int_distribution<int>(1, docLen)(rng);
    // An offset of -1 puts the end before the beginning, which makes an empty block; larger ones
    // may run past the last line.
    ed.BlockEnd = ed.BlockBegin + std::uniform_int_distribution<int>(-1, 6)(rng);
    RedrawText(1);
    for (int step = 1; step < docLen; ++step) {
      LineDown();
      // Copied before the full repaint writes over the cells that the scrolling left.
      ScreenCells scrolled = Con().cells();
      RedrawText(1);
      ASSERT_EQ(DiffScreens(scrolled, Con().cells()), "")
          << "down to " << ed.CurLine << " of " << docLen;
    }
    for (int step = 1; step < docLen; ++step) {
      LineUp();
      ScreenCells scrolled = Con().cells();
      RedrawText(1);
      ASSERT_EQ(DiffScreens(scrolled, Con().cells()), "")
          << "up to " << ed.CurLine << " of " << docLen;
    }
  }
}

}  // namespace
}  // namespace quill::testing
