// The real binary in a real terminal emulator: a private tmux server with one
// pane of the given size, keys sent with send-keys, the screen read back with
// capture-pane.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quill::testing {

// Runs a shell command, returns its standard output.
std::string RunCapture(const std::string& cmd);
// Single-quotes s for sh.
std::string ShellQuote(const std::string& s);
// A new temporary directory holding a copy of the shipped sample workspace
// (data/), ending in "/".
std::string MakeSampleWorkspace();

class TmuxSession {
 public:
  // Starts `command` (run by sh in cwd) in a detached cols x rows pane.
  TmuxSession(const std::string& cwd, const std::string& command, int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names, e.g. "F10", "Down", "M-x", "C-b", "Enter".
  void Keys(const std::vector<std::string>& keys);
  void Text(const std::string& text);  // literal text
  // Types each line and commits it with Enter.
  void TypeLines(const std::vector<std::string>& lines);
  void Resize(int cols, int rows);
  // The pane's rows; with escapes, SGR sequences included (capture-pane -e).
  std::string Capture(bool escapes = false);
  std::vector<std::string> Lines();
  // Polls until pred holds for the captured screen or the time runs out.
  bool WaitFor(const std::function<bool(const std::string&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The exit status once the program has ended, else nothing.
  std::optional<int> ExitStatus();
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  int PanePid();

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
};

}  // namespace quill::testing
