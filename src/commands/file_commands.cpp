#include "commands/file_commands.h"

#include "commands/prompt.h"
#include "core/edit_line.h"
#include "core/editor_state.h"

namespace quill {

void LoadPrompt() {
  StartPrompt("LOAD (" + ed.FileName + "):");
  ed.PromptMode = 2;
  ed.MinCol = 21;
}

void SavePrompt() {
  StartPrompt("SAVE (" + ed.FileName + "):");
  ed.PromptMode = 3;
  ed.MinCol = 21;
}

void ChangeDirPrompt() {
  StartPrompt("Change dir to (full path):");
  ed.PromptMode = 4;
  ed.MinCol = 27;
}

void LoadFile() { ClearEditLine(); }
void SaveFile() { ClearEditLine(); }
void ChangeDir() { ClearEditLine(); }
void ParseFileName() {}
void ImportSource(TextReader&) {}
void WriteDocument(const std::string&) {}
void ClearText() {}
std::string SourcePath() { return {}; }

}  // namespace quill
