#include "commands/prompt.h"

#include "core/edit_line.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

using PromptTest = EditorTest;

struct PromptCase {
  uint8_t scan;
  std::string text;
  int mode, minCol;
};

TEST_F(PromptTest, PromptTextsModesAndMinCol) {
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
