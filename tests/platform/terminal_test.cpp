/*
 * Runs a TerminalBackend on the slave side of a pseudo-terminal while the test reads its escape
 * sequences from the master side and writes key bytes there. Sequences are searched for in the raw
 * bytes, or fed to a VtScreen when the test is about what a user would see. Output() drains the
 * master, so a bare call discards earlier bytes and the next one returns what came since. The
 * slave's termios flags are compared with the copy taken in SetUp to tell whether the terminal was
 * given back.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/signals.h"
#include "vterm_screen.h"

namespace quill {
namespace {

using testing::VtScreen;

// A pseudo-terminal: the back end gets the slave side, the test plays the
// terminal on the master side.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // O_NOCTTY keeps this from becoming the test program's controlling terminal, so a size change
    // sends it no SIGWINCH and the resize test has to raise one itself.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    SetSize(80, 25);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }

  void SetSize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Needs a back end already holding the slave in raw mode: with ICANON on, bytes without a line
  // end would not become readable.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What the back end has written, once it has stopped coming.
  std::string Output() {
    std::string out;
    char buf[8192];
    pollfd p{master_, POLLIN, 0};
    // Fifty milliseconds of silence count as the end. A failed or empty read also ends the loop,
    // since poll would keep reporting a hang-up.
    while (poll(&p, 1, 50) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  bool Raw() {
    termios t;
    tcgetattr(slave_, &t);
    return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (IXON | ICRNL | INLCR));
  }
  // Compares the four flag words; control characters and speeds are not looked at.
  bool AsFound() {
    termios t;
    tcgetattr(slave_, &t);
    return t.c_lflag == original_.c_lflag && t.c_iflag == original_.c_iflag &&
           t.c_oflag == original_.c_oflag && t.c_cflag == original_.c_cflag;
  }
  // Ctrl with extended code 141 gives "x141^", a plain 'x' gives "c120".
  static std::string Show(const KeyEvent& k) {
    return (k.extended ? "x" : "c") + std::to_string(k.code) + (k.ctrl ? "^" : "");
  }

  // TearDown runs even when an ASSERT cuts SetUp short; close(-1) then merely fails.
  int master_ = -1, slave_ = -1;
  termios original_{};
};

// Marks the first and last cells, so a test can tell that a paint reached both ends: 201 must show
// as U+2554 at (1,1), 188 as U+255D at (80,25).
ScreenCells Screen(uint8_t corner) {
  ScreenCells s;
  s.fill(Cell{' ', 0x1F});
  s[0] = Cell{corner, 0x1E};
  s[kCols * kRows - 1] = Cell{188, 0x1E};
  return s;
}

bool Has(const std::string& out, const char* seq) {
  return out.find(seq) != std::string::npos;
}

TEST_F(TerminalTest, ModesOnWhileOwnedAndOffWhenGivenBack) {
  {
    TerminalBackend term(slave_, false);
    EXPECT_TRUE(Raw());
    std::string start = Output();
    EXPECT_TRUE(Has(start, "\x1b[?1036h"));
    EXPECT_FALSE(Has(start, "\x1b[?1049h")) << "the alternate screen waits for the first paint";

    term.Flush(Screen(201), false);
    std::string paint = Output();
    for (const char* mode : {"\x1b[?1049h", "\x1b[?7l", "\x1b[?25l"}) EXPECT_TRUE(Has(paint, mode));
    VtScreen vt;
    vt.Write(paint);
    EXPECT_EQ(vt.Glyph(1, 1), U'\u2554');
    EXPECT_EQ(vt.Glyph(80, 25), U'\u255D');
    // The frames' own tab stops while the editor has the screen, the usual
    // ones every eight columns after.
    vt.Write("\x1b[5;1H\tX");
    EXPECT_EQ(vt.Glyph(11, 5), U'X');

    term.Suspend();
    EXPECT_TRUE(AsFound());
    std::string back = Output();
    for (const char* mode : {"\x1b[?1049l", "\x1b[?7h", "\x1b[?25h", "\x1b[?1036l"})
      EXPECT_TRUE(Has(back, mode));
    // The same VtScreen carries on, so tab stops left over from the paint would show: from column
    // 1 the tab must reach 9, and after the Y, from column 10, it must reach 17.
    vt.Write(back);
    vt.Write("\x1b[20;1H\tY\tZ");
    EXPECT_EQ(vt.Glyph(9, 20), U'Y');
    EXPECT_EQ(vt.Glyph(17, 20), U'Z');

    // Taken again: the next paint is whole, on the alternate screen.
    term.Resume();
    EXPECT_TRUE(Raw());
    // Drops what Resume wrote, so the alternate screen sequence found below must come with the
    // paint.
    Output();
    // The same cells as before Suspend: a paint of differences alone would leave the corner out.
    term.Flush(Screen(201), false);
    std::string again = Output();
    EXPECT_TRUE(Has(again, "\x1b[?1049h"));
    EXPECT_TRUE(Has(again, "\xe2\x95\x94"));
  }
  EXPECT_TRUE(AsFound()) << "the destructor gives the terminal back";
  EXPECT_TRUE(Has(Output(), "\x1b[?1049l"));
}

TEST_F(TerminalTest, ReadsKeys) {
  TerminalBackend term(slave_, false);
  EXPECT_FALSE(term.KeyWaiting());
  EXPECT_FALSE(term.WaitKeyOrTimeout(0));
  // Three keys in one write: a cursor key sequence with Ctrl, an 'x', and byte 3, which arrives as
  // a key because raw mode has ISIG off.
  Type("\x1b[1;5Ax\x03");
  ASSERT_TRUE(term.WaitKeyOrTimeout(5000));
  ASSERT_TRUE(term.PeekKey());
  EXPECT_EQ(Show(*term.PeekKey()), "x141^");
  EXPECT_EQ(Show(term.ReadKey()), "x141^");
  EXPECT_EQ(Show(term.ReadKey()), "c120");
  EXPECT_EQ(Show(term.ReadKey()), "c3^");
  EXPECT_FALSE(term.KeyWaiting());
}

// A lone ESC becomes Esc while waiting, with no further byte to end it.
TEST_F(TerminalTest, LoneEscArrivesByTime) {
  TerminalBackend term(slave_, false);
  Type("\x1b");
  ASSERT_TRUE(term.WaitKeyOrTimeout(5000));
  EXPECT_EQ(Show(term.ReadKey()), "c27");
}

TEST_F(TerminalTest, ResizeRepaintsThroughTheSignalPipe) {
  TerminalBackend term(slave_, false);
  InstallSignalHandlers(term);
  term.Flush(Screen(201), false);
  Output();

  SetSize(60, 20);
  raise(SIGWINCH);
  // A resize is no key, so the wait returns false, yet the repaint must be out by the time it
  // does.
  EXPECT_FALSE(term.WaitKeyOrTimeout(100));
  EXPECT_TRUE(Has(Output(), "this one is 60x20."));

  SetSize(80, 25);
  raise(SIGWINCH);
  EXPECT_FALSE(term.WaitKeyOrTimeout(100));
  // A fresh screen, so the corner can come only from bytes sent after the second resize; no Flush
  // was made in between.
  VtScreen vt;
  vt.Write(Output());
  EXPECT_EQ(vt.Glyph(1, 1), U'\u2554');
  // The handlers were given term, so they go before it is destroyed.
  RemoveSignalHandlers();
}

// What the stop signal's handler does around the stop.
TEST_F(TerminalTest, StopAndContinueGiveBackAndRetake) {
  TerminalBackend term(slave_, false);
  term.Flush(Screen(201), false);
  Output();

  // Called directly, which spares the test program a real stop.
  term.RestoreForSignal();
  EXPECT_TRUE(AsFound());
  EXPECT_TRUE(Has(Output(), "\x1b[?1049l"));

  term.ReenterForSignal();
  EXPECT_TRUE(Raw());
  EXPECT_FALSE(term.KeyWaiting());  // repaints unasked
  std::string again = Output();
  EXPECT_TRUE(Has(again, "\x1b[?1049h"));
  EXPECT_TRUE(Has(again, "\xe2\x95\x94"));
}

// A stop while a child program has the terminal must not take it back.
TEST_F(TerminalTest, ContinueLeavesAGivenAwayTerminalAlone) {
  TerminalBackend term(slave_, false);
  term.Suspend();
  term.ReenterForSignal();
  EXPECT_TRUE(AsFound());
}

// The last row repeats vt100 with "truecolor" as colorterm, which turns the answer from true to
// false.
TEST(EightColorTerminal, ByName) {
  struct {
    const char *term, *colorterm;
    bool eight;
  } cases[] = {
      {"xterm-256color", "", false}, {"linux", "", false},        {"tmux-256color", "", false},
      {"screen", "", false},         {"vte-256color", "", false}, {"vt100", "", true},
      {"vt220", "", true},           {"xterm-8color", "", true},  {"ansi", "", true},
      {"vt100", "truecolor", false}};
  for (const auto& c : cases)
    EXPECT_EQ(EightColorTerminal(c.term, c.colorterm), c.eight) << c.term << " " << c.colorterm;
}

}  // namespace
}  // namespace quill
