
/*
 * Drives the menu bar, the pull-downs, the About window and DrawWindow with scripted keys and
 * checks the cells they paint. A test queues its keys first and RunKeys then plays them; keys.seen
 * holds the screen as each key was read, so entry 0 shows the editor before the first key, while
 * Con().cells() is the screen at the end. ed.MenuSel carries state from one opening to the next:
 * entry 1 is the bar position and entry menu + 1 the row of that pull-down, which is why looping
 * tests reset it.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "asm/instr_db.h"
#include "core/cursor.h"
#include "core/name_list.h"
#include "core/screen.h"
#include "support/editor_fixture.h"
#include "ui/windows.h"

namespace quill::testing {
namespace {

constexpr uint8_t kF10 = 68, kUp = 72, kDown = 80, kLeft = 75, kRight = 77;

// Columns and rows count from 1 as on the console, the cell array from 0: with 80 columns, column
// 2 of row 2 is index 81.
Cell CellOf(const ScreenCells& s, int col, int row) {
  return s[(row - 1) * kCols + col - 1];
}
int FgOf(const ScreenCells& s, int col, int row) {
  return CellOf(s, col, row).attr & 0x0F;
}
// The mask drops the attribute's top bit, so the result is 0 to 7, while a foreground can be 0 to
// 15.
int BgOf(const ScreenCells& s, int col, int row) {
  return (CellOf(s, col, row).attr >> 4) & 7;
}
std::string TextOf(const ScreenCells& s, int col, int row, int len) {
  std::string t;
  for (int c = col; c < col + len; ++c) t.push_back(static_cast<char>(CellOf(s, c, row).ch));
  return t;
}
// Whether every cell of the stretch is light grey on black (lit) or black
// on light grey (plain).
bool Lit(const ScreenCells& s, int col, int row, int len) {
  for (int c = col; c < col + len; ++c)
    if (FgOf(s, c, row) != 7 || BgOf(s, c, row) != 0) return false;
  return true;
}
// Not the negation of Lit: a stretch of mixed or other colours fails both, so tests name the one
// they expect.
bool Plain(const ScreenCells& s, int col, int row, int len) {
  for (int c = col; c < col + len; ++c)
    if (FgOf(s, c, row) != 0 || BgOf(s, c, row) != 7) return false;
  return true;
}

class MenuTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    home = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(home);  // a directory picker leaves WorkDir current
    EditorTest::TearDown();
  }

 public:  // for the key scripts of case tables
  using EditorTest::Ext;
  using EditorTest::Type;
  void Esc() { Type("\x1b"); }
  void Enter() { Type("\r"); }
  // With n = 0 nothing is queued, which is how the first menu and the first row are reached
  // without an arrow.
  void Times(int n, uint8_t scan) {
    for (int i = 0; i < n; ++i) Ext(scan);
  }
  // F10, then the menu of that bar position opened.
  void Open(int menu) {
    // The bar opens on the menu used last, so counting menu - 1 steps to the right lands on the
    // wanted one when MenuSel[1] is 1. From 3, Open(3) would end on 5.
    Ext(kF10);
    Times(menu - 1, kRight);
    Enter();
  }
  // The screen as the last key was read.
  const ScreenCells& AtLastKey() const { return keys.seen.back(); }

  std::filesystem::path home;
};

// The expected box in screen columns and rows from 1. The top edge is on row 2 and the items start
// on row 3, so bottom is the number of items plus 3: File has 6 items and bottom 9.
struct BoxCase {
  int menu, left, right, bottom, titleCol;
  std::string title;
  std::vector<std::string> items;
};

TEST_F(MenuTest, BarItemsPositionsAndColours) {
  ed.MenuSel[1] = 3;
  Ext(kF10);
  Esc();
  RunKeys();
  // Entry 0 was taken as F10 was read, entry 1 as Esc was read, with the bar on the screen.
  const ScreenCells& bar = keys.seen.at(1);
  EXPECT_EQ(TextOf(bar, 1, 1, 80),
            "  File    Edit    Options    Tools    Help  " + std::string(36, ' '));
  EXPECT_TRUE(Plain(bar, 1, 1, 16));
  EXPECT_TRUE(Lit(bar, 17, 1, 11));  // "  Options  ", the menu used last
  EXPECT_TRUE(Plain(bar, 28, 1, 53));
  // Esc repaints everything as it was.
  EXPECT_EQ(DiffScreens(Con().cells(), keys.seen.at(0)), "");
}

TEST_F(MenuTest, EveryPullDownBox) {
  const BoxCase cases[] = {
      {1,
       2,
       16,
       9,
       6,
       " File ",
       {"  New", "  Load", "  Save", "  ChangeDir  ", "  DOS shell", "  Exit  "}},
      {2,
       8,
       25,
       7,
       14,
       " Edit ",
       {"  EditLine", "  DeleteLine", "  DeletePrompt  ", "  ChngIOmode"}},
      {3,
       16,
       32,
       8,
       20,
       " Options ",
       {"  ChngColums", "  ConverText", "  Search", "  Adjust On", "  EdType Norm  "}},
      {4, 29, 39, 7, 31, " Tools ", {"  ASM", "  LINK", "  Exec", "  DEBUG  "}},
      {5, 38, 48, 5, 40, " Help ", {"  Help", "  About  "}},
  };
  SetNumberedDocument(30);
  ed.CurLine = 15;  // text on every row around the boxes
  RedrawText(1);
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.title);
    keys.seen.clear();
    // Puts the bar back on File and every pull-down on its first row; Open and the check that item
    // 0 is lit both rely on it.
    ed.MenuSel.fill(1);
    Open(tc.menu);
    Esc();
    RunKeys();
    const ScreenCells& before = keys.seen.at(0);
    const ScreenCells& s = AtLastKey();
    // The columns between the side edges: 16 - 2 - 1 = 13 for File, exactly the length of "
    // ChangeDir  ".
    const int w = tc.right - tc.left - 1;
    EXPECT_EQ(CellOf(s, tc.left, 2).ch, 201);
    EXPECT_EQ(CellOf(s, tc.right, 2).ch, 187);
    EXPECT_EQ(CellOf(s, tc.left, tc.bottom).ch, 200);
    EXPECT_EQ(CellOf(s, tc.right, tc.bottom).ch, 188);
    // 0xCD is 205, the horizontal edge. An unbroken run shows that filling the last item row
    // neither overwrote the bottom edge nor scrolled it.
    EXPECT_EQ(TextOf(s, tc.left + 1, tc.bottom, w), std::string(w, '\xCD'));
    for (int r = 3; r < tc.bottom; ++r) {
      EXPECT_EQ(CellOf(s, tc.left, r).ch, 186) << r;
      EXPECT_EQ(CellOf(s, tc.right, r).ch, 186) << r;
    }
    EXPECT_EQ(TextOf(s, tc.titleCol, 2, static_cast<int>(tc.title.size())), tc.title);
    EXPECT_TRUE(Plain(s, tc.titleCol, 2, static_cast<int>(tc.title.size())));
    EXPECT_EQ(CellOf(s, tc.titleCol - 1, 2).ch, 205);
    // Fatal on a mismatch, because the loop below takes its screen rows from the item index.
    ASSERT_EQ(static_cast<int>(tc.items.size()), tc.bottom - 3);
    for (int i = 0; i < static_cast<int>(tc.items.size()); ++i) {
      std::string padded = tc.items[i];
      // The highlight must span the full inner width, so the blanks after a short item are
      // compared too.
      padded.resize(w, ' ');
      EXPECT_EQ(TextOf(s, tc.left + 1, 3 + i, w), padded);
      EXPECT_TRUE(i == 0 ? Lit(s, tc.left + 1, 3 + i, w) : Plain(s, tc.left + 1, 3 + i, w)) << i;
    }
    // Nothing around the box moved: no row scrolled, no cell beside it written.
    for (int r = 2; r <= tc.bottom + 1; ++r) {
      EXPECT_EQ(CellOf(s, tc.right + 1, r), CellOf(before, tc.right + 1, r)) << r;
      if (tc.left > 1) {
        EXPECT_EQ(CellOf(s, tc.left - 1, r), CellOf(before, tc.left - 1, r)) << r;
      }
    }
    EXPECT_EQ(TextOf(s, 1, tc.bottom + 1, 80), TextOf(before, 1, tc.bottom + 1, 80));
    EXPECT_EQ(DiffScreens(Con().cells(), before), "");
  }
}

// Which row of a box (frame at left, rows from 3) is lit; 0 when none.
int LitRow(const ScreenCells& s, int left, int rows) {
  // Item i is on screen row 2 + i. Four cells are enough to tell the highlight, and the first lit
  // row wins.
  for (int i = 1; i <= rows; ++i)
    if (Lit(s, left + 1, 2 + i, 4)) return i;
  return 0;
}

TEST_F(MenuTest, ArrowsWrapAndPlainLettersAreNotArrows) {
  struct Case {
    std::string name;
    std::function<void(MenuTest&)> keys;
    // What MenuSel[1] and MenuSel[2] must be afterwards, then the left edge of the box on the
    // screen. A boxLeft of 0 means that just the bar is showing, and the box checks, litRow
    // included, are skipped.
    int bar, fileRow, boxLeft, litRow;  // litRow in the box shown at the last key
  };
  // Five steps right from File go 2, 3, 4, 5 and back to 1; up from row 1 of File's six wraps to
  // 6. In the last case H, K, M and P have the codes 72, 75, 77 and 80, the same numbers as the
  // arrows' scan codes, yet just the Enter among them may act.
  const Case cases[] = {
      {"left on the bar", [](MenuTest& t) { t.Ext(kF10), t.Ext(kLeft); }, 5, 1, 0, 0},
      {"right on the bar", [](MenuTest& t) { t.Ext(kF10), t.Times(5, kRight); }, 1, 1, 0, 0},
      {"up on the first row", [](MenuTest& t) { t.Open(1), t.Ext(kUp); }, 1, 6, 2, 6},
      {"down on the last row", [](MenuTest& t) { t.Open(1), t.Ext(kUp), t.Ext(kDown); }, 1, 1, 2,
       1},
      {"left from File", [](MenuTest& t) { t.Open(1), t.Ext(kLeft); }, 5, 1, 38, 1},
      {"right from Help", [](MenuTest& t) { t.Open(5), t.Ext(kRight); }, 1, 1, 2, 1},
      {"letters", [](MenuTest& t) { t.Ext(kF10), t.Type("MK\rPHMK"); }, 1, 1, 2, 1},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    keys.seen.clear();
    ed.MenuSel.fill(1);
    tc.keys(*this);
    Esc();
    RunKeys();
    EXPECT_EQ(ed.MenuSel[1], tc.bar);
    EXPECT_EQ(ed.MenuSel[2], tc.fileRow);
    const ScreenCells& s = AtLastKey();
    // The first column of each bar label, indexed by menu from 1, with entry 0 as filler. Eight
    // cells is the width of the shortest labels, so the stretch stays inside any of the five.
    const int barCol[] = {0, 1, 9, 17, 28, 37};
    EXPECT_TRUE(Lit(s, barCol[tc.bar], 1, 8));
    if (tc.boxLeft) {
      EXPECT_EQ(CellOf(s, tc.boxLeft, 2).ch, 201);
      // The table ends in two boxes: File at column 2 with 6 rows, and Help at column 38 with 2.
      EXPECT_EQ(LitRow(s, tc.boxLeft, tc.boxLeft == 2 ? 6 : 2), tc.litRow);
      if (tc.boxLeft != 2) {
        EXPECT_EQ(CellOf(s, 2, 2).ch, '~');  // the old box was repainted away
      }
    }
  }
}

TEST_F(MenuTest, EachPullDownRemembersItsRow) {
  Open(1);
  Times(2, kDown);
  Esc();
  Open(2);
  Ext(kDown);
  Ext(kRight);  // to Options, leaving Edit on its second row
  Esc();
  // The bar now starts on Options, the menu left last, so two steps left go 3, 2, 1 to File. Its
  // row must still be 3 from the two Downs at the start.
  Ext(kF10);
  Ext(kLeft);
  Ext(kLeft);
  Enter();  // File again
  Esc();
  RunKeys();
  EXPECT_EQ(LitRow(AtLastKey(), 2, 6), 3);  // "  Save"
  // Entry 3 belongs to Edit, menu 2: its row was kept although the menu was left with an arrow
  // instead of Esc.
  EXPECT_EQ(ed.MenuSel[3], 2);
  EXPECT_EQ(ed.MenuSel[1], 1);
}

TEST_F(MenuTest, OptionsTogglesShowTheirStateAndRepaintWithoutHighlight) {
  // The name must be in the instruction list for "mov" to be painted as an instruction.
  InsertName(ed.InstrList, "mov");
  SetDocument("start\r\n mov ax\r\n");
  ASSERT_EQ(Fg(2, 14), 2);  // green while Adjust is on
  Open(3);
  Times(3, kDown);
  Enter();  // Adjust
  RunKeys();
  EXPECT_FALSE(ed.AdjustOn);
  EXPECT_EQ(Fg(2, 14), 15);
  EXPECT_EQ(RowTrim(14), " mov ax");

  keys.seen.clear();
  // F10 and Enter are queued by hand instead of Open(3): the bar is already on Options, and two
  // more steps right would end on Help.
  Ext(kF10);
  Enter();  // Options, on its fourth row
  Ext(kDown);
  Enter();  // EdType
  RunKeys();
  // The screen as Down was read, after F10 and Enter: Adjust, the fourth item, is lit on row 6
  // with its new state, and EdType still says Norm because its Enter comes later.
  const ScreenCells& s = keys.seen.at(2);
  EXPECT_EQ(TextOf(s, 17, 6, 15), "  Adjust Off   ");
  EXPECT_TRUE(Lit(s, 17, 6, 15));
  EXPECT_EQ(TextOf(s, 17, 7, 15), "  EdType Norm  ");
  EXPECT_TRUE(ed.TasmType);

  keys.seen.clear();
  Ext(kF10);
  Enter();
  Esc();
  RunKeys();
  EXPECT_EQ(TextOf(AtLastKey(), 17, 7, 15), "  EdType Tasm  ");
}

TEST_F(MenuTest, ChangeDirOpensTheFileMenuAgainOnItsRow) {
  std::filesystem::create_directory(dir + "src");
  ed.WorkDir = "src/";
  // WorkDir is relative here, so the picker can enter "src/" from this directory; TearDown goes
  // back to the old one.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Open(1);
  Times(3, kDown);
  Enter();  // the directory picker
  Esc();    // leaves it
  Esc();    // closes the File menu
  RunKeys();
  const ScreenCells& s = AtLastKey();
  EXPECT_EQ(CellOf(s, 2, 2).ch, 201);
  EXPECT_EQ(LitRow(s, 2, 6), 4);
  // Column 5 of row 3 is the picker's top left corner; in the File box the same cell lies inside
  // the first item.
  EXPECT_NE(CellOf(s, 5, 3).ch, 201);  // the picker was repainted away
  // The picker rewrites WorkDir as an absolute path with a slash at the end. The expected path is
  // made canonical, since the current directory is reported without symbolic links.
  EXPECT_EQ(ed.WorkDir, std::filesystem::canonical(dir + "src").string() + "/");
  EXPECT_EQ(DiffScreens(Con().cells(), keys.seen.at(0)), "");
}

TEST_F(MenuTest, AboutWindowAndItsKeyStaysThere) {
  Type("ab");
  Open(5);
  Ext(kDown);
  Enter();
  Ext(kLeft);  // closes the window; the edit line's cursor must not move
  RunKeys();
  const ScreenCells& s = AtLastKey();
  EXPECT_EQ(CellOf(s, 20, 10).ch, 201);
  EXPECT_EQ(CellOf(s, 60, 10).ch, 187);
  EXPECT_EQ(CellOf(s, 20, 17).ch, 200);
  EXPECT_EQ(CellOf(s, 60, 17).ch, 188);
  EXPECT_EQ(TextOf(s, 38, 10, 7), " About ");
  EXPECT_EQ(TextOf(s, 21, 11, 39), std::string(39, ' '));
  EXPECT_EQ(TextOf(s, 21, 12, 25), "           Codequill 2.0b");
  EXPECT_EQ(TextOf(s, 21, 13, 34), "      assembler source code editor");
  EXPECT_TRUE(Plain(s, 21, 12, 39));
  EXPECT_EQ(TextOf(s, 37, 16, 6), "  OK  ");
  // The button's 6 cells and the plain stretches of 16 and 17 beside it make up the inner width of
  // 39.
  EXPECT_TRUE(Lit(s, 37, 16, 6));
  EXPECT_TRUE(Plain(s, 21, 16, 16));
  EXPECT_TRUE(Plain(s, 43, 16, 17));
  // Two typed characters leave the cursor on column 3; had Left reached the edit line, it would be
  // on 2.
  EXPECT_EQ(ed.CursorCol, 3);
  EXPECT_EQ(EditText(), "ab");
  EXPECT_EQ(Row(10), std::string(80, ' '));
}

TEST_F(MenuTest, DrawWindowTitles) {
  // Each title with the screen column and text expected. The window spans columns 5 to 20, so the
  // room is 20 - 5 - 3 = 12. "/a/b/" has length 5: 7 - 2 = 5 is odd, plus 2 gives window column 7,
  // screen column 11. At 13 characters the title becomes ".." and its last 10, from window column
  // 3, screen column 7.
  const std::pair<std::string, std::pair<int, std::string>> cases[] = {
      {"/a/b/", {11, "/a/b/"}},
      {"/home/user1/", {7, "/home/user1/"}},  // exactly the room of 12
      {"/home/users1/", {7, "..me/users1/"}},
      {"/a/very/deep/work/directory/", {7, "..directory/"}},
  };
  for (const auto& [title, want] : cases) {
    // Clears the previous title and window, so that each case is judged on its own drawing.
    Con().Reset();
    DrawWindow(5, 3, 20, 24, 7, 0, title);
    const ScreenCells& s = Con().cells();
    EXPECT_EQ(TextOf(s, want.first, 3, static_cast<int>(want.second.size())), want.second) << title;
    EXPECT_EQ(CellOf(s, want.first - 1, 3).ch, 205) << title;
    EXPECT_EQ(CellOf(s, want.first + static_cast<int>(want.second.size()), 3).ch, 205) << title;
    // The inner window ends on the bottom frame row.
    EXPECT_EQ(Con().winLeft(), 6);
    EXPECT_EQ(Con().winRight(), 19);
    EXPECT_EQ(Con().winTop(), 4);
    EXPECT_EQ(Con().winBottom(), 24);
  }
}

// One menu item chosen in a fresh editor, and what it did.
struct ItemCase {
  // Also becomes the test's name in gtest, so it must be unique and made of letters and digits.
  std::string name;
  int menu, row;
  std::function<void(EditorTest&)> before;
  // Called without a test for null, so each case must set it; before may be null and is then
  // skipped.
  std::function<void(EditorTest&)> check;
  std::string answer = "";  // keys for the operation itself
};

// gtest prints a case by its name instead of its bytes.
void PrintTo(const ItemCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuItemTest : public MenuTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(MenuItemTest, RunsItsOperation) {
  const ItemCase& tc = GetParam();
  // Runs after SetUp but before the keys are played, so the operation finds the prepared file and
  // state.
  if (tc.before) tc.before(*this);
  Open(tc.menu);
  Times(tc.row - 1, kDown);
  Enter();
  Type(tc.answer);
  RunKeys();
  EXPECT_EQ(ed.MenuSel[1], tc.menu);
  EXPECT_EQ(ed.MenuSel[tc.menu + 1], tc.row);
  tc.check(*this);
}

// Lets the free functions and the checks reach the key script without the fixture. The cast relies
// on the fixture having installed a ScriptedBackend.
ScriptedBackend& Keys() {
  return *static_cast<ScriptedBackend*>(Con().backend());
}
// Row 1 as the operation's own key was read.
std::string AskedRow() {
  std::string t;
  // The last entry is the screen as the answer was read, so this suits the cases whose answer is a
  // single key. Indexes 0 to 39 are the left half of row 1.
  for (int c = 0; c < 40; ++c) t.push_back(static_cast<char>(Keys().seen.back()[c].ch));
  return t;
}

// Checks the prompt three ways, as the mode, in the edit buffer and on row 25, since a menu
// closing late could leave the first two right and the row painted over.
void ExpectPrompt(uint8_t mode, const std::string& text) {
  EXPECT_EQ(ed.PromptMode, mode);
  EXPECT_EQ(ed.EditBuf.Text(), text);
  EXPECT_EQ(Con().RowText(25).substr(0, text.size()), text);  // repainted after the menu
}

INSTANTIATE_TEST_SUITE_P(
    Items, MenuItemTest,
    ::testing::Values(
        ItemCase{"New", 1, 1,
                 [](EditorTest&) {
                   WriteFileBytes(ed.WorkFilePath, "old\r\nlines");
                   // Padded with blanks to 12 characters, the fixed length in which FileName is
                   // held.
                   ed.FileName = "old.asm     ";
                 },
                 [](EditorTest&) {
                   EXPECT_EQ(AskedRow().substr(0, 26), "Are you sure? Clear text? ");
                   EXPECT_EQ(ed.FileName, "NONAME##.ASM");
                   EXPECT_EQ(ReadFileBytes(ed.WorkFilePath), "");
                   EXPECT_EQ(Con().RowText(1).substr(0, 14), std::string(14, ' '));
                 },
                 "y"},
        ItemCase{"ExitDeclined", 1, 6, nullptr,
                 [](EditorTest&) {
                   EXPECT_EQ(AskedRow().substr(0, 20), "Are you sure? Exit? ");
                   EXPECT_EQ(ReadFileBytes(ed.WorkFilePath), "");      // still there
                   EXPECT_EQ(Con().RowText(2), std::string(80, '~'));  // the menu closed
                 },
                 "n"},
        ItemCase{"Help", 5, 1, nullptr,
                 [](EditorTest&) {
                   EXPECT_EQ(AskedRow().substr(0, 19), "Help file not found");
                   EXPECT_EQ(Keys().beeps.size(), 1u);
                   EXPECT_EQ(Con().RowText(2), std::string(80, '~'));
                 },
                 "x"},  // dismisses "Help file not found"
        ItemCase{"ConverText", 3, 2,
                 [](EditorTest&) {
                   InsertName(ed.InstrList, "mov");  // only listed names are upper-cased
                   WriteFileBytes(ed.WorkFilePath, "x mov ax");
                 },
                 [](EditorTest&) {
                   EXPECT_NE(ReadFileBytes(ed.WorkFilePath).find("MOV"), std::string::npos);
                 }},
        ItemCase{"Save", 1, 3, nullptr,
                 [](EditorTest&) { ExpectPrompt(3, "SAVE (NONAME##.ASM):"); }},
        ItemCase{"EditLine", 2, 1, [](EditorTest&) { WriteFileBytes(ed.WorkFilePath, "hello"); },
                 [](EditorTest&) {
                   EXPECT_EQ(ed.EditBuf.Text(), "hello");
                   EXPECT_TRUE(ed.ReplaceMode);
                 }},
        ItemCase{"DeleteLine", 2, 2,
                 [](EditorTest&) {
                   WriteFileBytes(ed.WorkFilePath, "one\r\ntwo");
                   // The file is written directly, so the line count has to be set to match its
                   // two lines.
                   ed.LineCount = 2;
                 },
                 [](EditorTest&) {
                   EXPECT_EQ(ed.LineCount, 1);
                   EXPECT_EQ(Con().RowText(13).substr(0, 3), "two");
                 }},
        ItemCase{"DeletePrompt", 2, 3,
                 [](EditorTest&) {
                   // Fills positions 1 to 3 with "bcd", since the buffer counts from 1, and the
                   // cursor then goes just past them.
                   for (int i = 1; i <= 3; ++i) ed.EditBuf[i] = static_cast<uint8_t>('a' + i);
                   ed.CursorCol = 4;
                 },
                 [](EditorTest&) { EXPECT_EQ(ed.EditBuf.Text(), ""); }},
        ItemCase{"ChngIOmode", 2, 4, nullptr,
                 [](EditorTest&) {
                   EXPECT_TRUE(ed.ReplaceMode);
                   EXPECT_EQ(Con().RowText(1)[59], 'O');
                 }},
        ItemCase{"ChngColums", 3, 1, nullptr,
                 [](EditorTest&) { ExpectPrompt(1, "Label,instr.,operand (10,8,22):"); }},
        ItemCase{"Search", 3, 3, nullptr, [](EditorTest&) { ExpectPrompt(7, "SEARCH ():"); }},
        ItemCase{"ASM", 4, 1, nullptr, [](EditorTest&) { ExpectPrompt(5, "ASM:"); }},
        ItemCase{"LINK", 4, 2, nullptr, [](EditorTest&) { ExpectPrompt(6, "LINK:"); }},
        ItemCase{"Exec", 4, 3, nullptr,
                 [](EditorTest&) { ExpectPrompt(8, "Exec (NONAME##.ASM):"); }},
        ItemCase{"DEBUG", 4, 4, nullptr, [](EditorTest&) { ExpectPrompt(9, "DEBUG:"); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quill::testing
