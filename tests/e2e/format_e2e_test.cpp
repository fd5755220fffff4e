// A Linux nasm program through the real binary: loaded, formatted with
// Alt+U, assembled, linked and run, then saved in the form it came.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

// Directives at column 1, a string holding a ';', a backquoted escape, a
// label longer than its field: each of them broke the program once.
const char* const kProgram =
    "; prog.asm: writes a line with a semicolon in it, then exits 0\n"
    "%define SYS_WRITE 1\n"
    "%define SYS_EXIT 60\n"
    "section .data\n"
    "msg: db 'semi; colon', `!\\n`\n"
    "len equ $ - msg\n"
    "section .text\n"
    "global _start\n"
    "_start: mov eax, SYS_WRITE ; write(1, msg, len)\n"
    "\tmov edi, 1\n"
    "\tmov rsi, msg\n"
    "\tmov edx, len\n"
    "\tsyscall\n"
    "verylonglabelname: mov eax, SYS_EXIT\n"
    "\txor edi, edi\n"
    "\tsyscall\n";

class FormatE2E : public ::testing::Test {
 protected:
  void SetUp() override { ws = MakeSampleWorkspace(); }
  void TearDown() override { RemoveTree(ws); }

  // A tool's hot key and Enter, then the key for "Press any key...".
  static std::string Run(TmuxSession& t, const std::string& hotKey) {
    t.Keys({hotKey, "Enter"});
    if (!t.WaitForText("Press any key...")) return "no end of run:\n" + t.Capture();
    std::string shown = t.Capture();
    t.Keys({"Space"});
    if (!t.WaitFor([](const std::string& s) {
          return s.find("prog.asm") != std::string::npos &&
                 s.find("Press any key...") == std::string::npos;
        }))
      return "no editor screen:\n" + t.Capture();
    return shown;
  }

  std::string ws;
};

TEST_F(FormatE2E, AFormattedNasmProgramStillAssemblesRunsAndSavesAsItCame) {
  WriteFileBytes(ws + "src/prog.asm", kProgram);
  TmuxSession t(ws, QUILL_BINARY);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  t.Keys({"M-l"});
  t.Text("prog");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForText("prog.asm")) << t.Capture();

  t.Keys({"M-u"});
  ASSERT_TRUE(t.WaitForText("XOR     edi, edi")) << t.Capture();
  ASSERT_TRUE(t.WaitFor([](const std::string& s) { return s.find("16:1") != std::string::npos; }))
      << t.Capture();

  std::string shown = Run(t, "M-t");
  ASSERT_TRUE(fs::exists(ws + "src/prog.obj")) << shown;
  shown = Run(t, "M-i");
  ASSERT_TRUE(fs::exists(ws + "src/prog.exe")) << shown;
  shown = Run(t, "M-e");
  const size_t said = shown.find("semi; colon!"), press = shown.find("Press any key...");
  ASSERT_NE(said, std::string::npos) << shown;
  EXPECT_LT(said, press) << shown;

  // Saved over itself: LF line ends, a final LF, no Ctrl-Z, so only the
  // lines the formatter changed differ.
  t.Keys({"M-s", "Enter"});
  ASSERT_TRUE(t.WaitForText("Overwrite?")) << t.Capture();
  t.Keys({"y"});
  ASSERT_TRUE(t.WaitFor([](const std::string& s) {
    return s.find("Overwrite?") == std::string::npos && s.find("prog.asm") != std::string::npos;
  })) << t.Capture();
  const std::string saved = ReadFileBytes(ws + "src/prog.asm");
  EXPECT_EQ(saved.find('\r'), std::string::npos);
  EXPECT_EQ(saved.find('\x1a'), std::string::npos);
  EXPECT_EQ(saved.back(), '\n');
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 16);
  for (const char* line : {
           "; prog.asm: writes a line with a semicolon in it, then exits 0\n",
           "%define   SYS_WRITE 1\n",
           "section   .data\n",
           "msg:      DB      'semi; colon', `!\\n`\n",
           "section   .text\n",
           "global    _start\n",
           "_start:   MOV     eax, SYS_WRITE        ; write(1, msg, len)\n",
           "          SYSCALL\n",
           "verylonglabelname: MOV eax, SYS_EXIT\n",
       })
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;

  t.Keys({"M-x", "y"});
  EXPECT_EQ(t.WaitExit(), 0) << t.Capture();

  // The program the editor built, run on its own: its output and status 0.
  const int status =
      std::system((ShellQuote(ws + "src/prog.exe") + " > " + ShellQuote(ws + "out.txt")).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(ws + "out.txt"), "semi; colon!\n");
}

}  // namespace
}  // namespace quill::testing
