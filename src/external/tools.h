// Running the assembler, the linker, the debugger, the built program and a shell.
#pragma once

#include <string>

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
// blank dropped) with cmdLine split into words, waits for a key and reports
// the outcome.
void RunProgram(const std::string& path, const std::string& cmdLine);

}  // namespace quill
