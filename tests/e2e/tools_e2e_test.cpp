// The tool runs of the real binary in a real terminal, with the sample
// workspace and real nasm, ld and the built program.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

class ToolsE2E : public ::testing::Test {
 protected:
  void SetUp() override { ws = MakeSampleWorkspace(); }
  void TearDown() override { RemoveTree(ws); }

  // A tool's hot key and Enter; true once "Press any key..." is up.
  static bool Run(TmuxSession& t, const std::string& hotKey) {
    t.Keys({hotKey, "Enter"});
    return t.WaitForText("Press any key...");
  }
  // The key for "Press any key..."; true once the editor screen is back.
  static bool Dismiss(TmuxSession& t) {
    t.Keys({"Space"});
    return t.WaitFor([](const std::string& s) {
      return s.find("NONAME##.ASM") != std::string::npos &&
             s.find("Press any key...") == std::string::npos;
    });
  }

  std::string ws;
};

TEST_F(ToolsE2E, HelloWorldIsAssembledLinkedAndRun) {
  TmuxSession t(ws, QUILL_BINARY);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  t.TypeLines({" global _start", "_start: mov eax,1", " mov edi,1", " mov esi,msg", " mov edx,6",
               " syscall", " mov eax,60", " xor edi,edi", " syscall", "msg: db 'Hello',10"});
  ASSERT_TRUE(t.WaitForText("'Hello',10")) << t.Capture();

  ASSERT_TRUE(Run(t, "M-t")) << t.Capture();
  std::string shown = t.Capture();
  EXPECT_EQ(shown.rfind("Exec:\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("tools/quill-asm  " + ws + "newasm.as~ src/NONAME##.obj"), std::string::npos)
      << shown;
  ASSERT_TRUE(Dismiss(t)) << t.Capture();
  ASSERT_TRUE(fs::exists(ws + "src/NONAME##.obj"));

  ASSERT_TRUE(Run(t, "M-i")) << t.Capture();
  EXPECT_NE(t.Capture().find("tools/quill-link  src/NONAME##.obj"), std::string::npos);
  ASSERT_TRUE(Dismiss(t)) << t.Capture();
  ASSERT_TRUE(fs::exists(ws + "src/NONAME##.exe"));

  ASSERT_TRUE(Run(t, "M-e")) << t.Capture();
  shown = t.Capture();
  size_t hello = shown.find("\nHello\n"), press = shown.find("Press any key...");
  ASSERT_NE(hello, std::string::npos) << shown;
  EXPECT_LT(hello, press) << shown;
  EXPECT_NE(shown.find("src/NONAME##.exe"), std::string::npos) << shown;
  // An arrow key is one key: nothing of it reaches the edit line.
  t.Keys({"Down"});
  ASSERT_TRUE(t.WaitFor([](const std::string& s) {
    return s.find("NONAME##.ASM") != std::string::npos && s.find("Hello\n") == std::string::npos;
  })) << t.Capture();
  EXPECT_EQ(t.Lines().back(), "") << t.Capture();
  EXPECT_NE(t.Capture().find("msg:"), std::string::npos);  // the document painted again

  t.Keys({"M-x", "y"});
  EXPECT_EQ(t.WaitExit(), 0) << t.Capture();
}

TEST_F(ToolsE2E, KeysReachTheProgramAndWhatItLeavesUnreadIsDropped) {
  TmuxSession t(ws, QUILL_BINARY);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  // Reads one line and shows it, then sleeps with further keys unread.
  WriteFileBytes(ws + "src/NONAME##.exe", "#!/bin/sh\nread line\necho \"got [$line]\"\nsleep 1\n");
  fs::permissions(ws + "src/NONAME##.exe", fs::perms::owner_all);
  t.Keys({"M-e", "Enter"});
  ASSERT_TRUE(t.WaitForText("src/NONAME##.exe")) << t.Capture();
  t.Text("a;b");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForText("got [a;b]")) << t.Capture();
  t.Text("zzz");
  ASSERT_TRUE(t.WaitForText("Press any key...", std::chrono::seconds(5))) << t.Capture();
  ASSERT_TRUE(Dismiss(t)) << t.Capture();
  EXPECT_EQ(t.Lines().back(), "") << t.Capture();  // no "zzz" on the edit line
}

TEST_F(ToolsE2E, AnAssemblerThatIsNotThereIsFileNotFound) {
  WriteFileBytes(ws + "quill.cfg",
                 "[TYPE]\r\nTasm\r\n[WORKDIR]\r\nsrc\r\n[INSDTB]\r\nx86.ins\r\n[ASM]\r\n"
                 "tools/no-such-assembler\r\n");
  TmuxSession t(ws, QUILL_BINARY);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  ASSERT_TRUE(Run(t, "M-t")) << t.Capture();
  EXPECT_NE(t.Capture().find("tools/no-such-assembler"), std::string::npos);
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitForText("File not found")) << t.Capture();
  EXPECT_EQ(t.Lines().front().rfind("File not found", 0), 0u) << t.Capture();
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor([](const std::string& s) {
    return s.find("NONAME##.ASM") != std::string::npos &&
           s.find("File not found") == std::string::npos;
  })) << t.Capture();
}

}  // namespace
}  // namespace quill::testing
