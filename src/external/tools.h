// Running the assembler, the linker, the debugger, the built program and a shell.
#pragma once

#include <string>
#include <vector>

#include "external/diagnostics.h"
#include "external/run_program.h"

namespace quill {

void AsmPrompt();
void LinkPrompt();
void DebugPrompt();
void ExecPrompt();
void RunAsm();
void RunLink();
void RunDebug();
void RunExec();
void DosShell();

// args := the argument text of the tool prompt on the edit line; base := the
// base name of FileName (up to and including its first dot, else all 12
// characters) followed by ext.
void SplitToolLine(std::string& args, std::string& base, const std::string& ext);

// Clears the screen, shows "Exec:" and the command, runs path (one trailing
// blank dropped) with cmdLine split into words and waits for a key. A start
// that failed is shown at once ("File not found: NAME"), a success as
// "Exec successful."; any other end is the caller's to show with ReportEnd
// once the editor screen is back.
RunOutcome RunProgram(const std::string& path, const std::string& cmdLine);
// "Exit code N" or "Ended by signal N (SIGNAME)" on the status line, with
// the error beep; nothing for a success or a failed start.
void ReportEnd(const RunOutcome& outcome);

// The last assembler or linker run: its output (the last 64 KB) and what was
// read from it. F8 and F7 walk the diagnostics, Alt+O shows the output.
struct LastRun {
  bool ran = false;
  std::string output;
  bool truncated = false;
  std::vector<Diagnostic> diagnostics;
  int current = -1;  // index of the diagnostic last shown, -1 before the first
  uint32_t document = 0;  // the DocumentSerial its line numbers belong to
};
const LastRun& LastToolRun();
void ForgetLastRun();  // as before any run
void NextDiagnostic();
void PrevDiagnostic();
// Replaces the last run by this output, read against the working copy with
// runDir as the tool's directory, and repaints the text: around its first
// error (else its first warning), whose text the status line then shows.
// Returns false when there was none; the position is then kept.
bool TakeToolOutput(const std::string& output, bool truncated, const std::string& runDir);

}  // namespace quill
