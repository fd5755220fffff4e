// Starting one external program without a shell and waiting for it, with
// the controlling terminal handed to it for the time it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The words of an argument text: blanks (space, tab) separate them, and a
// double quote starts or ends a group in which blanks are part of the word;
// the quotes themselves are dropped, and "" is an empty word. Every other
// byte, ';', '|', '$' and '\' included, is passed on as it is.
std::vector<std::string> SplitArgs(std::string_view text);

// How a run ended.
struct RunOutcome {
  int startError = 0;  // errno of a start that failed, else 0
  int exitCode = 0;    // the status the program exited with
  int signal = 0;      // the signal that ended it, else 0
  bool Succeeded() const { return startError == 0 && signal == 0 && exitCode == 0; }
};

// Standard output and error of a run taken through a pipe: passed on to
// relayFd as they come (none when -1) and kept, the last `limit` bytes of
// them. Standard input stays the terminal.
struct OutputCapture {
  int relayFd = -1;
  size_t limit = 64 * 1024;
  std::string text;
  bool truncated = false;  // text lost its beginning (cut at a line start)
};

// Runs path with args as argv[1..] and waits until it has ended. A path
// without '/' is searched on PATH. With capture, the program's output goes
// through it; the wait then ends when the program has ended, even if a
// program it left behind still holds the pipe.
//
// Where the editor owns the foreground of a controlling terminal, the
// program runs in a process group of its own that gets the foreground; the
// editor ignores SIGINT and SIGQUIT meanwhile, continues a program that is
// stopped (there is no job of the editor's to stop with it), and afterwards
// takes the foreground back, restores the terminal's modes as they were
// and drops input that the program left unread.
RunOutcome SpawnAndWait(const std::string& path, const std::vector<std::string>& args,
                        OutputCapture* capture = nullptr);

// "Exit code N" or "Ended by signal N (SIGNAME)"; empty for a success or a
// start that failed.
std::string OutcomeText(const RunOutcome& o);

// The DOS error code of a failed start: 2, 3, 5, 8, 10, 11, or 255, which
// has no message of its own and shows as an unknown error.
uint8_t ExecErrorCode(int err);

}  // namespace quill
