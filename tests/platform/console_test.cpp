#include "platform/console.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.Reset();
    c.SetBackend(&keys);
  }
  std::string Text(int row, int from, int to) const {
    return c.RowText(row).substr(from - 1, to - from + 1);
  }
  Console c;
  ScriptedBackend keys;
};

TEST_F(ConsoleTest, WindowEdgesAndIgnoredMoves) {
  c.SetWindow(10, 5, 20, 8);
  EXPECT_EQ(c.WhereX(), 1);
  c.MoveCursor(12, 1);  // outside an 11-column window: ignored
  c.MoveCursor(3, 5);
  EXPECT_EQ(c.WhereX(), 1);
  EXPECT_EQ(c.WhereY(), 1);
  c.MoveCursor(10, 4);
  c.Write("x");
  EXPECT_EQ(c.At(19, 8).ch, 'x');
  // An empty rectangle or one that leaves the screen keeps the old window.
  for (auto [l, t, r, b] :
       {std::array{5, 5, 4, 6}, {0, 1, 10, 10}, {1, 1, 81, 25}, {1, 1, 80, 26}}) {
    c.SetWindow(l, t, r, b);
    EXPECT_EQ(c.winLeft(), 10);
    EXPECT_EQ(c.winBottom(), 8);
  }
}

TEST_F(ConsoleTest, WriteWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  c.SetWindow(1, 3, 5, 4);
  c.Write("abcdefgh");
  EXPECT_EQ(Text(3, 1, 5), "abcde");
  EXPECT_EQ(Text(4, 1, 3), "fgh");
  c.Write("ij");  // fills row 4, wraps past the bottom: the window scrolls
  EXPECT_EQ(Text(3, 1, 5), "fghij");
  EXPECT_EQ(Text(4, 1, 5), "     ");
  EXPECT_EQ(c.RowText(5), std::string(80, ' '));  // nothing outside the window moved
  EXPECT_EQ(c.WhereY(), 2);
}

TEST_F(ConsoleTest, ControlBytesActInsteadOfShowing) {
  c.MoveCursor(5, 2);
  c.Write("ab\bc");
  EXPECT_EQ(Text(2, 5, 7), "ac ");
  c.Write("\rZ");
  EXPECT_EQ(c.At(1, 2).ch, 'Z');
  c.Write("\n");
  EXPECT_EQ(c.WhereY(), 3);
  EXPECT_EQ(c.WhereX(), 2);  // a line feed keeps the column
  c.Write("\a");
  ASSERT_EQ(keys.beeps.size(), 1u);
  c.WriteRaw("\a\b");  // raw text shows them as glyphs
  EXPECT_EQ(c.At(2, 3).ch, 7);
  EXPECT_EQ(c.At(3, 3).ch, 8);
  EXPECT_EQ(keys.beeps.size(), 1u);
  c.MoveCursor(1, 25);
  c.Write(std::string(80, 'x'));  // the bottom row wraps: the screen scrolls
  EXPECT_EQ(c.RowText(24), std::string(80, 'x'));
}

TEST_F(ConsoleTest, InsertAndDeleteRowInsideANarrowWindow) {
  for (int r = 1; r <= 6; ++r) {
    c.MoveCursor(1, r);
    c.Write(std::string(80, static_cast<char>('0' + r)));
  }
  c.SetWindow(3, 2, 6, 5);
  c.MoveCursor(1, 2);  // absolute row 3
  c.InsertRow();
  EXPECT_EQ(c.RowText(2).substr(0, 8), "22222222");
  EXPECT_EQ(c.RowText(3).substr(0, 8), "33    33");
  EXPECT_EQ(c.RowText(4).substr(0, 8), "44333344");
  EXPECT_EQ(c.RowText(5).substr(0, 8), "55444455");  // old row 5's window part is lost
  EXPECT_EQ(c.RowText(6).substr(0, 8), "66666666");
  c.MoveCursor(1, 1);
  c.DeleteRow();
  EXPECT_EQ(c.RowText(2).substr(0, 8), "22    22");
  EXPECT_EQ(c.RowText(3).substr(0, 8), "33333333");
  EXPECT_EQ(c.RowText(5).substr(0, 8), "55    55");
}

TEST_F(ConsoleTest, BottomRightWriteNeitherWrapsNorScrolls) {
  c.MoveCursor(1, 24);
  c.Write("top");
  c.SetWindow(1, 25, 80, 25);
  c.MoveCursor(80, 1);
  c.PutLastColumn('Q');
  EXPECT_EQ(c.At(80, 25).ch, 'Q');
  EXPECT_EQ(c.RowText(24).substr(0, 3), "top");
  c.ClearToEol();  // the cursor stands past the edge: nothing to clear
  EXPECT_EQ(c.At(80, 25).ch, 'Q');
}

TEST_F(ConsoleTest, Attributes) {
  c.SetForeground(7);
  c.SetBackground(1);
  c.Write("a");
  c.Brighten();
  c.Write("b");
  c.Dim();
  c.Write("c");
  c.SetBackground(9);  // background has three bits
  c.Write("d");
  c.RestoreNormal();
  c.Write("e");
  EXPECT_EQ(c.At(1, 1).attr, 0x17);
  EXPECT_EQ(c.At(2, 1).attr, 0x1F);
  EXPECT_EQ(c.At(3, 1).attr, 0x17);
  EXPECT_EQ(c.At(4, 1).attr, 0x17);
  EXPECT_EQ(c.At(5, 1).attr, 0x0F);
  c.SetBackground(2);
  c.ClearWindow();  // blanks take the current attribute
  EXPECT_EQ(c.At(40, 12).attr, 0x2F);
}

TEST_F(ConsoleTest, ExtendedKeysComeAsZeroThenScanCodeWithTheirCtrlState) {
  keys.PushExt(72);
  keys.PushExt(115, true);
  keys.PushText(";");
  keys.Push({false, 0, false, true});
  EXPECT_FALSE(c.CtrlHeld());
  EXPECT_EQ(c.ReadKey(), 0);
  EXPECT_TRUE(c.KeyWaiting());
  EXPECT_EQ(c.ReadKey(), 72);
  EXPECT_TRUE(c.CtrlHeld());
  EXPECT_EQ(c.ReadKey(), 0);
  EXPECT_TRUE(c.CtrlHeld());
  EXPECT_EQ(c.ReadKey(), 115);
  EXPECT_EQ(c.ReadKey(), ';');
  EXPECT_EQ(c.ReadKey(), 1);  // a character with no CP437 byte is refused by every table
  EXPECT_FALSE(c.KeyWaiting());
}

}  // namespace
}  // namespace quill
