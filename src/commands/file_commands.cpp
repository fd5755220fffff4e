#include "commands/file_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/messages.h"
#include "core/prompt_line.h"
#include "core/screen.h"
#include "core/undo.h"
#include "platform/files.h"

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

// A byte of the source by its offset, leaving the reader where it was; -1
// past the end.
int ByteAt(const TextReader& source, int64_t offset) {
  unsigned char c;
  if (offset < 0 || ::pread(source.fd(), &c, 1, offset) != 1) return -1;
  return c;
}

bool IsLineEnd(int c) {
  return c == '\r' || c == '\n';
}

// The line end that ends just before offset; LF when there is none, as
// for a source of one line without one.
std::string LineEndBefore(const TextReader& source, int64_t offset) {
  if (ByteAt(source, offset - 1) == '\r') return "\r";
  if (ByteAt(source, offset - 1) != '\n') return "\n";
  return ByteAt(source, offset - 2) == '\r' ? "\r\n" : "\n";
}

void SetLinuxForm() {
  ed.SourceLineEnd = "\n";
  ed.SourceFinalLineEnd = true;
  ed.SourceCtrlZ = false;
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
  if (typed.find('/') != std::string::npos || typed.find("..") != std::string::npos) {
    ed.PendingError = 23;
    return;
  }
  // Cutting such a name would give another file's name.
  const size_t dot = typed.find('.');
  if (dot != std::string::npos &&
      (typed.find('.', dot + 1) != std::string::npos || typed.size() - dot - 1 > 3) && dot <= 8) {
    ed.PendingError = 4;
    return;
  }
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
      if (ImportSource(source)) return;
    } else {
      ed.PendingError = 2;
    }
  }
  FailWith(ed.PendingError);
}

bool ImportSource(TextReader& source) {
  if (ed.Modified && !Confirm("Discard changes and load")) {
    source.Close();
    ed.FileName = ed.PrevFileName;
    ClearEditLine();
    return true;  // declined: nothing to report
  }
  ShowMessage("Loading...");
  // Built beside WorkFile and put in its place in one step: the source may
  // be WorkFile itself, and an interruption leaves one document whole. The
  // old scratch file goes first, in case it is the source.
  const std::string scratch = ScratchFilePath();
  unlink(scratch.c_str());
  TextWriter out;
  if (!out.Create(scratch)) {
    ed.PendingError = 24;
    return false;
  }
  // One character more than is kept tells a cut line from a full one.
  int64_t cut = 0;
  std::string line;
  auto readLine = [&] {
    source.ReadLineInto(line, kLineMax + 1);
    if (line.size() > kLineMax) {
      ++cut;
      line.resize(kLineMax);
    }
  };
  readLine();
  // The new form is taken over once the journal has the old one.
  const std::string lineEnd = LineEndBefore(source, source.Tell());
  // Counted and marked for the line index while copying, so that no second
  // pass is needed; the marks thin out as the index's do, to stay few.
  constexpr size_t kMaxStarts = 1024;
  std::vector<std::pair<LineNo, int64_t>> starts;
  int64_t spacing = 32;
  int64_t written = 0;  // lines written with their line end
  auto wrote = [&] {
    ++written;
    if (written % spacing == 0)
      starts.emplace_back(static_cast<LineNo>(written + 1), out.written());
  };
  out.WriteLine(line);
  wrote();
  int64_t lastStart;
  for (;;) {
    // Stretches already in WorkFile's form go across whole; the rest, and
    // the last line, which is written apart, line by line.
    written += source.CopyWrittenForm(out, kLineMax, written + 1, spacing, starts);
    if (starts.size() > kMaxStarts) {
      spacing *= 2;
      std::erase_if(starts, [&](const auto& s) { return (s.first - 1) % spacing != 0; });
    }
    lastStart = source.Tell();
    readLine();
    if (source.Eof()) break;
    out.WriteLine(line);
    wrote();
  }
  const int64_t textEnd = source.Tell();
  const bool finalLineEnd = IsLineEnd(ByteAt(source, textEnd - 1));
  const bool ctrlZ = ByteAt(source, textEnd) == kCtrlZ;
  out.Write(line);
  // An empty last line read with its line end is a line of the source; a
  // Ctrl-Z right after the line end before it would end the document there.
  const bool closeEmpty = line.empty() && textEnd > lastStart;
  if (closeEmpty) out.Write("\r\n");
  const int64_t lineCount = written + (line.empty() && !closeEmpty ? 0 : 1);
  out.Put(kCtrlZ);
  // Stopped at a Ctrl-Z that is not the last byte: text was left unread.
  const bool leftUnread = textEnd + 1 < source.stamp().size;
  JournalReplaceAll(ed.PrevFileName);
  if (!CommitWorkFile(out)) {
    ed.PendingError = 24;
    return false;
  }
  ed.SourceLineEnd = lineEnd;
  ed.SourceFinalLineEnd = finalLineEnd;
  ed.SourceCtrlZ = ctrlZ;
  JournalCommit();

  source.Close();
  ClearEditLine();
  ed.LineCount = static_cast<LineNo>(lineCount);
  ed.CurLine = 1;
  ed.CursorCol = 1;
  ed.BlockBegin = 1;
  ed.BlockEnd = 0;
  WriteBlockFile();
  // After the block file, whose creation would make the index doubt WorkFile.
  std::erase_if(starts, [&](const auto& s) { return s.first > ed.LineCount; });
  NoteImport(starts);
  RedrawText(1);
  NoteDocumentReplaced(true);
  std::string lost;
  if (cut > 0)
    lost = std::to_string(cut) + (cut == 1 ? " line" : " lines") + " cut to 255 characters";
  if (leftUnread)
    lost += lost.empty() ? "Text after a Ctrl-Z not loaded" : "; text after a Ctrl-Z not loaded";
  if (!lost.empty()) ShowNote(lost);
  return true;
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
  } else {
    NoteDocumentSaved();
  }
}

void WriteDocument(const std::string& path) {
  TextWriter out;
  if (!out.CreateBeside(path)) {
    ed.PendingError = 24;
    return;
  }
  ShowMessage("Saving...");
  TextReader wf;
  OpenWorkFile(wf);
  std::string line;
  line.reserve(kLineMax);
  // In the form the source came in, so that only changed lines differ.
  for (LineNo i = 1; i < ed.LineCount; ++i) {
    wf.ReadLineInto(line, kLineMax);
    out.Write(line);
    out.Write(ed.SourceLineEnd);
  }
  wf.ReadLineInto(line, kLineMax);
  out.Write(line);
  if (ed.SourceFinalLineEnd) out.Write(ed.SourceLineEnd);
  if (ed.SourceCtrlZ) out.Put(kCtrlZ);
  wf.Close();
  if (!CommitFile(out, path, true)) {
    ed.PendingError = 24;
    return;
  }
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
  if (!Confirm(ed.Modified ? "Discard changes and clear text" : "Clear text")) return;
  JournalReplaceAll(ed.FileName);
  {
    TextWriter wf;
    if (!wf.Create(ScratchFilePath()) || !CommitWorkFile(wf)) {
      ShowError(24);
      return;
    }
  }
  ed.FileName = kNoName;
  SetLinuxForm();
  JournalCommit();
  TextReader wf;
  OpenWorkFile(wf);
  CountLines(wf);
  wf.Close();
  ed.CurLine = 1;
  ed.BlockBegin = 1;
  ed.BlockEnd = 0;
  WriteBlockFile();
  RedrawText(1);
  NoteDocumentReplaced(false);
}

std::string ShownFileName() {
  std::string name = ed.FileName;
  for (char& c : name)
    if (c == '\0') c = ' ';
  return name;
}

}  // namespace quill
