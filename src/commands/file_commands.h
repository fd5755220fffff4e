// Load, Save, Change dir and New.
#pragma once

#include <string>

#include "platform/files.h"

namespace quill {

void LoadPrompt();
void SavePrompt();
void ChangeDirPrompt();
void LoadFile();
void SaveFile();
void ChangeDir();
void ParseFileName();
void ImportSource(TextReader& source);
void WriteDocument(const std::string& path);
void ClearText();
// WorkDir + FileName without its trailing blanks, ended at its first NUL.
std::string SourcePath();

}  // namespace quill
