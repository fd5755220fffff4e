/*
 * Drives the editing of the 80-column edit line: typing, tabs, deletion and cursor moves. Apart
 * from the InCommentOrString checks, which pass their text in, the tests fill the shared ed state,
 * call the editing functions directly instead of queuing keys, then compare text, cursor, flags
 * and recorded beeps. That state carries over from step to step within a test, so the order of
 * calls matters, above all for RoomFlag, which decides whether a further character is accepted.
 */
#include "core/edit_line.h"

#include "core/cursor.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

const ScriptedBackend::BeepRec kRefused{330, 50};

class EditLineTest : public EditorTest {
 protected:
  // Columns count from 1, and text past column 80 is dropped. RoomFlag, MinCol and PromptMode stay
  // as they were, so a test that depends on them sets them itself.
  void SetLine(const std::string& text, int cursor) {
    ed.EditBuf.Clear();
    for (size_t i = 0; i < text.size() && i < 80; ++i)
      ed.EditBuf[static_cast<int>(i) + 1] = static_cast<uint8_t>(text[i]);
    ed.CursorCol = static_cast<uint8_t>(cursor);
  }
  // Counts up over the whole test, since SetLine does not empty the list.
  int Beeps() const { return static_cast<int>(keys.beeps.size()); }
};

struct TypeCase {
  bool adjust;
  std::string line;
  int cursor;
  std::string typed;
  std::string expect;
  int expectCursor;
};

TEST_F(EditLineTest, TypingInsertsOrOverwritesByAdjustAndPlace) {
  // In the first case column 5 holds the 'a' of "ax": 'c' replaces it and the cursor goes to 6. In
  // the second, column 12 is the x after the ';', so "yz" pushes it right and the cursor ends at
  // 14.
  const TypeCase cases[] = {
      {true, "mov ax,bx", 5, "c", "mov cx,bx", 6},             // code part: overwrite
      {true, "mov ax,bx ;x", 12, "yz", "mov ax,bx ;yzx", 14},  // comment: insert
      {true, "db 'ab", 6, "Q", "db 'aQb", 7},                  // open string: insert
      {true, "db 'a'bc", 8, "Q", "db 'a'bQ", 9},               // closed string: overwrite
      {true, "mov ax,bx", 4, ";", "mov; ax,bx", 5},            // ';' always inserts
      {true, "mov ax,bx", 1, "'", "'mov ax,bx", 2},            // and so does an apostrophe
      {true, "db 'a;b' x", 10, "Q", "db 'a;b' Q", 11},         // a ';' in a string is text
      {true, "db \"a'b\" x", 10, "Q", "db \"a'b\" Q", 11},     // an apostrophe in "..." too
      {true, "db `a\\`b` x", 7, "Q", "db `a\\Q`b` x", 8},      // a backslash escapes in `...`
      {true, "mov ax,bx", 5, "\"", "mov \"ax,bx", 6},          // every quote inserts
      {true, "mov ax,bx", 5, "`", "mov `ax,bx", 6},
      {false, "mov ax,bx", 5, "c", "mov cax,bx", 6},  // Adjust off: always insert
      {true, "", 1, "abc", "abc", 4},
  };
  for (const auto& tc : cases) {
    ed.AdjustOn = tc.adjust;
    // A flag left clear by an earlier case would make TypeChar beep and store nothing.
    ed.RoomFlag = true;
    SetLine(tc.line, tc.cursor);
    for (char k : tc.typed) TypeChar(static_cast<uint8_t>(k));
    EXPECT_EQ(EditText(), tc.expect) << tc.line << " + " << tc.typed;
    EXPECT_EQ(ed.CursorCol, tc.expectCursor) << tc.line;
  }
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(EditLineTest, InCommentOrString) {
  // With Adjust off even plain code answers true, in line with typing that always inserts.
  ed.AdjustOn = false;
  EXPECT_TRUE(InCommentOrString("mov", 1));
  ed.AdjustOn = true;
  const std::string s = "a 'b' ;c";
  // The answer covers the first col characters: the opening quote in column 3 already counts as
  // inside, the closing one in column 5 as outside. A column past the end gives the state at the
  // end of the text.
  const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {3, true}, {4, true},
                                        {5, false}, {6, false}, {7, true}, {80, true}};
  for (auto [col, expect] : cases) EXPECT_EQ(InCommentOrString(s, col), expect) << col;
  // Quotes hide ';' and each other; `...` takes \ escapes.
  const std::string q = "db \"a;'\" x `\\`;` y ;z";
  // The backtick in column 14 is escaped, so the string runs on over the ';' in column 15 and
  // closes at 16. Only the ';' in column 20 starts a comment.
  const std::pair<int, bool> quoted[] = {{4, true},   {6, true},  {9, false}, {10, false},
                                         {12, true},  {14, true}, {15, true}, {17, false},
                                         {18, false}, {20, true}, {21, true}};
  for (auto [col, expect] : quoted) EXPECT_EQ(InCommentOrString(q, col), expect) << col;
}

TEST_F(EditLineTest, TabStopsWithDefaultColumns) {
  ed.AdjustOn = true;
  SetLine("", 1);
  // Past 41 there are no more stops, and each tab moves a single column.
  const int stops[] = {11, 19, 41, 42, 43};
  for (int stop : stops) {
    TabToStop();
    EXPECT_EQ(ed.CursorCol, stop);
  }
  EXPECT_EQ(ed.EditBuf.Text(), std::string(42, ' '));
  ed.CursorCol = 80;
  TabToStop();
  EXPECT_EQ(ed.CursorCol, 80);
  EXPECT_EQ(keys.beeps, std::vector{kRefused});

  SetLine("          MOV", 12);  // inside the instruction word: jump, word untouched
  TabToStop();
  EXPECT_EQ(ed.CursorCol, 19);
  // Blanks fill columns 14 to 18, right up to the new cursor.
  EXPECT_EQ(EditText(), "          MOV     ");
}

TEST_F(EditLineTest, TabWithAdjustOffOrOnAPrompt) {
  ed.AdjustOn = false;
  SetLine("ab", 2);
  TabToStop();
  EXPECT_EQ(EditText(), "a b");
  EXPECT_EQ(ed.CursorCol, 3);
  ed.AdjustOn = true;
  ed.PromptMode = 2;
  SetLine("LOAD:", 6);
  TabToStop();
  EXPECT_EQ(EditText(), "LOAD:");
  EXPECT_EQ(ed.CursorCol, 6);
}

TEST_F(EditLineTest, AFullLineRefusesInsertsButStillOverwritesCode) {
  ed.AdjustOn = true;
  // 11 + 68 + 1 characters make 80; the Z in the last column would be lost if an insert went
  // through.
  std::string full = "mov ax,bx ;" + std::string(68, 'c') + "Z";
  ASSERT_EQ(full.size(), 80u);
  SetLine(full, 15);  // in the comment
  TypeChar('q');
  EXPECT_EQ(ed.CursorCol, 15);
  EXPECT_FALSE(ed.RoomFlag);
  EXPECT_EQ(ed.EditBuf.All(), full);
  TypeChar('q');  // RoomFlag clear: only a beep
  EXPECT_EQ(Beeps(), 2);
  ed.RoomFlag = true;
  TabToStop();  // in a comment with room: moves without inserting
  EXPECT_EQ(ed.CursorCol, 16);
  EXPECT_FALSE(ed.RoomFlag);
  ed.RoomFlag = true;
  ed.CursorCol = 1;
  // Column 1 is code, so X replaces the 'm' and needs no free column.
  TypeChar('X');
  EXPECT_EQ(ed.EditBuf[1], 'X');
  EXPECT_EQ(ed.CursorCol, 2);
}

TEST_F(EditLineTest, TheEightiethCharacterIsStoredThenTheLineRefuses) {
  ed.AdjustOn = false;
  SetLine(std::string(79, 'a'), 80);
  TypeChar('b');
  EXPECT_EQ(ed.EditBuf[80], 'b');
  EXPECT_EQ(ed.CursorCol, 80);
  EXPECT_FALSE(ed.RoomFlag);
  TypeChar('c');
  EXPECT_EQ(ed.EditBuf[80], 'b');
  // Storing 'b' in the last column beeps as well, not just the refused 'c'.
  EXPECT_EQ(keys.beeps, (std::vector{kRefused, kRefused}));
  BackspaceChar();
  EXPECT_TRUE(ed.RoomFlag);
  EXPECT_EQ(ed.CursorCol, 79);
  // Backspace took the 'a' in column 79, and the 'b' moved down into its place.
  EXPECT_EQ(EditText(), std::string(78, 'a') + "b");
}

TEST_F(EditLineTest, BackspaceAndDeleteRespectMinCol) {
  // The prompt fills columns 1 to 31, so with MinCol at 32 only the "12" can be edited.
  SetLine("Label,instr.,operand (10,8,22):12", 32);
  ed.PromptMode = 1;
  ed.MinCol = 32;
  BackspaceChar();
  EXPECT_EQ(EditText(), "Label,instr.,operand (10,8,22):12");
  DeleteChar();
  EXPECT_EQ(EditText(), "Label,instr.,operand (10,8,22):2");
  ed.CursorCol = 33;
  BackspaceChar();
  EXPECT_EQ(EditText(), "Label,instr.,operand (10,8,22):");
  EXPECT_EQ(Beeps(), 0);
  ClearEditLine();
  EXPECT_EQ(ed.PromptMode, 0);
  EXPECT_EQ(ed.MinCol, 1);
  EXPECT_EQ(ed.CursorCol, 1);
  EXPECT_EQ(EditText(), "");
}

TEST_F(EditLineTest, CursorMovements) {
  SetLine("abc", 1);
  CursorEnd();
  EXPECT_EQ(ed.CursorCol, 4);
  CursorRight();
  EXPECT_EQ(ed.CursorCol, 4);
  SetLine("", 1);
  CursorRight();
  EXPECT_EQ(ed.CursorCol, 1);
  CursorEnd();
  EXPECT_EQ(ed.CursorCol, 1);
  SetLine("a  \t\t", 1);  // blanks count as text, tabs do not
  CursorEnd();
  EXPECT_EQ(ed.CursorCol, 4);
  SetLine(std::string(80, 'x'), 1);
  CursorEnd();
  EXPECT_EQ(ed.CursorCol, 80);
  ed.MinCol = 5;
  ed.CursorCol = 6;
  CursorLeft();
  CursorLeft();
  EXPECT_EQ(ed.CursorCol, 5);
  ed.CursorCol = 20;
  CursorHome();
  EXPECT_EQ(ed.CursorCol, 5);
}

TEST_F(EditLineTest, RoomFlagComesBackOnlyWhereTheRulesSay) {
  ed.AdjustOn = true;
  SetLine(";comment", 3);
  ed.RoomFlag = false;
  CursorLeft();  // still in the comment
  EXPECT_FALSE(ed.RoomFlag);
  CursorHome();  // a ';' at MinCol keeps it clear
  EXPECT_FALSE(ed.RoomFlag);
  // RoomFlag is still clear here, so it is the move within code that sets it.
  SetLine("mov", 3);
  CursorLeft();
  EXPECT_TRUE(ed.RoomFlag);
}

}  // namespace
}  // namespace quill::testing
