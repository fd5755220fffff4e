// The real binary in a real terminal: the first screen with its colours,
// typing, committing, and the terminal given back on SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

class EditorE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ws = MakeSampleWorkspace(); }
  void TearDown() override { RemoveTree(ws); }
  std::string ws;
};

// Row r (1-based) of a capture.
std::string RowOf(const std::string& screen, int r) {
  size_t start = 0;
  for (int i = 1; i < r; ++i) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

TEST_F(EditorE2eTest, FirstScreenTypingAndCommitWithColours) {
  TmuxSession t(ws, ShellQuote(QUILL_BINARY));
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM"));
  std::string plain = t.Capture();
  EXPECT_EQ(RowOf(plain, 1).substr(44, 21), "NONAME##.ASM   I   1:");
  EXPECT_EQ(RowOf(plain, 2), std::string(80, '~'));
  EXPECT_EQ(RowOf(plain, 24), std::string(80, '~'));
  std::string colours = t.Capture(true);
  // Grey file name, blue mode letter, red position; the bar on row 13 and
  // the edit line green behind its empty rest, red at the cursor.
  EXPECT_NE(RowOf(colours, 1).find("\x1b[37m"), std::string::npos) << RowOf(colours, 1);
  EXPECT_NE(RowOf(colours, 1).find("\x1b[34mI"), std::string::npos) << RowOf(colours, 1);
  EXPECT_NE(RowOf(colours, 1).find("\x1b[31m1:1"), std::string::npos) << RowOf(colours, 1);
  EXPECT_NE(RowOf(colours, 13).find("47m"), std::string::npos) << RowOf(colours, 13);
  EXPECT_NE(RowOf(colours, 25).find("41m"), std::string::npos) << RowOf(colours, 25);
  EXPECT_NE(RowOf(colours, 25).find("42m"), std::string::npos) << RowOf(colours, 25);

  t.Text("start: mov ax, bx ; comment");
  t.Keys({"Enter"});
  t.Text("xyz");
  t.Keys({"Left", "Left", "BSpace"});
  ASSERT_TRUE(t.WaitForText("yz"));
  ASSERT_TRUE(
      t.WaitFor([](const std::string& s) { return RowOf(s, 1).find("2:1") != std::string::npos; }));
  plain = t.Capture();
  EXPECT_EQ(RowOf(plain, 13).substr(0, 49), "start:    MOV     ax, bx                ; comment");
  EXPECT_EQ(RowOf(plain, 25).substr(0, 2), "yz");

  t.Keys({"Up"});
  ASSERT_TRUE(t.WaitFor(
      [](const std::string& s) { return RowOf(s, 14).find("MOV") != std::string::npos; }));
  const std::string row14 = RowOf(t.Capture(true), 14);
  EXPECT_NE(row14.find("32m   MOV"), std::string::npos) << row14;  // green off the bar
}

TEST_F(EditorE2eTest, SigtermGivesTheTerminalBackAndKeepsTheDocument) {
  TmuxSession t(ws, "sh -c " + ShellQuote(ShellQuote(QUILL_BINARY) + "; echo after-exit"));
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM"));
  t.Text("keep me");
  t.Keys({"Enter"});
  ASSERT_TRUE(
      t.WaitFor([](const std::string& s) { return RowOf(s, 1).find("2:1") != std::string::npos; }));
  std::string pids = RunCapture("pgrep -f -x " + ShellQuote(QUILL_BINARY) + " | head -n 50");
  bool sent = false;
  for (size_t p = 0; p < pids.size();) {
    size_t e = pids.find('\n', p);
    int pid = std::stoi(pids.substr(p, e - p));
    std::string cwd;
    std::error_code ec;
    cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec).string() + "/";
    if (cwd == ws) {
      kill(pid, SIGTERM);
      sent = true;
    }
    p = e + 1;
  }
  ASSERT_TRUE(sent);
  ASSERT_TRUE(t.WaitForText("after-exit"));
  // The normal screen is back: no editor rows are left on it.
  EXPECT_EQ(t.Capture().find("~~~~~~~~"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(ws + "newasm.as~"), "\r\nkeep      me\r\n");  // «me» is no listed name
}

}  // namespace
}  // namespace quill::testing
