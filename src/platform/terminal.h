// The console's device on Linux: the controlling terminal, in raw mode, with
// the editor's screen on the alternate screen from the first paint on.
#pragma once

#include <termios.h>

#include <csignal>
#include <deque>
#include <string_view>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/term_writer.h"

namespace quill {

class TerminalBackend : public Backend {
 public:
  // Opens /dev/tty and puts it in raw mode; throws std::system_error when
  // the program has no terminal.
  TerminalBackend();
  // The same over an open terminal (a pseudo-terminal in tests); ownsFd:
  // close it in the end.
  TerminalBackend(int fd, bool ownsFd);
  ~TerminalBackend() override;  // Suspend()s
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Flush(const ScreenCells& cells, bool showCursor) override;
  bool KeyWaiting() override;
  std::optional<KeyEvent> PeekKey() override;
  // Throws std::system_error (EIO) once the terminal has hung up and the
  // hang-up signal did not end the program.
  KeyEvent ReadKey() override;
  bool WaitKeyOrTimeout(int timeoutMs) override;
  void Beep(int hz, int ms) override;
  void Pause(int ms) override;
  void Suspend() override;
  void Resume() override;
  bool TooSmall() override;

  // For the signal handlers; async-signal-safe (write and tcsetattr only).
  // Gives the terminal back as Suspend() does, remembering to take it again.
  void RestoreForSignal() noexcept;
  // After a stop: raw mode again if the terminal was ours, and a full
  // repaint due at the next Flush or wait.
  void ReenterForSignal() noexcept;
  // The size is queried again and the screen repainted.
  void NoteResize() noexcept;

  int fd() const { return fd_; }

 private:
  void EnterRaw() noexcept;
  void WriteRestoreModes() noexcept;
  // Modes off and termios back; async-signal-safe.
  void GiveBack() noexcept;
  void WriteAll(std::string_view bytes) noexcept;
  void QuerySize();
  // Repaints for a resize or a return from a stop noted by a handler.
  void ServiceSignals();
  // Reads what the terminal has, never waiting, into keys_.
  void ReadAvailable();
  // Signals serviced and input read now; whether a key is queued.
  bool Refresh();
  bool Queued() const;
  void TakeDecoded();

  int fd_ = -1;
  bool ownsFd_ = false;
  termios saved_{};  // the modes found at the start, given back on every way out
  termios raw_{};
  bool linuxConsole_ = false;  // TIOCLINUX answers: tones and the shift state
  bool ctrlAtRead_ = false;    // Ctrl was held when the last bytes were read
  bool hungUp_ = false;
  int64_t lastLookMs_ = INT64_MIN / 2;  // when the terminal was last read
  bool cursorShown_ = true;             // as the terminal shows it
  bool haveLast_ = false;
  bool lastShowCursor_ = false;
  bool tooSmall_ = false;  // as the last size query found the terminal
  ScreenCells last_{};     // the latest screen, for repaints nobody asked for
  // The usual tab stops for this width, ready for the signal handlers.
  char tabsBack_[2048] = {};
  size_t tabsBackSize_ = 0;

  // Changed by the signal handlers too.
  volatile sig_atomic_t active_ = 0;     // raw mode is on: the terminal is ours
  volatile sig_atomic_t altScreen_ = 0;  // on the alternate screen, autowrap off
  volatile sig_atomic_t toneSet_ = 0;    // the Linux console's bell tone changed
  volatile sig_atomic_t stopped_ = 0;    // given back by a stop signal
  volatile sig_atomic_t repaintDue_ = 0;
  volatile sig_atomic_t resizeDue_ = 0;

  TermWriter writer_;
  KeyDecoder decoder_;
  std::deque<KeyEvent> keys_;
};

// Whether the terminal shows only 8 colours, so that a bright foreground
// needs bold with 30-37 instead of 90-97. Every emulator in use today, tmux
// and the Linux console show 90-97; only the old names say otherwise, and a
// set COLORTERM overrules even them.
bool EightColorTerminal(std::string_view term, std::string_view colorterm);

}  // namespace quill
