// Start-up and exit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quill {

// Returns normally only when the editor is ready; a failure writes its lines
// and ends the program through FatalStop.
void StartUp();
// Alt+X: returns when the user declines, else ends the program with code 0.
void ExitProgram();
// Shows the cursor, gives the terminal back and ends with exit code 1 (0
// would tell the shell that the failed start succeeded).
[[noreturn]] void FatalStop();
void SetCursorShape(bool visible);

// The plain terminal before the editor screen exists: the start-up lines and
// the cursor's visibility go there as bytes, lines ending in CR LF. main
// points it at the terminal; until then nothing is written.
void SetPlainOutput(std::function<void(std::string_view)> out);

// How the program ends: std::exit unless replaced. Tests install one that
// throws, to see the code without ending.
void SetProgramExit(void (*fn)(int code));
[[noreturn]] void EndProgram(int code);

// Erases the lock file and lets the lock go (the program is ending).
void ReleaseStartLock();

// WorkFile at start-up. One that holds text (left by a kill or a signal) is
// offered for recovery on a plain line: y keeps it as the document; any
// other key moves it to a backup (BackupPath) named on the status line, and
// the document starts empty. True when the old text became the document.
bool RecoverOrStartEmpty();
// The first free name of "newasm.bak", "newasm.b01" .. "newasm.b99" in
// StartDir; empty when all are taken. An older backup is never overwritten.
std::string BackupPath();

}  // namespace quill
