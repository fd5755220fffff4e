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

}  // namespace quill
