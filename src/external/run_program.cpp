#include "external/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quill {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool Skippable(int err) {
  return err == ENOENT || err == ENOTDIR || err == ESTALE || err == ENODEV || err == ETIMEDOUT;
}

// The files to try for path, in order: path itself when it names a
// directory part, else each PATH entry with path appended.
std::vector<std::string> Candidates(const std::string& path) {
  if (path.find('/') != std::string::npos) return {path};
  std::string dirs;
  if (const char* env = std::getenv("PATH")) {
    dirs = env;
  } else {
    size_t n = confstr(_CS_PATH, nullptr, 0);
    if (n > 0) {
      dirs.resize(n);
      confstr(_CS_PATH, dirs.data(), n);
      dirs.resize(n - 1);
    }
  }
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry is the current directory.
    out.push_back(dir.empty() ? path : (dir.back() == '/' ? dir : dir + "/") + path);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const std::vector<std::string>& files, bool search, char* const* argv,
                            int errFd, int outFd, int tty, const struct sigaction* before,
                            const int* changed, int changedCount) {
  if (outFd >= 0) {
    dup2(outFd, STDOUT_FILENO);
    dup2(outFd, STDERR_FILENO);
    if (outFd != STDOUT_FILENO && outFd != STDERR_FILENO) close(outFd);
  }
  if (tty >= 0) {
    setpgid(0, 0);
    tcsetpgrp(tty, getpid());  // SIGTTOU is still ignored here
  }
  // The editor's handlers mean nothing in the program; what the editor
  // itself found ignored stays ignored, as a shell would leave it.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction cur {};
    if (sigaction(sig, nullptr, &cur) != 0) continue;
    for (int i = 0; i < changedCount; ++i)
      if (changed[i] == sig) cur = before[i];
    bool ignored = !(cur.sa_flags & SA_SIGINFO) && cur.sa_handler == SIG_IGN;
    struct sigaction set {};
    set.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    sigemptyset(&set.sa_mask);
    sigaction(sig, &set, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int err = ENOENT;
  bool denied = false, searched = search;
  for (const std::string& f : files) {
    execve(f.c_str(), argv, environ);
    err = errno;
    if (!searched) break;
    // On the PATH, a miss or an unusable entry lets the search go on.
    if (err == EACCES) {
      denied = true;
    } else if (!Skippable(err)) {
      searched = false;  // a real failure of a file that is there: report it
      break;
    }
  }
  if (searched) err = denied ? EACCES : ENOENT;
  ssize_t w = write(errFd, &err, sizeof err);
  (void)w;
  _exit(127);
}

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      pollfd pf{fd, POLLOUT, 0};
      poll(&pf, 1, 100);
    } else {
      return;  // a terminal that went away loses the echo, not the record
    }
  }
}

void Keep(OutputCapture& cap, const char* p, size_t n) {
  if (cap.relayFd >= 0) WriteAll(cap.relayFd, p, n);
  cap.text.append(p, n);
  // Trimmed in steps, so that keeping stays linear in the output's size.
  if (cap.text.size() > 2 * cap.limit) {
    cap.text.erase(0, cap.text.size() - cap.limit);
    cap.truncated = true;
  }
}

void FinishCapture(OutputCapture& cap) {
  if (cap.text.size() > cap.limit) {
    cap.text.erase(0, cap.text.size() - cap.limit);
    cap.truncated = true;
  }
  // A line whose start was cut off would be read as a different line.
  if (cap.truncated) {
    size_t nl = cap.text.find('\n');
    cap.text.erase(0, nl == std::string::npos ? cap.text.size() : nl + 1);
  }
}

// Returns false at the end of the pipe.
bool ReadInto(OutputCapture& cap, int fd) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      Keep(cap, buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

std::vector<std::string> SplitArgs(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (IsBlank(c) && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

RunOutcome SpawnAndWait(const std::string& path, const std::vector<std::string>& args,
                        OutputCapture* capture) {
  RunOutcome outcome;
  if (path.empty()) {
    outcome.startError = ENOENT;
    return outcome;
  }
  const std::vector<std::string> files = Candidates(path);
  std::vector<std::string> argStore;
  argStore.reserve(args.size() + 1);
  argStore.push_back(path);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The terminal goes to the program only if it is ours to give.
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  if (tty >= 0 && (tcgetpgrp(tty) != getpgrp() || tcgetattr(tty, &modes) != 0)) {
    close(tty);
    tty = -1;
  }

  // Keys of the terminal belong to the program now, and taking the
  // foreground back from the background must not stop the editor.
  constexpr int kChanged[] = {SIGINT, SIGQUIT, SIGTTOU};
  constexpr int kChangedCount = 3;
  struct sigaction before[kChangedCount];
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < kChangedCount; ++i) sigaction(kChanged[i], &ignore, &before[i]);

  int errPipe[2];
  int outPipe[2] = {-1, -1};
  if (capture) {
    capture->text.clear();
    capture->truncated = false;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    outcome.startError = errno;
  } else if (capture && pipe2(outPipe, O_CLOEXEC) != 0) {
    outcome.startError = errno;
    close(errPipe[0]);
    close(errPipe[1]);
  } else {
    if (capture) fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = fork();
    if (pid == 0) {
      close(errPipe[0]);
      if (outPipe[0] >= 0) close(outPipe[0]);
      ExecChild(files, path.find('/') == std::string::npos, argv.data(), errPipe[1], outPipe[1],
                tty, before, kChanged, kChangedCount);
    }
    int forkErr = errno;
    if (pid > 0 && tty >= 0) {
      // Both sides do it, so that neither order of running loses it.
      setpgid(pid, pid);
      tcsetpgrp(tty, pid);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(errPipe[1]);
    if (outPipe[1] >= 0) close(outPipe[1]);
    if (pid < 0) {
      outcome.startError = forkErr;
    } else {
      int err = 0;
      ssize_t n;
      do {
        n = read(errPipe[0], &err, sizeof err);
      } while (n < 0 && errno == EINTR);
      if (n == static_cast<ssize_t>(sizeof err)) outcome.startError = err;
      bool open = capture != nullptr;
      for (;;) {
        if (open) {
          pollfd pf{outPipe[0], POLLIN, 0};
          if (poll(&pf, 1, 100) > 0) open = ReadInto(*capture, outPipe[0]);
        }
        int status = 0;
        pid_t r = waitpid(pid, &status, WUNTRACED | (open ? WNOHANG : 0));
        if (r < 0) {
          if (errno == EINTR) continue;
          break;
        }
        if (r == 0) continue;
        if (WIFSTOPPED(status)) {
          if (tty >= 0) tcsetpgrp(tty, pid);
          kill(tty >= 0 ? -pid : pid, SIGCONT);
          continue;
        }
        if (WIFSIGNALED(status)) {
          outcome.signal = WTERMSIG(status);
        } else if (WIFEXITED(status)) {
          outcome.exitCode = WEXITSTATUS(status);
        }
        if (open) ReadInto(*capture, outPipe[0]);  // what is left in the pipe
        break;
      }
    }
    close(errPipe[0]);
    if (outPipe[0] >= 0) close(outPipe[0]);
    if (capture) FinishCapture(*capture);
  }

  if (tty >= 0) {
    tcsetpgrp(tty, getpgrp());
    // Whatever the program did to the modes, or failed to undo when it was
    // killed, and whatever it was sent but never read.
    tcsetattr(tty, TCSADRAIN, &modes);
    tcflush(tty, TCIFLUSH);
    close(tty);
  }
  for (int i = 0; i < kChangedCount; ++i) sigaction(kChanged[i], &before[i], nullptr);
  // A start that failed ended in the child's _exit, which says nothing.
  if (outcome.startError != 0) outcome.exitCode = outcome.signal = 0;
  return outcome;
}

std::string OutcomeText(const RunOutcome& o) {
  if (o.startError != 0) return "";
  if (o.signal != 0) {
    std::string text = "Ended by signal " + std::to_string(o.signal);
    if (const char* name = sigabbrev_np(o.signal)) text += std::string(" (SIG") + name + ")";
    return text;
  }
  if (o.exitCode != 0) return "Exit code " + std::to_string(o.exitCode);
  return "";
}

uint8_t ExecErrorCode(int err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EACCES:
    case EPERM:
      return 5;
    case ENOMEM:
      return 8;
    case E2BIG:
      return 10;
    case ENOEXEC:
      return 11;
    default:
      return 255;
  }
}

}  // namespace quill
