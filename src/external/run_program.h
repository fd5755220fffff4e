// Starting one external program without a shell and waiting for it, with
// the controlling terminal handed to it for the time it runs.
#pragma once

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

// Runs path with args as argv[1..] and waits until it has ended. A path
// without '/' is searched on PATH. Returns 0 when the program started
// (whatever became of it), else the errno of the failed start.
//
// Where the editor owns the foreground of a controlling terminal, the
// program runs in a process group of its own that gets the foreground; the
// editor ignores SIGINT and SIGQUIT meanwhile, continues a program that is
// stopped (there is no job of the editor's to stop with it), and afterwards
// takes the foreground back, restores the terminal's modes as they were
// and drops input that the program left unread.
int SpawnAndWait(const std::string& path, const std::vector<std::string>& args);

// The DOS error code of a failed start: 2, 3, 5, 8, 10, 11, or 255, which
// has no message of its own and shows as an unknown error.
uint8_t ExecErrorCode(int err);

}  // namespace quill
