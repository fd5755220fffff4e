// The DOS workspace in the real binary: hello.asm assembled into a .COM with
// nasm, "linked", and run by Exec in DOSBox (headless), which returns to the
// editor when the program ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

TEST(DosWorkspaceE2E, HelloIsAssembledAndRunInDosBox) {
  const std::string ws = MakeTempDir();
  fs::copy(fs::path(QUILL_SOURCE_DIR) / "data/dos", ws, fs::copy_options::recursive);
  fs::create_directories(ws + "home");
  const std::string env =
      "env HOME=" + ShellQuote(ws + "home") + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  const std::string probe = RunCapture(env + "timeout 30 dosbox -c exit >/dev/null 2>&1; echo $?");
  if (probe != "0\n") {
    RemoveTree(ws);
    GTEST_SKIP() << "DOSBox cannot start here (apt-get install dosbox)";
  }
  TmuxSession t(ws, env + QUILL_BINARY);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  t.Keys({"M-l"});
  t.Text("hello");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForText("hello.asm")) << t.Capture();

  auto run = [&](const std::string& key, const std::string& typed, const std::string& expect) {
    t.Keys({key});
    if (!typed.empty()) t.Text(typed);
    t.Keys({"Enter"});
    EXPECT_TRUE(t.WaitForText("Press any key...", std::chrono::seconds(60))) << t.Capture();
    EXPECT_NE(t.Capture().find(expect), std::string::npos) << t.Capture();
    t.Keys({"Space"});
    EXPECT_TRUE(t.WaitFor([](const std::string& s) {
      return s.find("hello.asm") != std::string::npos &&
             s.find("Press any key...") == std::string::npos &&
             s.find("Exec successful.") == std::string::npos;
    })) << t.Capture();
    EXPECT_EQ(t.Lines().front().find("Exit code"), std::string::npos) << t.Capture();
  };
  run("M-t", "", "src/hello.com: 30 bytes");
  run("M-i", "", "Nothing to link for a .COM program");
  // The program's output kept in a file inside DOSBox.
  run("M-e", "> OUT.TXT", "src/hello.exe> OUT.TXT");
  EXPECT_EQ(ReadFileBytes(ws + "src/OUT.TXT"), "Hello from DOS!\r\n");

  t.Keys({"M-x", "y"});
  EXPECT_EQ(t.WaitExit(), 0) << t.Capture();
  RemoveTree(ws);
}

}  // namespace
}  // namespace quill::testing
