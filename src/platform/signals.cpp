/*
 * Turns signals into calls on one current terminal, held in an atomic pointer that installing sets
 * and removing or detaching clears. A handler loads that pointer, does nothing to the terminal
 * when it is null, and those the program survives also put a byte in a pipe. The main program
 * polls the pipe's read end and drains it.
 */
#include "platform/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/terminal.h"

namespace quill {

namespace {

std::atomic<TerminalBackend*> gTerm{nullptr};
static_assert(std::atomic<TerminalBackend*>::is_always_lock_free, "used from handlers");

int gPipe[2] = {-1, -1};
bool gInstalled = false;
bool gAtExitRegistered = false;

constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int kOthers[] = {SIGTSTP, SIGCONT, SIGWINCH};
// Saved by position: entry i belongs to entry i of the list above, and RemoveSignalHandlers relies
// on that order.
struct sigaction gOldEnding[4], gOldOthers[3];

sigset_t HandledSet() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kEnding) sigaddset(&s, sig);
  for (int sig : kOthers) sigaddset(&s, sig);
  return s;
}

void Wake(char c) {
  if (gPipe[1] >= 0) {
    ssize_t r = write(gPipe[1], &c, 1);  // a full pipe already wakes the reader
    (void)r;
  }
}

void OnEnding(int sig) {
  if (TerminalBackend* t = gTerm.load()) t->RestoreForSignal();
  // Die of the signal itself, so that the parent sees why.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  // The signal is blocked while its own handler runs, so without this raise would only leave it
  // pending. The exit code below is a fallback, 143 for SIGTERM (15).
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void OnStop(int) {
  int savedErrno = errno;
  TerminalBackend* t = gTerm.load();
  if (t) t->RestoreForSignal();
  // SIGCONT resumes the process though the handler's mask holds it back, so OnContinue runs after
  // this handler returns and reenters the terminal again.
  raise(SIGSTOP);
  if (t) t->ReenterForSignal();
  Wake('c');
  errno = savedErrno;
}

// Also after a plain SIGSTOP from outside, which no handler sees: whoever
// had the terminal meanwhile may have changed its modes.
void OnContinue(int) {
  int savedErrno = errno;
  if (TerminalBackend* t = gTerm.load()) t->ReenterForSignal();
  Wake('c');
  errno = savedErrno;
}

void OnResize(int) {
  int savedErrno = errno;
  if (TerminalBackend* t = gTerm.load()) t->NoteResize();
  Wake('w');
  errno = savedErrno;
}

void RestoreAtExit() {
  if (TerminalBackend* t = gTerm.load()) t->Suspend();
}

void Install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = HandledSet();  // no handler runs inside another
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, old);
}

}  // namespace

void InstallSignalHandlers(TerminalBackend& term) {
  gTerm.store(&term);
  if (!gAtExitRegistered) {
    std::atexit(RestoreAtExit);
    gAtExitRegistered = true;
  }
  if (gInstalled) return;
  // The pipe outlives RemoveSignalHandlers, so a later installation reuses it. If none can be
  // made, both ends stay -1 and Wake does nothing.
  if (gPipe[0] < 0 && pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) gPipe[0] = gPipe[1] = -1;
  for (int i = 0; i < 4; ++i) Install(kEnding[i], OnEnding, &gOldEnding[i]);
  Install(SIGTSTP, OnStop, &gOldOthers[0]);
  Install(SIGCONT, OnContinue, &gOldOthers[1]);
  Install(SIGWINCH, OnResize, &gOldOthers[2]);
  gInstalled = true;
}

void RemoveSignalHandlers() {
  if (gInstalled) {
    for (int i = 0; i < 4; ++i) sigaction(kEnding[i], &gOldEnding[i], nullptr);
    for (int i = 0; i < 3; ++i) sigaction(kOthers[i], &gOldOthers[i], nullptr);
    gInstalled = false;
  }
  gTerm.store(nullptr);
}

void DetachSignalTerminal(const TerminalBackend* term) {
  TerminalBackend* expected = const_cast<TerminalBackend*>(term);
  // Compares and clears in one step, so a terminal installed since stays current.
  gTerm.compare_exchange_strong(expected, nullptr);
}

int SignalWakeFd() {
  return gPipe[0];
}

void DrainSignalWake() {
  if (gPipe[0] < 0) return;
  char buf[64];
  // Ends when the empty non-blocking pipe makes read return -1.
  while (read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

SignalBlock::SignalBlock() {
  sigset_t s = HandledSet();
  pthread_sigmask(SIG_BLOCK, &s, &old_);
}

// Putting the old mask back, not unblocking, lets blocks nest.
SignalBlock::~SignalBlock() {
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace quill
