
/*
 * Checks the texts and the screen behaviour of errors, messages, yes/no questions and the help.
 * Keys are queued in the scripted backend before the call that waits for them, and keys.seen then
 * holds the screen as it stood when a key was read, so text that is painted over afterwards can
 * still be checked. The help tests put a help file where they want it found, in StartDir or in a
 * shared place, before they call ShowHelp.
 */
#include "core/messages.h"

#include <unistd.h>

#include "support/editor_fixture.h"
#include "ui/help.h"

namespace quill::testing {
namespace {

using MessagesTest = EditorTest;
using Beeps = std::vector<ScriptedBackend::BeepRec>;

TEST_F(MessagesTest, ErrorTexts) {
  // Codes without a text of their own, 0 and 255 among them, have to fall back to the same
  // wording.
  const std::pair<unsigned, const char*> cases[] = {
      {2, "File not found"},
      {5, "Acces denied"},
      {12, "String not found"},
      {24, "Disk writing error"},
      {23, "Bad input"},
      {0, "Unknown error!"},
      {7, "Unknown error!"},
      {13, "Unknown error!"},
      {255, "Unknown error!"},
      {40, "Config file \"quill.cfg\" missing"},
      {43, "[DEBUG] section in config \"quill.cfg\" missing"},
  };
  for (auto [code, text] : cases) EXPECT_EQ(ErrorMessage(code), text) << code;
}

TEST_F(MessagesTest, ShowErrorBeepsWaitsForAnyKeyAndRepaintsTheStatusLine) {
  // Set beforehand, so that the check for 0 further down proves ShowError cleared it.
  ed.PendingError = 40;
  keys.PushExt(72);  // an extended key dismisses it too
  ShowError(40);
  EXPECT_EQ(keys.beeps, (Beeps{{880, 200}}));
  const ScreenCells& shown = keys.seen.at(0);
  std::string row1;
  for (int c = 0; c < 80; ++c) row1 += static_cast<char>(shown[c].ch);
  EXPECT_EQ(row1.substr(0, 31), "Config file \"quill.cfg\" missing");
  EXPECT_EQ(RowTrim(1).substr(44, 12), "NONAME##.ASM");  // repainted afterwards
  EXPECT_EQ(ed.PendingError, 0);
  EXPECT_FALSE(keys.HasKeys());
}

TEST_F(MessagesTest, OnlyYMeansYes) {
  const std::pair<KeyEvent, bool> cases[] = {
      {{false, 'y'}, true}, {{false, 'Y'}, true}, {{false, 'n'}, false},
      {{false, 13}, false}, {{false, 27}, false}, {{true, 89}, true},  // scan code 89 reads as Y
      {{true, 72}, false},
  };
  for (auto [key, yes] : cases) {
    keys.Push(key);
    EXPECT_EQ(Confirm("Exit"), yes) << int(key.code);
  }
  // One beep for each of the seven questions, whatever the answer was.
  EXPECT_EQ(keys.beeps.size(), 7u);
  EXPECT_EQ(keys.beeps[0], (ScriptedBackend::BeepRec{550, 40}));
  std::string asked;
  for (int c = 0; c < 20; ++c) asked += static_cast<char>(keys.seen.back()[c].ch);
  EXPECT_EQ(asked, "Are you sure? Exit? ");
}

TEST_F(MessagesTest, ShowMessageWritesOverTheStartOfTheRow) {
  ShowMessage("Converting...");
  ShowMessage("Saving...");
  // The row is not cleared first: the nine characters of the second text cover columns 1 to 9, and
  // the last four of the first, "g...", stay.
  EXPECT_EQ(Row(1).substr(0, 14), "Saving...g... ");
}

class HelpTest : public MessagesTest {
 protected:
  std::string HelpPath() const { return ed.StartDir + "quidoc.hlp"; }
};

TEST_F(HelpTest, MissingHelpFile) {
  keys.PushText("x");
  ShowHelp();
  EXPECT_EQ(keys.beeps, (Beeps{{880, 200}}));
  EXPECT_EQ(Row(2), std::string(80, '~'));
}

TEST_F(HelpTest, LongHelpScrollsAndOddBytesShowAsGlyphs) {
  std::string help;
  for (int i = 1; i <= 30; ++i) help += "help " + std::to_string(i) + "\r\n";
  // The NUL is appended as a character, since a string built from a literal ends at the first NUL.
  help += std::string("bell\a nul") + '\0' + "\x82" + std::string(1000, 'w') + "\n";
  help += "no line end";
  WriteFileBytes(HelpPath(), help);
  keys.PushText("x");
  ShowHelp();
  ASSERT_TRUE(keys.beeps.empty());  // a BEL in the text is shown, not rung
  std::string bottom;
  for (int c = 0; c < 80; ++c) bottom += static_cast<char>(keys.seen.at(0)[24 * 80 + c].ch);
  EXPECT_EQ(bottom, std::string(80, ' '));  // the cursor waits on the empty last row
  std::string above;
  for (int c = 0; c < 11; ++c) above += static_cast<char>(keys.seen.at(0)[23 * 80 + c].ch);
  EXPECT_EQ(above, "no line end");
  EXPECT_EQ(Row(2), std::string(80, '~'));  // the editor is back
}

// 59 is both the scan code of F1 and the character code of a semicolon, so only the extended flag
// tells the two keys apart. The third screen seen, taken as q is read, is the help.
TEST_F(HelpTest, F1OpensHelpWhileSemicolonIsTyped) {
  WriteFileBytes(HelpPath(), "the help\r\n");
  Type(";");
  Ext(59);
  Type("q");  // dismisses the help
  RunKeys();
  EXPECT_EQ(EditText(), ";");
  ASSERT_EQ(keys.seen.size(), 3u);
  EXPECT_EQ(keys.seen[2][0].ch, 't');
}

TEST_F(HelpTest, SharedHelpFileWhenTheStartDirHasNone) {
  const std::string shared = MakeTempDir();
  WriteFileBytes(shared + "quidoc.hlp", "shared help\n");
  const std::pair<const char*, std::string> cases[] = {
      {"own file wins", "own help\n"},
      {"none here", ""},
  };
  SetSharedHelpFile(shared + "quidoc.hlp");
  // Clears the shared path even when an ASSERT leaves the test early, so that later tests do not
  // find it.
  struct Unset {
    ~Unset() { SetSharedHelpFile(""); }
  } unset;
  for (const auto& [what, own] : cases) {
    SCOPED_TRACE(what);
    ::unlink(HelpPath().c_str());
    if (!own.empty()) WriteFileBytes(HelpPath(), own);
    keys.seen.clear();
    keys.PushText("x");
    ShowHelp();
    ASSERT_EQ(keys.seen.size(), 1u);
    std::string top;
    for (int c = 0; c < 11; ++c) top += static_cast<char>(keys.seen[0][c].ch);
    // Eleven cells are compared, so the shorter own text needs three blanks after it.
    EXPECT_EQ(top, (own.empty() ? "shared help" : "own help   "));
    EXPECT_TRUE(keys.beeps.empty());
  }
  // A shared file that is gone too: the usual error.
  RemoveTree(shared);
  ::unlink(HelpPath().c_str());
  keys.PushText("x");
  ShowHelp();
  EXPECT_EQ(keys.beeps, (Beeps{{880, 200}}));
}

}  // namespace
}  // namespace quill::testing
