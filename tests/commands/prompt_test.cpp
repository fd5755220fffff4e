/*
 * Opens the editor's prompts by their hot keys and checks the prompt text, the mode number and the
 * columns the user may edit. The keys are queued first and take effect in RunKeys(), after which
 * the tests read the edit line and the global ed. Beyond opening, they cover the number check of
 * the go-to-line prompt, the extraction of the typed answer, and how editing keys act inside a
 * prompt.
 */
#include "commands/prompt.h"

#include "core/edit_line.h"
#include "core/prompt_line.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

using PromptTest = EditorTest;

// minCol is the first column the user can edit, counted from 1.
struct PromptCase {
  uint8_t scan;
  std::string text;
  int mode, minCol;
};

TEST_F(PromptTest, PromptTextsModesAndMinCol) {
  // The assembler arguments are put in as editable text, so MinCol stays 5, right after "ASM:",
  // while the cursor goes behind them to column 9. The search text is part of the prompt itself
  // and moves MinCol to 14.
  ed.AsmArgs = "-l x";
  ed.SearchText = "abc";
  const PromptCase cases[] = {
      {46, "Label,instr.,operand (10,8,22):", 1, 32},
      {38, "LOAD (NONAME##.ASM):", 2, 21},
      {31, "SAVE (NONAME##.ASM):", 3, 21},
      {30, "Change dir to (full path):", 4, 27},
      {20, "ASM:-l x", 5, 5},
      {23, "LINK:", 6, 6},
      {19, "SEARCH (abc):", 7, 14},
      {18, "Exec (NONAME##.ASM):", 8, 21},
      {32, "DEBUG:", 9, 7},
      {34, "Go to line:", 10, 12},
  };
  for (const auto& tc : cases) {
    Type("zz");  // replaced by the prompt
    Ext(tc.scan);
    RunKeys();
    EXPECT_EQ(EditText(), tc.text) << int(tc.scan);
    EXPECT_EQ(ed.PromptMode, tc.mode) << int(tc.scan);
    EXPECT_EQ(ed.MinCol, tc.minCol) << int(tc.scan);
    EXPECT_EQ(ed.CursorCol, tc.text.size() + 1) << int(tc.scan);
  }
}

TEST_F(PromptTest, GoToLine) {
  struct Case {
    std::string typed;
    int line;       // CurLine afterwards
    bool badInput;  // "Bad input", and the prompt stays
  };
  const Case cases[] = {
      {"12", 12, false},
      {" 7 ", 7, false},
      {"0", 1, false},
      {"31", 30, false},
      {"99999999999999999999", 30, false},
      {"", 4, false},
      {"abc", 4, true},
      {"-3", 4, true},
      {"1 2", 4, true},
      {"+5", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    SetNumberedDocument(30);
    ed.CurLine = 4;
    keys.beeps.clear();
    keys.seen.clear();
    Ext(34);
    Type(c.typed + "\r");
    if (c.badInput) Type(" ");  // the key that ends the error
    RunKeys();
    EXPECT_EQ(ed.CurLine, c.line);
    if (c.badInput) {
      bool shown = false;
      // Any recorded screen may hold the message, so all are searched for its 9 characters in the
      // top row.
      for (const auto& screen : keys.seen) {
        std::string row1;
        for (int col = 0; col < 9; ++col) row1 += static_cast<char>(screen[col].ch);
        shown = shown || row1 == "Bad input";
      }
      EXPECT_TRUE(shown);
      EXPECT_EQ(EditText(), "Go to line:" + c.typed);
      EXPECT_EQ(ed.PromptMode, 10);
    } else {
      EXPECT_EQ(ed.PromptMode, 0);
      EXPECT_EQ(EditText(), "");
      EXPECT_TRUE(keys.beeps.empty());
    }
  }
  // The text area is painted around the new line: it is on the bar row.
  SetNumberedDocument(30);
  Ext(34);
  Type("20\r");
  RunKeys();
  EXPECT_EQ(RowTrim(13), "line 20");
}

TEST_F(PromptTest, PromptArgumentIsWhatFollowsTheFirstColon) {
  Ext(38);
  Type("a:b");
  RunKeys();
  EXPECT_EQ(PromptArgument(), "a:b");
  Ext(16);  // Alt+Q leaves the prompt
  RunKeys();
  EXPECT_EQ(ed.PromptMode, 0);
  EXPECT_EQ(PromptArgument(), "");
}

// After Left the cursor stands on "b", so "X" goes in before it. Backspace in column 21, the first
// after the prompt, deletes nothing and leaves the prompt text whole.
TEST_F(PromptTest, PromptTypingAlwaysInsertsAndTabDoesNothing) {
  Ext(38);
  Type("ab");
  Ext(75);  // Left
  Type("X\t");
  Ext(71);  // Home: the first column after the prompt
  Type("\b");
  RunKeys();
  EXPECT_EQ(EditText(), "LOAD (NONAME##.ASM):aXb");
  EXPECT_EQ(ed.CursorCol, 21);
}

TEST_F(PromptTest, AFullPromptLeavesTheCursorInColumnEighty) {
  // With the 4 characters of "ASM:" this fills all 80 columns. The cursor stays on the last one
  // instead of going to 81, and the extra "b" is dropped with one beep.
  ed.AsmArgs = std::string(76, 'a');
  Ext(20);
  Type("b");
  RunKeys();
  EXPECT_EQ(ed.CursorCol, 80);
  EXPECT_EQ(EditText(), "ASM:" + std::string(76, 'a'));
  EXPECT_EQ(keys.beeps.size(), 1u);
}

TEST_F(PromptTest, CtrlKeysWorkDuringAPrompt) {
  Ext(30);
  Type("/tmp");
  Ctrl(13);  // Ctrl+Enter does nothing
  RunKeys();
  EXPECT_EQ(ed.PromptMode, 4);
  EXPECT_EQ(EditText(), "Change dir to (full path):/tmp");
}

}  // namespace
}  // namespace quill::testing
