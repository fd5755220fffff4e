#include "platform/terminal.h"

#include <fcntl.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/signals.h"

namespace quill {

namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Alt+key as ESC and the key, so that Alt+letters reach us on xterm.
constexpr std::string_view kEnterInput = "\x1b[?1036h";
constexpr std::string_view kLeaveInput = "\x1b[?1036l";
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?7l";
// Cleared before it is left, for terminals without an alternate screen (the
// Linux console among them) where the editor's screen would stay behind.
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
// The Linux console's bell back to its default pitch and length.
constexpr std::string_view kDefaultTone = "\x1b[10]\x1b[11]";

int OpenTty() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "/dev/tty");
  return fd;
}

// The Linux console's shift state; false where the terminal is no console.
bool ConsoleShiftState(int fd, int* state) {
  char arg = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd, TIOCLINUX, &arg) != 0) return false;
  *state = static_cast<unsigned char>(arg);
  return true;
}

}  // namespace

bool EightColorTerminal(std::string_view term, std::string_view colorterm) {
  if (!colorterm.empty()) return false;
  if (term.ends_with("-8color")) return true;
  if (term == "ansi" || term == "cons25" || term == "dumb") return true;
  // The DEC terminals by number (vt100, vt220), not vte.
  return term.size() > 2 && term.starts_with("vt") && term[2] >= '0' && term[2] <= '9';
}

TerminalBackend::TerminalBackend() : TerminalBackend(OpenTty(), true) {}

TerminalBackend::TerminalBackend(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {
  if (tcgetattr(fd_, &saved_) != 0) {
    int e = errno;
    if (ownsFd_) close(fd_);
    throw std::system_error(e, std::generic_category(), "terminal modes");
  }
  raw_ = saved_;
  raw_.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  // IEXTEN too: it would take Ctrl+V and Ctrl+O for itself.
  raw_.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag = (raw_.c_cflag & ~(CSIZE | PARENB)) | CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  // Output processing stays as it was: frames hold no line feeds, and the
  // plain lines written before the first paint still end in CR LF.

  int shift;
  linuxConsole_ = ConsoleShiftState(fd_, &shift);
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  writer_.SetColors8(EightColorTerminal(term ? term : "", colorterm ? colorterm : ""));
  QuerySize();
  SignalBlock block;
  EnterRaw();
}

TerminalBackend::~TerminalBackend() {
  Suspend();
  DetachSignalTerminal(this);
  if (ownsFd_) close(fd_);
}

void TerminalBackend::WriteAll(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // the terminal is gone; nothing to tell it any more
    }
  }
}

void TerminalBackend::EnterRaw() noexcept {
  tcsetattr(fd_, TCSADRAIN, &raw_);
  WriteAll(kEnterInput);
  active_ = 1;
  stopped_ = 0;
}

// Every mode that EnterRaw and Flush switch on, off again.
void TerminalBackend::WriteRestoreModes() noexcept {
  // The frames set tab stops of their own.
  if (altScreen_) WriteAll(std::string_view(tabsBack_, tabsBackSize_));
  WriteAll(altScreen_ ? kLeaveScreen : kShowCursor);
  WriteAll(kLeaveInput);
  if (toneSet_) WriteAll(kDefaultTone);
}

void TerminalBackend::GiveBack() noexcept {
  WriteRestoreModes();
  tcsetattr(fd_, TCSADRAIN, &saved_);
  active_ = 0;
  altScreen_ = 0;
  toneSet_ = 0;
}

void TerminalBackend::Suspend() {
  SignalBlock block;
  if (!active_) return;
  GiveBack();
  stopped_ = 0;
  cursorShown_ = true;
}

void TerminalBackend::Resume() {
  SignalBlock block;
  if (active_) return;
  EnterRaw();
  // The size may have changed while someone else had the terminal.
  QuerySize();
  writer_.Invalidate();
}

void TerminalBackend::RestoreForSignal() noexcept {
  if (!active_) return;
  GiveBack();
  stopped_ = 1;
}

void TerminalBackend::ReenterForSignal() noexcept {
  if (!stopped_ && !active_) return;  // handed to a child program: not ours to take
  EnterRaw();
  // The screen modes come again with the next paint, which is whole.
  altScreen_ = 0;
  repaintDue_ = 1;
  // A resize while stopped went to the shell, not to us.
  resizeDue_ = 1;
}

void TerminalBackend::NoteResize() noexcept {
  resizeDue_ = 1;
}

namespace {

bool SmallerThanScreen(const winsize& ws) {
  return ws.ws_col > 0 && ws.ws_row > 0 && (ws.ws_col < kCols || ws.ws_row < kRows);
}

}  // namespace

// Asked afresh only after a resize that is not serviced yet: every key asks,
// and a paste brings thousands.
bool TerminalBackend::TooSmall() {
  if (!resizeDue_) return tooSmall_;
  winsize ws{};
  return ioctl(fd_, TIOCGWINSZ, &ws) == 0 && SmallerThanScreen(ws);
}

void TerminalBackend::QuerySize() {
  winsize ws{};
  int cols = kCols;
  tooSmall_ = false;
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    writer_.SetSize(ws.ws_col, ws.ws_row);
    cols = ws.ws_col;
    tooSmall_ = SmallerThanScreen(ws);
  } else {
    writer_.SetSize(kCols, kRows);
  }
  std::string tabs = TermWriter::UsualTabStops(cols);
  SignalBlock block;
  // Whole stops only, should a terminal be wider than the buffer holds.
  tabsBackSize_ = std::min(tabs.size(), 7 + (sizeof tabsBack_ - 7) / 6 * 6);
  std::copy_n(tabs.data(), tabsBackSize_, tabsBack_);
}

void TerminalBackend::Flush(const ScreenCells& cells, bool showCursor) {
  last_ = cells;
  haveLast_ = true;
  lastShowCursor_ = showCursor;
  // Keys already read and not yet handled, as a paste brings them: what they
  // change is painted once they are done, not frame by frame.
  if (!keys_.empty() && !repaintDue_ && !resizeDue_) return;
  SignalBlock block;
  if (!active_) return;
  std::string out;
  if (resizeDue_) {
    resizeDue_ = 0;
    QuerySize();
    writer_.Invalidate();
  }
  if (repaintDue_) {
    repaintDue_ = 0;
    writer_.Invalidate();
  }
  if (!altScreen_) {
    out += kEnterScreen;
    altScreen_ = 1;
    writer_.Invalidate();
    cursorShown_ = true;
  }
  if (!showCursor && cursorShown_) {
    out += kHideCursor;
    cursorShown_ = false;
  }
  out += writer_.Frame(cells);
  if (showCursor && !cursorShown_) {
    out += kShowCursor;
    cursorShown_ = true;
  }
  WriteAll(out);
}

void TerminalBackend::ServiceSignals() {
  if ((repaintDue_ || resizeDue_) && active_ && haveLast_) Flush(last_, lastShowCursor_);
}

void TerminalBackend::TakeDecoded() {
  while (auto k = decoder_.Next()) keys_.push_back(ctrlAtRead_ ? ApplyCtrl(*k) : *k);
}

void TerminalBackend::ReadAvailable() {
  // A paste may be more than one read; a flood stops after a few.
  for (int round = 0; round < 16 && !hungUp_; ++round) {
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // End of input on a terminal is a hang-up: end as the kernel's
      // hang-up signal would have us end.
      hungUp_ = true;
      raise(SIGHUP);
      break;
    }
    // Ctrl as the console reports it, close to when the key went down.
    int shift;
    if (linuxConsole_ && ConsoleShiftState(fd_, &shift))
      ctrlAtRead_ = (shift & (1 << KG_CTRL)) != 0;
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), NowMs());
    TakeDecoded();
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  decoder_.Tick(NowMs());
  TakeDecoded();
}

bool TerminalBackend::Refresh() {
  ServiceSignals();
  ReadAvailable();
  lastLookMs_ = NowMs();
  return !keys_.empty();
}

bool TerminalBackend::KeyWaiting() {
  if (!keys_.empty()) return true;
  // Long operations ask after every line; a system call each time would cost
  // more than the line, and so would a clock reading. A key is seen at most
  // a millisecond and a few lines late; a repaint a signal asked for, at once.
  static unsigned asked = 0;
  const bool signalled = repaintDue_ || resizeDue_;
  if (!signalled && (++asked % 16 != 0 || NowMs() - lastLookMs_ < 1)) return false;
  return Refresh();
}

// Keys already read are answered without asking the terminal again, unless
// a signal wants its repaint first: a paste is read a few thousand at once.
bool TerminalBackend::Queued() const {
  return !keys_.empty() && !repaintDue_ && !resizeDue_;
}

std::optional<KeyEvent> TerminalBackend::PeekKey() {
  if (!Queued() && !Refresh()) return std::nullopt;
  return keys_.front();
}

bool TerminalBackend::WaitKeyOrTimeout(int timeoutMs) {
  const int64_t end = timeoutMs < 0 ? INT64_MAX : NowMs() + timeoutMs;
  for (;;) {
    if (Refresh()) return true;
    if (hungUp_) return false;
    int64_t now = NowMs();
    if (now >= end) return false;
    int64_t wait = end - now;
    // Wake for the decoder too: a lone ESC becomes Esc by time alone.
    if (int64_t deadline = decoder_.NextDeadline(); deadline >= 0)
      wait = std::min(wait, std::max<int64_t>(deadline - now, 0));
    pollfd fds[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    int nfds = fds[1].fd >= 0 ? 2 : 1;
    int r = poll(fds, nfds, static_cast<int>(std::min<int64_t>(wait, INT_MAX)));
    if (r > 0 && nfds == 2 && (fds[1].revents & POLLIN)) DrainSignalWake();
  }
}

KeyEvent TerminalBackend::ReadKey() {
  if (!Queued() && !WaitKeyOrTimeout(-1))
    throw std::system_error(EIO, std::generic_category(), "terminal hung up");
  KeyEvent k = keys_.front();
  keys_.pop_front();
  return k;
}

void TerminalBackend::Beep(int hz, int ms) {
  {
    SignalBlock block;
    std::string out;
    if (active_ && linuxConsole_) {
      out += "\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]";
      toneSet_ = 1;
    }
    out += '\a';
    WriteAll(out);
  }
  Pause(ms);
}

void TerminalBackend::Pause(int ms) {
  const int64_t end = NowMs() + ms;
  for (int64_t left; (left = end - NowMs()) > 0;) poll(nullptr, 0, static_cast<int>(left));
}

}  // namespace quill
