/*
 * Builds tmux command lines, runs each through a shell and reads back what it prints. The screen,
 * the program and its status live in the tmux server; the object keeps just the name of its
 * socket. Errors are not reported: a command that fails looks like one that printed nothing. The
 * program handles keys at its own pace, so a test sends input and then polls with a waiting
 * method.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/editor_fixture.h"

namespace quill::testing {

// The command's exit status is dropped, and a failed popen gives the same empty string as a
// command without output.
std::string RunCapture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// Inside single quotes sh takes everything but the quote itself literally, so a quote closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::string MakeSampleWorkspace() {
  namespace fs = std::filesystem;
  std::string ws = MakeTempDir();
  fs::copy(fs::path(QUILL_SOURCE_DIR) / "data", ws,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return ws;
}

TmuxSession::TmuxSession(const std::string& cwd, const std::string& command, int cols, int rows) {
  static std::atomic<int> counter{0};
  socket_ = "quilltest-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  std::string inner = "cd " + ShellQuote(cwd) + " && exec " + command;
  // Quoted twice: the inner pair is for sh -c, the outer for the shell that popen starts, so tmux
  // gets the whole command as one argument.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
       " " + ShellQuote("sh -c " + ShellQuote(inner)));
  // Without this the pane would close with the program, and its last screen and exit status could
  // no longer be read.
  Tmux("set-option -g remain-on-exit on");
  Tmux("set-option -g status off");
  Tmux("set-option -g escape-time 0");
  Resize(cols, rows);
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
}

std::string TmuxSession::Tmux(const std::string& args) {
  return RunCapture("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  for (const auto& k : keys) {
    Tmux("send-keys -t 0 " + ShellQuote(k));
    // Separate keys, so that an Esc is never glued to the key after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

void TmuxSession::Text(const std::string& text) {
  // With -l tmux looks up no key names: "Enter" is typed as five letters.
  Tmux("send-keys -t 0 -l " + ShellQuote(text));
}

void TmuxSession::TypeLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    Text(l);
    Keys({"Enter"});
  }
}

void TmuxSession::Resize(int cols, int rows) {
  Tmux("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxSession::Capture(bool escapes) {
  return Tmux(std::string("capture-pane -p -t 0") + (escapes ? " -e" : ""));
}

std::vector<std::string> TmuxSession::Lines() {
  std::vector<std::string> lines;
  std::string s = Capture(), cur;
  for (char c : s) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

bool TmuxSession::WaitFor(const std::function<bool(const std::string&)>& pred,
                          std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The screen is tested before the clock, so pred runs at least once, even with a zero timeout.
    if (pred(Capture())) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, timeout);
}

std::optional<int> TmuxSession::ExitStatus() {
  std::string s = Tmux("display-message -p -t 0 '#{pane_dead} #{pane_dead_status}'");
  // A program that ended with 3 gives "1 3", a running one starts with 0. No output at all also
  // counts as not ended.
  if (s.size() < 2 || s[0] != '1') return std::nullopt;
  if (s.size() < 3 || s[2] < '0' || s[2] > '9') {
    // Dead but not reaped: a loaded tmux 3.3 can miss the child's SIGCHLD
    // and then never learns the status. A job of its own that ends makes it
    // reap every child that has ended.
    Tmux("run-shell true");
    // WaitExit asks again after 50 ms and can then find the status.
    return std::nullopt;
  }
  return std::stoi(s.substr(2));
}

std::optional<int> TmuxSession::WaitExit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto st = ExitStatus()) return st;
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int TmuxSession::PanePid() {
  std::string s = Tmux("display-message -p -t 0 '#{pane_pid}'");
  return s.empty() ? -1 : std::stoi(s);
}

}  // namespace quill::testing
