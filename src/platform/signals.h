// Signals that must leave the terminal usable. The handlers act on one
// current terminal: ending signals (SIGTERM, SIGHUP, SIGQUIT, SIGINT) restore
// it and end the program; SIGTSTP restores it, stops, and takes it back on
// continuing; SIGWINCH notes the new size. SIGCONT, SIGTSTP and SIGWINCH also
// write to a self-pipe, so that a wait on the keyboard wakes up to repaint.
#pragma once

#include <csignal>

namespace quill {

class TerminalBackend;

// Points the handlers at term and installs them; again with another
// terminal only moves the pointer. Also restores term at exit().
void InstallSignalHandlers(TerminalBackend& term);
// The dispositions found at installation back, and no current terminal.
void RemoveSignalHandlers();
// Clears the current terminal if it is term (a terminal going away).
void DetachSignalTerminal(const TerminalBackend* term);

// Read end of the self-pipe (non-blocking), or -1 before installation.
int SignalWakeFd();
// Empties the self-pipe.
void DrainSignalWake();

// Holds the handled signals back for its lifetime, so that a handler never
// writes into the middle of an escape sequence or sees a half-made change
// of terminal state.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

}  // namespace quill
