// Load, Save, Change dir and New.
#pragma once

#include <string>

#include "platform/files.h"

namespace quill {

void LoadPrompt();       // Alt+L
void SavePrompt();       // Alt+S
void ChangeDirPrompt();  // Alt+A
void LoadFile();
void SaveFile();
void ChangeDir();
// The typed name into FileName by the 8.3 rules: at most 8 characters of
// base, up to 3 of extension, ".asm" when none was typed. Nothing typed
// leaves FileName alone; a base of 9 or more sets PendingError 4.
void ParseFileName();
// Replaces the document by the source's text; position and block reset.
void ImportSource(TextReader& source);
// Writes the document to path, every line but the last ended by CR LF and a
// Ctrl-Z after the last. PendingError 24 when path cannot be created.
void WriteDocument(const std::string& path);
void ClearText();  // Alt+N
// FileName as a prompt shows it: painting stops at a NUL (a short
// extension's empty places), which would hide the rest of the prompt and the
// answer typed after it.
std::string ShownFileName();
// WorkDir + FileName without its trailing blanks, ended at its first NUL.
std::string SourcePath();
// What was typed after the active prompt. Read from the prompt's own closing
// colon, so that a ':' inside a remembered name or search text shown in the
// prompt does not cut the answer; with no prompt, after the first ':'.
std::string TypedAnswer();

}  // namespace quill
