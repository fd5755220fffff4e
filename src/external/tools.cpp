#include "external/tools.h"

#include "commands/prompt.h"
#include "core/edit_line.h"
#include "core/editor_state.h"

namespace quill {

namespace {
void Start(const std::string& text, uint8_t mode, uint8_t minCol) {
  StartPrompt(text);
  ed.PromptMode = mode;
  ed.MinCol = minCol;
}
}  // namespace

void AsmPrompt() { Start("ASM:" + ed.AsmArgs, 5, 5); }
void LinkPrompt() { Start("LINK:" + ed.LinkArgs, 6, 6); }
void DebugPrompt() { Start("DEBUG:" + ed.DebugArgs, 9, 7); }
void ExecPrompt() { Start("Exec (" + ed.FileName + "):", 8, 21); }
void RunAsm() { ClearEditLine(); }
void RunLink() { ClearEditLine(); }
void RunDebug() { ClearEditLine(); }
void RunExec() { ClearEditLine(); }
void DosShell() {}

}  // namespace quill
