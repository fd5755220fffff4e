// The writer's frames through tmux, the terminal the end-to-end tests run
// the editor in: a pane copies a FIFO to its terminal, capture-pane reads
// the result back. Every short form the writer uses must leave tmux's
// screen as the memory screen, as it leaves libvterm's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/term_writer.h"
#include "support/editor_fixture.h"
#include "support/tmux_session.h"
#include "term_writer_screens.h"

namespace quill {
namespace {

using testing::RunCapture;
using testing::ShellQuote;

struct Shown {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // -1: the terminal's default
};

// An escaped capture (capture-pane -e) as cells. It sends only changes of
// colour, carried from row to row; cells left out are blank.
std::vector<std::vector<Shown>> Cells(const std::string& capture, int cols, int rows) {
  std::vector<std::vector<Shown>> out(static_cast<size_t>(rows),
                                      std::vector<Shown>(static_cast<size_t>(cols)));
  int fg = -1, bg = -1, row = 0, col = 0;
  for (size_t i = 0; i < capture.size();) {
    const auto b = static_cast<unsigned char>(capture[i]);
    if (b == '\n') {
      ++row, col = 0, ++i;
      continue;
    }
    if (b == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = capture.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::vector<int> ps;
        int v = 0;
        for (size_t k = i + 2; k <= end; ++k) {
          if (capture[k] == ';' || k == end) {
            ps.push_back(v);
            v = 0;
          } else {
            v = v * 10 + (capture[k] - '0');
          }
        }
        for (size_t k = 0; k < ps.size(); ++k) {
          const int p = ps[k];
          if (p == 0) fg = bg = -1;
          if (p >= 30 && p <= 37) fg = p - 30;
          if (p >= 90 && p <= 97) fg = p - 90 + 8;
          if (p == 39) fg = -1;
          if (p >= 40 && p <= 47) bg = p - 40;
          if (p >= 100 && p <= 107) bg = p - 100 + 8;
          if (p == 49) bg = -1;
          if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
            (p == 38 ? fg : bg) = ps[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    // One UTF-8 character.
    char32_t cp = b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (more) cp = b & (0x3F >> more);
    for (++i; more > 0 && i < capture.size(); --more, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(capture[i]) & 0x3F);
    if (row < rows && col < cols)
      out[static_cast<size_t>(row)][static_cast<size_t>(col)] = {cp, fg, bg};
    ++col;
  }
  return out;
}

int AnsiOf(int cga) {
  return (cga & 8) | (cga & 2) | ((cga & 1) << 2) | ((cga >> 2) & 1);
}

// What differs between tmux's screen and s; empty when nothing does. A
// blank's foreground does not show, and tmux leaves black blanks out of a
// capture, so there the default background stands for black.
std::string Differences(const std::vector<std::vector<Shown>>& shown, const ScreenCells& s,
                        int cols, int rows) {
  std::string diff;
  for (int row = 1; row <= rows; ++row)
    for (int col = 1; col <= cols; ++col) {
      const Shown& v = shown[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
      const bool inside = row <= kRows && col <= kCols;
      const Cell c = inside ? s[(row - 1) * kCols + col - 1] : Cell{' ', 0};
      const char32_t glyph = Cp437ToUnicode(c.ch);
      const bool blank = glyph == U' ';
      bool ok = v.ch == glyph && (inside || v.bg <= 0);
      if (inside) {
        ok = ok && (v.bg < 0 ? 0 : v.bg) == AnsiOf((c.attr >> 4) & 7);
        ok = ok && (blank || v.fg == AnsiOf(c.attr & 0x0F));
      }
      if (!ok && diff.size() < 400)
        diff += "cell " + std::to_string(col) + "," + std::to_string(row) + ": byte " +
                std::to_string(c.ch) + " attr " + std::to_string(c.attr) + " shows U+" +
                std::to_string(static_cast<uint32_t>(v.ch)) + " fg " + std::to_string(v.fg) +
                " bg " + std::to_string(v.bg) + "\n";
    }
  return diff;
}

// A pane of a private tmux server whose program copies what the test
// writes to a FIFO onto the pane's terminal, raw.
class Pane {
 public:
  Pane(int cols, int rows) : dir_(testing::MakeTempDir()), cols_(cols), rows_(rows) {
    static int count = 0;
    socket_ = "quillwriter-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    const std::string fifo = dir_ + "frames";
    if (mkfifo(fifo.c_str(), 0600) != 0) return;
    const std::string size = " -x " + std::to_string(cols) + " -y " + std::to_string(rows);
    Tmux("-f /dev/null new-session -d" + size + " " +
         ShellQuote("stty raw -echo && exec cat " + ShellQuote(fifo)));
    Tmux("set-option -g status off");
    Tmux("resize-window -t 0" + size);
    // Until cat has the FIFO open, opening it for writing fails at once.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fd_ < 0 && std::chrono::steady_clock::now() < end) {
      fd_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd_ >= 0) fcntl(fd_, F_SETFL, 0);
  }
  ~Pane() {
    if (fd_ >= 0) close(fd_);
    Tmux("kill-server");
    testing::RemoveTree(dir_);
  }
  bool ready() const { return fd_ >= 0; }
  void Write(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = write(fd_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  }
  // Empty once tmux shows s; what differs when it does not within the time.
  // The capture keeps blanks at the rows' ends (-N), in their colours.
  std::string Shows(const ScreenCells& s) {
    std::string diff;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      diff = Differences(Cells(Tmux("capture-pane -p -e -N -t 0"), cols_, rows_), s, cols_, rows_);
      if (diff.empty()) return diff;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return diff;
  }

 private:
  std::string Tmux(const std::string& args) {
    return RunCapture("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }

  std::string dir_, socket_;
  int cols_, rows_;
  int fd_ = -1;
};

TEST(TermWriterInTmux, EveryFrameShowsTheScreen) {
  std::string all;
  uint32_t seed = 7;
  for (auto [cols, rows] : {std::pair{80, 25}, std::pair{100, 30}}) {
    Pane pane(cols, rows);
    ASSERT_TRUE(pane.ready()) << "no pane";
    testing::ScreenSteps steps(seed++);
    TermWriter w;
    w.SetSize(cols, rows);
    pane.Write("\x1b[?7l");
    for (int step = 0; step < 250; ++step) {
      if (steps.Step()) {
        w.Invalidate();
        pane.Write("\x1b[0;35;42mjunk\x1b[5;9H\x1b[3g");
      }
      const std::string frame = w.Frame(steps.screen());
      all += frame;
      pane.Write(frame);
      const std::string diff = pane.Shows(steps.screen());
      ASSERT_EQ(diff, "") << "step " << step << " on " << cols << "x" << rows;
    }
  }
  for (char final : {'@', 'P', 'L', 'M', 'K', 'A', 'B', 'C', 'D'})
    EXPECT_TRUE(testing::HasCsi(all, final)) << "never used: CSI " << final;
  EXPECT_NE(all.find('\t'), std::string::npos);
}

}  // namespace
}  // namespace quill
