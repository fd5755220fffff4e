#include "commands/file_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "commands/blocks.h"
#include "commands/prompt.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "external/config.h"
#include "external/startup.h"
#include "ui/messages.h"

namespace quill {

namespace {

constexpr const char* kNoName = "NONAME##.ASM";

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The editor's own files in StartDir: a save over one of them would destroy
// the document it is reading, or the block or the lock.
bool IsEditorFile(const struct stat& st) {
  return SameFile(st, ed.WorkFilePath) || SameFile(st, BlockFilePath()) ||
         SameFile(st, ScratchFilePath()) || SameFile(st, LockFilePath());
}

void FailWith(uint8_t code) {
  ShowError(code);
  ed.FileName = ed.PrevFileName;
}

}  // namespace

void LoadPrompt() {
  StartPrompt("LOAD (" + ShownFileName() + "):");
  ed.PromptMode = 2;
  ed.MinCol = 21;
}

void SavePrompt() {
  StartPrompt("SAVE (" + ShownFileName() + "):");
  ed.PromptMode = 3;
  ed.MinCol = 21;
}

void ChangeDirPrompt() {
  StartPrompt("Change dir to (full path):");
  ed.PromptMode = 4;
  ed.MinCol = 27;
}

std::string TypedAnswer() {
  int from;
  if (ed.PromptMode != 0 && ed.MinCol >= 2 && ed.MinCol <= 81 && ed.EditBuf[ed.MinCol - 1] == ':') {
    from = ed.MinCol;
  } else {
    int colon = 1;
    while (colon <= 80 && ed.EditBuf[colon] != ':') ++colon;
    from = colon + 1;
  }
  std::string s;
  for (int i = from; i <= 80 && ed.EditBuf[i] != 0; ++i)
    s.push_back(static_cast<char>(ed.EditBuf[i]));
  return s;
}

void ParseFileName() {
  const std::string typed = TypedAnswer();
  if (typed.empty()) return;
  auto at = [&](size_t i) -> char { return i < typed.size() ? typed[i] : '\0'; };
  std::string name(12, ' ');
  size_t n = 0;  // characters copied, the one that ends the copy included
  char c;
  do {
    c = at(n);
    name[n++] = c;
  } while (c != '\0' && c != '.' && n < 9);
  if (c == '.') {
    // Up to three extension characters; a NUL stands for each one missing.
    if (at(n) != '\0')
      for (size_t j = 0; j < 3; ++j) name[n + j] = at(n + j);
  } else if (c == '\0') {
    name.replace(n - 1, 4, ".asm");
  } else {
    ed.PendingError = 4;
  }
  ed.FileName = name;
}

std::string SourcePath() {
  std::string name = ed.FileName;
  size_t end = name.find_last_not_of(' ');
  name.resize(end == std::string::npos ? 0 : end + 1);
  if (size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  return ed.WorkDir + name;
}

void LoadFile() {
  ed.PrevFileName = ed.FileName;
  ParseFileName();
  if (ed.PendingError == 0) {
    const std::string path = SourcePath();
    struct stat st {};
    TextReader source;
    // Only regular files: a FIFO would hang the open, a device the read.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && source.Open(path)) {
      ImportSource(source);
      return;
    }
    ed.PendingError = 2;
  }
  FailWith(ed.PendingError);
}

void ImportSource(TextReader& source) {
  ShowMessage("Loading...");
  // Built beside WorkFile and put in its place in one step: the source may
  // be WorkFile itself, and an interruption leaves one document whole. The
  // old scratch file goes first, in case it is the source.
  const std::string scratch = ScratchFilePath();
  unlink(scratch.c_str());
  TextWriter out;
  if (!out.Create(scratch)) FatalIoStop(errno, scratch);
  std::string line;
  source.ReadLineInto(line, kLineMax);
  do {
    out.WriteLine(line);
    source.ReadLineInto(line, kLineMax);
  } while (!source.Eof());
  out.Write(line);
  out.Put(kCtrlZ);
  out.Close();
  if (!ReplaceFile(scratch, ed.WorkFilePath)) FatalIoStop(errno, ed.WorkFilePath);

  TextReader wf;
  OpenWorkFile(wf);
  source.Close();
  ClearEditLine();
  CountLines(wf);
  wf.Close();
  ed.CurLine = 1;
  ed.CursorCol = 1;
  ed.BlockBegin = 1;
  ed.BlockEnd = 0;
  WriteBlockFile();
  // After the block file, whose creation would make the index doubt WorkFile.
  NoteImport();
  RedrawText(1);
}

void SaveFile() {
  ed.PrevFileName = ed.FileName;
  ParseFileName();
  if (ed.PendingError == 0) {
    const std::string path = SourcePath();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      WriteDocument(path);
    } else if (!S_ISREG(st.st_mode) || IsEditorFile(st)) {
      ed.PendingError = 24;
    } else {
      // Asked even when the file cannot be read: it exists all the same.
      if (!Confirm("Overwrite")) return;
      WriteDocument(path);
    }
  }
  if (ed.PendingError != 0) {
    FailWith(ed.PendingError);
    ClearEditLine();
  }
}

void WriteDocument(const std::string& path) {
  TextWriter out;
  if (!out.Create(path)) {
    ed.PendingError = 24;
    return;
  }
  ShowMessage("Saving...");
  TextReader wf;
  OpenWorkFile(wf);
  std::string line;
  line.reserve(kLineMax);
  for (LineNo i = 1; i < ed.LineCount; ++i) {
    wf.ReadLineInto(line, kLineMax);
    out.WriteLine(line);
  }
  wf.ReadLineInto(line, kLineMax);
  out.Write(line);
  out.Put(kCtrlZ);
  out.Close(true);
  wf.Close();
  ClearEditLine();
}

namespace {

// The typed path as later opens must see it. They resolve a relative WorkDir
// against StartDir; when the directory picker has left another directory
// current, a relative path is entered from there, so that directory goes in
// front of it.
std::string FromCurrentDir(const std::string& path) {
  struct stat here {};
  struct stat start {};
  if (path.starts_with('/') || stat(".", &here) != 0 ||
      (stat(ed.StartDir.c_str(), &start) == 0 && here.st_dev == start.st_dev &&
       here.st_ino == start.st_ino))
    return path;
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return path;
  std::string full = cwd;
  free(cwd);
  if (full.back() != '/') full += '/';
  return full + path;
}

}  // namespace

void ChangeDir() {
  const std::string path = TypedAnswer();
  if (!path.empty()) {
    const std::string dir = FromCurrentDir(path);
    if (chdir(path.c_str()) != 0) {
      ShowError(22);
    } else {
      ed.WorkDir = StripDirSlash(dir);
      if (ed.WorkDir.back() != '/') ed.WorkDir += '/';
      if (chdir(StripDirSlash(ed.StartDir).c_str()) != 0) FatalIoStop(errno, ed.StartDir);
    }
  }
  ClearEditLine();
}

void ClearText() {
  if (!Confirm("Clear text")) return;
  {
    TextWriter wf;
    if (!wf.Create(ed.WorkFilePath)) FatalIoStop(errno, ed.WorkFilePath);
    wf.Close();
  }
  TextReader wf;
  OpenWorkFile(wf);
  CountLines(wf);
  wf.Close();
  ed.CurLine = 1;
  ed.FileName = kNoName;
  ed.BlockBegin = 1;
  ed.BlockEnd = 0;
  WriteBlockFile();
  RedrawText(1);
}

std::string ShownFileName() {
  std::string name = ed.FileName;
  for (char& c : name)
    if (c == '\0') c = ' ';
  return name;
}

}  // namespace quill
