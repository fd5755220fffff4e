// The shipped tool wrappers with the real tools: nasm, ld, gdb and DOSBox.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

// Runs cmd in dir (by sh); its standard output and error, then "rc=N".
std::string Sh(const std::string& dir, const std::string& cmd) {
  return RunCapture("cd " + ShellQuote(dir) + " && { " + cmd + "; } 2>&1; echo rc=$?");
}

class WrappersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws = MakeTempDir();
    fs::copy(fs::path(QUILL_SOURCE_DIR) / "data", ws, fs::copy_options::recursive);
  }
  void TearDown() override { RemoveTree(ws); }
  std::string ws;
};

TEST_F(WrappersTest, ProgramsCarrySourceLinesAndTheDebuggerSkipsStartupFiles) {
  ASSERT_NE(Sh(ws, "tools/quill-asm src/hello.asm src/hello.obj && tools/quill-link src/hello.obj")
                .find("rc=0"),
            std::string::npos);
  // A start-up file that would end gdb before it did anything.
  fs::create_directories(ws + "home");
  WriteFileBytes(ws + "home/.gdbinit", "echo STARTUP-FILE-RAN\\n\nquit 3\n");
  WriteFileBytes(ws + "src/.gdbinit", "echo STARTUP-FILE-RAN\\n\nquit 3\n");
  const std::string out = Sh(ws + "src", "HOME=" + ShellQuote(ws + "home") +
                                             " ../tools/quill-debug -batch -ex 'info line _start'"
                                             " hello");
  EXPECT_EQ(out.find("STARTUP-FILE-RAN"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 10 of \"src/hello.asm\""), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

class DosWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    ws = root + "my ws/";
    fs::create_directories(ws + "home");
    fs::copy(fs::path(QUILL_SOURCE_DIR) / "data/dos", ws, fs::copy_options::recursive);
  }
  void TearDown() override { RemoveTree(root); }
  // DOSBox without a display or sound, its settings file kept in the test.
  std::string Headless() const {
    return "HOME=" + ShellQuote(ws + "home") + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  }
  std::string root, ws;
};

TEST_F(DosWorkspaceTest, HelloIsAComProgramThatRunsInDosBox) {
  // The names as the editor composes them, through a workspace path with a blank.
  const std::string out = Sh(ws, "tools/dos-asm \"$PWD/src/hello.asm\" src/hello.obj");
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
  const std::string com = ReadFileBytes(ws + "src/hello.com");
  // mov dx,msg / mov ah,9 / int 21h / mov ax,4C00h / int 21h, then the text.
  EXPECT_EQ(com, std::string("\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x00\x4C\xCD\x21", 12) +
                     "Hello from DOS!\r\n$");
  ASSERT_TRUE(fs::exists(ws + "src/hello.exe"));

  EXPECT_NE(Sh(ws, "tools/dos-link src/hello.obj").find("Nothing to link for a .COM program"),
            std::string::npos);
  EXPECT_NE(Sh(ws, "DOSBOX_DEBUG=no-such-debugger tools/dos-debug src/hello")
                .find("Get it with: apt-get install dosbox-debug"),
            std::string::npos);

  const std::string probe = Sh(ws, Headless() + "timeout 30 dosbox -c exit");
  if (probe.find("rc=0") == std::string::npos)
    GTEST_SKIP() << "DOSBox cannot start here (apt-get install dosbox): " << probe;
  // The launcher that Exec starts, with the output kept inside DOSBox.
  const std::string ran = Sh(ws, Headless() + "timeout 60 src/hello.exe '>' OUT.TXT");
  EXPECT_NE(ran.find("rc=0"), std::string::npos) << ran;
  EXPECT_EQ(ReadFileBytes(ws + "src/OUT.TXT"), "Hello from DOS!\r\n");
}

}  // namespace
}  // namespace quill::testing
