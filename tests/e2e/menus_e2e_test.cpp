// The menus and pickers of the real binary in a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

// The SGR foreground in force at the first character of text on a row of
// an escaped capture (capture-pane -e), as its parameter (32 green, 37 or
// 97 white); -1 when the text is not on the row. The capture sends only
// changes, so the state is carried over from the rows above.
int ForegroundAt(const std::string& screen, int row, const std::string& text) {
  int fg = 39, r = 1;
  for (size_t i = 0; i < screen.size();) {
    if (screen[i] == '\n') {
      if (r++ == row) break;
      ++i;
      continue;
    }
    if (screen.compare(i, 2, "\x1b[") == 0) {
      size_t end = screen.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos) break;
      if (screen[end] == 'm') {
        std::istringstream params(screen.substr(i + 2, end - i - 2));
        std::string p;
        while (std::getline(params, p, ';')) {
          int v = p.empty() ? 0 : std::stoi(p);
          if (v == 0 || v == 39 || (v >= 30 && v <= 37) || (v >= 90 && v <= 97))
            fg = v == 0 ? 39 : v;
          if (v == 38 || v == 48) break;  // extended colours are not ours
        }
      }
      i = end + 1;
      continue;
    }
    if (r == row && screen.compare(i, text.size(), text) == 0) return fg;
    ++i;
  }
  return -1;
}

class MenusE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ws = MakeTempDir();
    WriteFileBytes(ws + "quill.cfg", "[WORKDIR]\nsrc\n[INSDTB]\ninstr.db\n[TYPE]\nTasm\n");
    WriteFileBytes(ws + "instr.db", "mov\nint\n");
    fs::create_directories(ws + "src/sub/deeper");
    WriteFileBytes(ws + "src/first.asm", "; first\r\n");
    WriteFileBytes(ws + "src/second.asm", "start:\r\n int 21h\r\n mov ax,4C00h\r\n");
    WriteFileBytes(ws + "src/sub/inner.asm", "; inner\r\n");
  }
  void TearDown() override { RemoveTree(ws); }

  bool Shows(TmuxSession& t, const std::string& text) { return t.WaitForText(text); }
  bool Gone(TmuxSession& t, const std::string& text) {
    return t.WaitFor([&](const std::string& s) { return s.find(text) == std::string::npos; });
  }

  std::string ws;
};

TEST_F(MenusE2E, LoadToggleAdjustAndWalkTheTree) {
  TmuxSession t(ws, std::string("env COMSPEC=/bin/sh ") + QUILL_BINARY);
  ASSERT_TRUE(Shows(t, "NONAME##.ASM"));

  // File, Load: the list of src, the second file chosen and shown.
  t.Keys({"F10", "Enter", "Down", "Enter"});
  ASSERT_TRUE(Shows(t, "second.asm"));
  EXPECT_TRUE(Shows(t, "first.asm"));
  t.Keys({"Down", "Enter"});
  ASSERT_TRUE(Shows(t, "int 21h"));
  EXPECT_TRUE(Shows(t, "second.asm  "));  // the status line's FileName
  EXPECT_EQ(ForegroundAt(t.Capture(true), 14, "int"), 32) << t.Capture(true);

  // Options, Adjust: the highlight is gone once the menu closes.
  t.Keys({"F10", "Right", "Right", "Enter"});
  ASSERT_TRUE(Shows(t, "Adjust On"));
  t.Keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(Gone(t, "Adjust On"));
  ASSERT_TRUE(t.WaitFor([&](const std::string&) {
    int fg = ForegroundAt(t.Capture(true), 14, "int");
    return fg == 37 || fg == 97;
  })) << t.Capture(true);
  t.Keys({"F10", "Enter"});
  EXPECT_TRUE(Shows(t, "Adjust Off"));
  t.Keys({"Escape"});
  ASSERT_TRUE(Gone(t, "Adjust Off"));

  // File, ChangeDir: down into sub, where Load lists sub's files.
  t.Keys({"F10", "Left", "Left", "Enter", "Down", "Down", "Enter"});
  ASSERT_TRUE(Shows(t, "sub/"));
  EXPECT_TRUE(Shows(t, "../"));
  t.Keys({"Down", "Enter"});
  ASSERT_TRUE(Shows(t, "deeper/"));
  EXPECT_TRUE(Shows(t, "src/sub/"));  // the end of the title
  t.Keys({"Escape"});                 // the File menu again, on ChangeDir
  ASSERT_TRUE(Shows(t, "ChangeDir"));
  t.Keys({"Up", "Up", "Enter"});
  ASSERT_TRUE(Shows(t, "inner.asm"));
  EXPECT_EQ(t.Capture().find("first.asm"), std::string::npos);
  t.Keys({"Escape"});
  ASSERT_TRUE(Gone(t, "inner.asm"));

  // And up again: the parent entry leads back to src.
  t.Keys({"F10", "Enter", "Down", "Down", "Enter"});
  ASSERT_TRUE(Shows(t, "deeper/"));
  t.Keys({"Enter"});
  ASSERT_TRUE(Gone(t, "deeper/"));
  ASSERT_TRUE(Shows(t, "sub/"));
  t.Keys({"Escape", "Up", "Up", "Enter"});
  EXPECT_TRUE(Shows(t, "first.asm"));
  t.Keys({"Escape"});
  ASSERT_TRUE(Gone(t, "first.asm"));

  // File, DOS shell, and back.
  t.Keys({"F10", "Enter", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(Shows(t, "Type EXIT to return"));
  t.Text("exit\r");
  ASSERT_TRUE(Shows(t, "second.asm  "));
  EXPECT_TRUE(Shows(t, "int 21h"));

  t.Keys({"M-x"});
  ASSERT_TRUE(Shows(t, "Are you sure? Exit?"));
  t.Keys({"y"});
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
}  // namespace quill::testing
