
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

using MainLoopTest = EditorTest;

TEST_F(MainLoopTest, RefusedAndIgnoredKeys) {
  struct Case {
    KeyEvent key;
    size_t beeps;
  };
  const Case cases[] = {
      {{false, 27}, 1},                                      // Esc on the edit line
      {{false, 1}, 1},                                       // other control codes
      {{false, 31}, 1},       {{false, 0, false, true}, 1},  // a character with no CP437 byte
      {{true, 60}, 0},         // an extended key without an entry: silent
      {{false, 13, true}, 0},  // Ctrl+Enter, Ctrl+Backspace, Ctrl+Tab: nothing
      {{false, 8, true}, 0},  {{false, 9, true}, 0},        {{false, 'a', true}, 0},
  };
  for (const auto& tc : cases) {
    keys.beeps.clear();
    keys.Push(tc.key);
    RunKeys();
    EXPECT_EQ(keys.beeps.size(), tc.beeps) << int(tc.key.code);
    EXPECT_EQ(EditText(), "") << int(tc.key.code);
    EXPECT_EQ(ed.LineCount, 1);
  }
}

TEST_F(MainLoopTest, AltWTogglesTheModeLetterAtOnce) {
  Ext(17);
  RunKeys();
  EXPECT_TRUE(ed.ReplaceMode);
  EXPECT_EQ(Row(1)[59], 'O');
  Ext(17);
  RunKeys();
  EXPECT_EQ(Row(1)[59], 'I');
}

TEST_F(MainLoopTest, TheEditLineIsRepaintedBeforeEachKey) {
  Type("mov");
  Ext(75);
  Type("x");
  RunKeys();
  ASSERT_EQ(keys.seen.size(), 5u);
  const ScreenCells& s = keys.seen[4];  // as the last key was read
  EXPECT_EQ(s[24 * 80 + 0].ch, 'm');
  EXPECT_EQ(s[24 * 80 + 2].ch, 'v');
  EXPECT_EQ(s[24 * 80 + 2].attr >> 4, 4);  // the cursor cell under the 'v'
  EXPECT_EQ(s[24 * 80 + 3].attr >> 4, 2);
  EXPECT_EQ(s[63].ch, '1');
  EXPECT_EQ(s[65].ch, '3');  // position 1:3
}

TEST_F(MainLoopTest, AnExtendedKeyWithCtrlIsJudgedByTheCtrlStateOfItsScanCode) {
  SetNumberedDocument(30);
  keys.Push({false, 0, true});    // the 0 of a Ctrl+extended key: the Ctrl table ignores it
  keys.Push({false, 80, false});  // its scan code, read with Ctrl released: plain 'P'
  RunKeys();
  EXPECT_EQ(EditText(), "P");
  keys.PushExt(145, true);  // Ctrl+Down: nothing in any table
  RunKeys();
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(EditText(), "P");
}

}  // namespace
}  // namespace quill::testing
