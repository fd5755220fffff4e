// The real binary in tmux: Ctrl+Z and Ctrl+R with the modified mark, and a
// window smaller than 80x25, where only Alt+X acts.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/document.h"
#include "core/undo.h"
#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

class UndoE2e : public ::testing::Test {
 protected:
  void SetUp() override { ws = MakeSampleWorkspace(); }
  void TearDown() override { RemoveTree(ws); }
  static std::string Row1(const std::string& screen) { return screen.substr(0, screen.find('\n')); }
  static bool MarkIs(TmuxSession& t, char mark) {
    return t.WaitFor([mark](const std::string& s) {
      const std::string r = Row1(s);
      return r.size() > 57 && r[57] == mark && r.find("NONAME##.ASM") != r.npos;
    });
  }
  std::string Work() const { return ReadFileBytes(ws + "newasm.as~"); }
  std::string ws;
};

TEST_F(UndoE2e, CtrlZAndCtrlRWithTheMark) {
  TmuxSession t(ws, ShellQuote(QUILL_BINARY));
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM"));
  EXPECT_TRUE(MarkIs(t, ' '));
  t.Text(";one");
  t.Keys({"Enter"});
  ASSERT_TRUE(MarkIs(t, '*')) << t.Capture();
  EXPECT_TRUE(std::filesystem::exists(ws + "undo$$$.tmp"));
  t.Keys({"C-z"});
  ASSERT_TRUE(MarkIs(t, ' ')) << t.Capture();
  EXPECT_EQ(t.Capture().find(";one"), std::string::npos);
  t.Keys({"C-r"});
  ASSERT_TRUE(t.WaitForText(";one"));
  EXPECT_TRUE(MarkIs(t, '*'));
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitForText("Are you sure? Discard changes and exit?"));
  t.Keys({"y"});
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(ws + "undo$$$.tmp"));
}

TEST_F(UndoE2e, ATooSmallWindowRefusesEveryKeyButAltX) {
  TmuxSession t(ws, ShellQuote(QUILL_BINARY));
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM"));
  t.Text(";kept");
  t.Keys({"Enter"});
  ASSERT_TRUE(MarkIs(t, '*'));
  const std::string before = Work();

  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitForText("at least 80x25")) << t.Capture();
  t.Text("typed");
  t.Keys({"Enter", "C-y", "C-z", "M-n", "y", "M-u"});
  // Each refusal beeps for 50 ms: let all of them pass while still small.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM"));
  EXPECT_EQ(Work(), before);
  EXPECT_EQ(t.Capture().find("typed"), std::string::npos);
  EXPECT_TRUE(MarkIs(t, '*'));

  // Alt+X works as always, its question answered unseen.
  t.Resize(60, 10);
  ASSERT_TRUE(t.WaitForText("at least 80x25"));
  t.Keys({"M-x", "y"});
  EXPECT_EQ(t.WaitExit(), 0);
}

// A real kill leaves WorkFile and the journal; a start that recovers the
// document takes the journal over and can undo what the killed run did.
TEST_F(UndoE2e, AJournalLeftByAKillUndoesTheKilledRunsChanges) {
  const std::string inner =
      "echo $$ > " + ShellQuote(ws + "pid") + "; exec " + ShellQuote(QUILL_BINARY);
  TmuxSession t(ws, "sh -c " + ShellQuote(inner));
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM"));
  t.Text(";one");
  t.Keys({"Enter"});
  t.Text(";two");
  t.Keys({"Enter"});
  // The position is painted once the command has ended, journal and all.
  ASSERT_TRUE(t.WaitFor([](const std::string& s) { return Row1(s).find("3:1") != s.npos; }));
  const pid_t pid = std::stoi(ReadFileBytes(ws + "pid"));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  ASSERT_TRUE(t.WaitFor([&](const std::string&) { return kill(pid, 0) != 0; }));
  ASSERT_TRUE(std::filesystem::exists(ws + "undo$$$.tmp"));

  ScriptedBackend keys;
  ResetEditorState();
  Con().Reset();
  Con().SetBackend(&keys);
  ed.StartDir = ed.WorkDir = ws;
  ed.WorkFilePath = ws + "newasm.as~";
  TextReader wf;
  OpenWorkFile(wf);
  CountLines(wf);
  wf.Close();
  ed.CurLine = ed.LineCount;
  StartUndoJournal(true);
  ASSERT_TRUE(CanUndo());
  Undo();
  EXPECT_EQ(ed.LineCount, 2);
  Undo();
  EXPECT_EQ(ed.LineCount, 1);
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(ReadFileBytes(ed.WorkFilePath).find(";one"), std::string::npos);
  EXPECT_TRUE(keys.beeps.empty());
  EndUndoJournal();
  Con().SetBackend(nullptr);
  ResetEditorState();
}

}  // namespace
}  // namespace quill::testing
