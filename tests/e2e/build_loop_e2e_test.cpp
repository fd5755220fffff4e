// The build loop in the real binary: errors that take the cursor to their
// line, F8 to the next, go to line, and the last output again.
#include <gtest/gtest.h>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

class BuildLoopE2E : public ::testing::Test {
 protected:
  void SetUp() override { ws = MakeSampleWorkspace(); }
  void TearDown() override { RemoveTree(ws); }

  // Alt+T, Enter, and the key for "Press any key..."; true once the editor
  // is back. What the terminal showed before the key goes to *shown.
  static bool Assemble(TmuxSession& t, std::string* shown = nullptr) {
    t.Keys({"M-t", "Enter"});
    if (!t.WaitForText("Press any key...")) return false;
    if (shown) *shown = t.Capture();
    t.Keys({"Space"});
    return t.WaitFor([](const std::string& s) {
      return s.find("NONAME##.ASM") != std::string::npos &&
             s.find("Press any key...") == std::string::npos &&
             s.find("Exec successful.") == std::string::npos;
    });
  }
  static std::string Row(TmuxSession& t, int row) {
    auto lines = t.Lines();
    return row <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row - 1)] : "";
  }

  std::string ws;
};

TEST_F(BuildLoopE2E, ErrorsGoToLinesAndMendedTheyAreGone) {
  TmuxSession t(ws, QUILL_BINARY);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  t.TypeLines({" global _start", "_start: jmp nxt", " mov eax,60", " mov edi,nosuch", " syscall"});
  ASSERT_TRUE(t.WaitForText("SYSCALL")) << t.Capture();

  std::string shown;
  ASSERT_TRUE(Assemble(t, &shown)) << t.Capture();
  // The assembler's own output, on the terminal as it was produced.
  EXPECT_NE(shown.find("newasm.as~:3: error: symbol `nxt' not defined"), std::string::npos)
      << shown;
  ASSERT_TRUE(t.WaitForText("1/2 error: symbol `nxt' not defined")) << t.Capture();
  EXPECT_EQ(Row(t, 1).rfind("1/2 error: symbol `nxt' not defined", 0), 0u) << t.Capture();
  EXPECT_NE(Row(t, 13).find("nxt"), std::string::npos) << t.Capture();
  EXPECT_NE(Row(t, 1).find("3:"), std::string::npos) << t.Capture();

  t.Keys({"F8"});
  ASSERT_TRUE(t.WaitForText("2/2 error: symbol `nosuch' not defined")) << t.Capture();
  EXPECT_NE(Row(t, 13).find("nosuch"), std::string::npos) << t.Capture();

  // The kept output, in the editor's own view, and back.
  t.Keys({"M-o"});
  ASSERT_TRUE(t.WaitForText("Output of the last assembler or linker run")) << t.Capture();
  EXPECT_NE(Row(t, 2).find("newasm.as~:3: error: symbol `nxt' not defined"), std::string::npos)
      << t.Capture();
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor([](const std::string& s) {
    return s.find("NONAME##.ASM") != std::string::npos &&
           s.find("Output of the last") == std::string::npos;
  })) << t.Capture();

  // Mended: both symbols defined after the current line.
  t.TypeLines({"nxt:", "nosuch equ 0"});
  ASSERT_TRUE(t.WaitForText("EQU")) << t.Capture();
  const std::string before = Row(t, 13);
  ASSERT_TRUE(Assemble(t)) << t.Capture();
  EXPECT_EQ(Row(t, 1).find("error"), std::string::npos) << t.Capture();
  EXPECT_EQ(Row(t, 13), before) << t.Capture();  // the position kept

  t.Keys({"M-x", "y"});
  EXPECT_EQ(t.WaitExit(), 0) << t.Capture();
}

TEST_F(BuildLoopE2E, GoToLineWithGoodAndBadInput) {
  TmuxSession t(ws, QUILL_BINARY);
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  t.TypeLines({"one", "two", "three", "four"});
  ASSERT_TRUE(t.WaitForText("four")) << t.Capture();

  t.Keys({"M-g"});
  ASSERT_TRUE(t.WaitForText("Go to line:")) << t.Capture();
  t.Text("3");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor([](const std::string& s) {
    return s.find("Go to line:") == std::string::npos;
  })) << t.Capture();
  EXPECT_NE(Row(t, 13).find("two"), std::string::npos) << t.Capture();
  EXPECT_NE(Row(t, 1).find("3:"), std::string::npos) << t.Capture();

  t.Keys({"M-g"});
  t.Text("x3");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForText("Bad input")) << t.Capture();
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitFor([](const std::string& s) {
    return s.find("Bad input") == std::string::npos;
  })) << t.Capture();
  EXPECT_EQ(t.Lines().back().rfind("Go to line:x3", 0), 0u) << t.Capture();  // kept to mend
  EXPECT_NE(Row(t, 13).find("two"), std::string::npos) << t.Capture();

  t.Keys({"M-x", "y"});
  EXPECT_EQ(t.WaitExit(), 0) << t.Capture();
}

}  // namespace
}  // namespace quill::testing
