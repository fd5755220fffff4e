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
// leaves FileName alone. A name that does not fit (a base of 9 or more, an
// extension of 4 or more, a second dot) sets PendingError 4; one with a "/"
// or ".." sets 23, so that Load and Save stay inside WorkDir.
void ParseFileName();
// Replaces the document by the source's text; position and block reset.
// Lines cut or text left unread are named on the status line. When WorkFile
// cannot be written, PendingError 24 and the document stays as it was.
bool ImportSource(TextReader& source);
// Writes the document to path, every line but the last ended by CR LF and a
// Ctrl-Z after the last. The file is written beside path and renamed over
// it, so path is always the old file or the new one, whole. PendingError 24
// when that fails; path is then as it was.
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
