#include "core/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "core/commit_burst.h"
#include "core/edit_line.h"
#include "core/line_index.h"
#include "core/messages.h"
#include "core/screen.h"
#include "core/undo.h"

namespace quill {

namespace {

// Block lines are kept to this many characters in the block file.
constexpr size_t kBlockLineMax = 80;

// The WorkFile this editor last wrote, held open: when its name is removed
// or replaced from outside between commands, the text is still here.
struct HeldWorkFile {
  int fd = -1;
  std::string path;
  uint64_t dev = 0, ino = 0;
} held;

void Hold(int fd) {
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) != 0) {
    close(fd);
    fd = -1;
  }
  ReleaseWorkFile();
  if (fd < 0) return;
  held = {fd, ed.WorkFilePath, st.st_dev, st.st_ino};
}

bool HeldFor(const std::string& path) {
  return held.fd >= 0 && held.path == path;
}

bool PutBackWorkFile() {
  struct stat st {};
  if (fstat(held.fd, &st) != 0) return false;
  TextWriter out;
  if (!out.Create(ScratchFilePath())) return false;
  out.CopyRange(held.fd, 0, st.st_size);
  if (!CommitWorkFile(out)) return false;
  ShowNote("newasm.as~ was removed or replaced from outside: the editor put its text back");
  return true;
}

}  // namespace

std::string ScratchFilePath() {
  return ed.StartDir + "quilt$$$.tmp";
}

void ReleaseWorkFile() {
  if (held.fd >= 0) close(held.fd);
  held = {};
}

bool TryOpenWorkFile(TextReader& wf) {
  const bool opened = wf.Open(ed.WorkFilePath);
  if (!HeldFor(ed.WorkFilePath)) {
    if (opened) Hold(OpenNoFollow(ed.WorkFilePath));
    return opened;
  }
  if (opened && wf.stamp().dev == held.dev && wf.stamp().ino == held.ino) return true;
  wf.Close();
  if (!PutBackWorkFile()) return false;
  return wf.Open(ed.WorkFilePath);
}

void OpenWorkFile(TextReader& wf) {
  if (!TryOpenWorkFile(wf)) FatalIoStop(errno, ed.WorkFilePath);
}

bool CommitWorkFile(TextWriter& out) {
  // A kill needs no fsync here: the rename alone leaves one whole document.
  if (!CommitFile(out, ed.WorkFilePath, false)) return false;
  Hold(OpenNoFollow(ed.WorkFilePath));
  return true;
}

void CountLines(TextReader& wf) {
  // At least one line is read, so an empty file counts one.
  ed.LineCount = wf.Eof() ? 1 : static_cast<LineNo>(wf.SkipLines(INT64_MAX));
}

void FetchLine(bool cutLong) {
  TextReader wf;
  OpenWorkFile(wf);
  SeekLine(wf, ed.CurLine);
  std::string line;
  for (int i = 0; i <= kFetchMax; ++i) {
    int c = wf.GetLineChar();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
  }
  wf.Close();
  if (line.size() > static_cast<size_t>(kFetchMax) && cutLong) line.resize(kFetchMax);
  // The next Enter would store the first 80 characters in the line's place.
  if (line.size() > static_cast<size_t>(kFetchMax)) {
    ShowNote("Line longer than 80 characters: not fetched");
    return;
  }
  ed.ReplaceMode = true;
  ed.PromptMode = 0;
  ed.MinCol = 1;
  ShowModeLetter();
  ed.RoomFlag = true;
  ed.CursorCol = 1;
  ed.EditBuf.Clear();
  for (size_t i = 0; i < line.size(); ++i) {
    ed.EditBuf[static_cast<int>(i) + 1] = static_cast<uint8_t>(line[i]);
    ed.LastKey = static_cast<uint8_t>(line[i]);
  }
}

void RewriteDocument(int kind) {
  // A paste's lines gather while keys wait; any other rewrite writes them
  // out before it reads WorkFile.
  if (kind == 2 ? TakeIntoBurst() : (FlushBurst(), false)) return;
  JournalRewrite(kind);
  TextReader wf;
  if (!TryOpenWorkFile(wf)) {
    ShowError(24);
    return;
  }
  // Asked before the scratch file exists: creating it counts as a write,
  // after which the index no longer vouches for WorkFile.
  LineSpan span;
  const bool exact = SpanOfLine(wf, ed.CurLine, span);
  const std::string scratch = ScratchFilePath();
  TextWriter out;
  if (!out.Create(scratch)) {
    ShowError(24);
    return;
  }
  // The new line is written as the line buffer holds it: a longer text would
  // break the promise that no line of the file exceeds it.
  const std::string_view commit = std::string_view(ed.CommitText).substr(0, kLineMax);
  const bool cleanCommit = kind == 1 || commit.find_first_of("\r\n\x1a") == std::string::npos;
  int64_t byteDelta = 0;
  if (exact) {
    // The file's form is known: its bytes go across as they stand, around
    // the one line that changes. An import's last line lacks its line end.
    const bool lastOpen = span.closeLast && span.next == span.end;
    out.CopyRange(wf.fd(), 0, span.start);
    if (kind == 2) {
      out.CopyRange(wf.fd(), span.start, span.next - span.start);
      if (lastOpen) out.Write("\r\n");
    }
    if (kind == 2 || kind == 3) out.WriteLine(commit);
    byteDelta = out.written() - span.next;
    out.CopyRange(wf.fd(), span.next, span.end - span.next);
    if (span.closeLast && !lastOpen) out.Write("\r\n");
  } else {
    // Lines before CurLine; a document that ends early still gets them, empty.
    wf.CopyLines(out, ed.CurLine - 1, kLineMax);
    if (kind == 2) {
      wf.CopyLines(out, 1, kLineMax);
    } else {
      wf.SkipLine();
    }
    if (kind == 2 || kind == 3) out.WriteLine(commit);
    wf.CopyRest(out, kLineMax);
  }
  wf.Close();
  // The new document replaces the old in one step, so a failure or a kill at
  // any moment leaves one of them whole; a failed write leaves the old one
  // and the counters as they were.
  if (!CommitWorkFile(out)) {
    ShowError(24);
    return;
  }
  NoteRewrite(kind, ed.CurLine, byteDelta, exact, cleanCommit);
  JournalCommit();

  MoveCounters(kind);
  RedrawText(1);
}

void MoveCounters(int kind) {
  if (kind == 1) {
    --ed.LineCount;
    if (ed.BlockBegin <= ed.CurLine && ed.CurLine <= ed.BlockEnd) {
      --ed.BlockEnd;
    } else if (ed.CurLine < ed.BlockBegin) {
      --ed.BlockBegin;
      --ed.BlockEnd;
    }
    if (ed.CurLine == ed.LineCount + 1) --ed.CurLine;
  } else if (kind == 2) {
    ++ed.LineCount;
    if (ed.BlockBegin <= ed.CurLine && ed.CurLine <= ed.BlockEnd) {
      ++ed.BlockEnd;
    } else if (ed.CurLine < ed.BlockBegin) {
      ++ed.BlockBegin;
      ++ed.BlockEnd;
    }
    if (ed.CurLine < ed.LineCount) ++ed.CurLine;
  }
}

void DeleteLine() {
  if (ed.LineCount != 1) RewriteDocument(1);
}

void TrimCommit() {
  std::string s = ed.CommitBuf.All();
  size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  ed.CommitText = s;
}

bool DocumentPass::Begin() {
  if (!TryOpenWorkFile(in_)) {
    ++failures_;
    ShowError(24);
    return false;
  }
  if (!out_.Create(ScratchFilePath())) {
    in_.Close();
    ++failures_;
    ShowError(24);
    return false;
  }
  line_.reserve(kLineMax);  // also the 96 readable bytes Edit promises
  JournalBeforeChange();
  return true;
}

void DocumentPass::Materialize() {
  if (same_ < 0) return;
  out_.CopyRange(in_.fd(), 0, same_);
  same_ = -1;
}

const std::string& DocumentPass::Read() {
  Materialize();
  in_.ReadLineInto(line_, kLineMax);
  JournalRead(line_);
  return line_;
}

void DocumentPass::Write(std::string_view line) {
  Materialize();
  JournalWrite(line);
  out_.WriteLine(line);
}

void DocumentPass::Copy(LineNo n) {
  if (n > 0) Materialize();
  JournalKeep(n);
  if (n > 0) in_.CopyLines(out_, n, kLineMax);
}

// Lines past the end of the text are empty; leaving them unread is the same.
void DocumentPass::Skip(LineNo n) {
  Materialize();
  if (JournalRecording()) {  // the journal keeps what goes
    for (LineNo i = 0; i < n; ++i) Read();
    return;
  }
  if (n > 0) in_.SkipLines(n);
}

void DocumentPass::CopyRest() {
  if (same_ >= 0 && in_.Buffered().empty()) return;  // nothing is left
  Materialize();
  in_.CopyRest(out_, kLineMax);
}

bool DocumentPass::Finish() {
  // Lines left unread are gone from the new document too.
  if (JournalRecording())
    while (!in_.Eof()) Read();
  if (same_ >= 0 && !in_.Buffered().empty()) Materialize();  // the rest goes
  in_.Close();
  if (same_ >= 0) {
    // Not a byte differs: WorkFile stays, and the scratch file goes.
    const std::string scratch = out_.path();
    out_.Close();
    ::unlink(scratch.c_str());
    JournalCommit();
    return true;
  }
  if (CommitWorkFile(out_)) {
    JournalCommit();
    return true;
  }
  ++failures_;
  ShowError(24);
  return false;
}

std::string BlockFilePath() {
  return ed.StartDir + "block$$$.tmp";
}

namespace {

// The block file already tells of no block: a Load or New then spares the
// creation and replacement of a file, which cost more than the whole copy
// of a short document.
bool BlockFileSaysEmpty() {
  const int fd = OpenNoFollow(BlockFilePath());
  if (fd < 0) return false;
  struct stat st {};
  char text[4] = {};
  const bool empty = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 3 &&
                     pread(fd, text, 4, 0) == 3 && std::string_view(text, 3) == "0\r\n";
  close(fd);
  return empty;
}

}  // namespace

bool WriteBlockFile() {
  if (ed.BlockBegin > ed.BlockEnd && BlockFileSaysEmpty()) return true;
  TextReader wf;
  OpenWorkFile(wf);
  // Written beside it and renamed: a full disk keeps the old block whole.
  TextWriter bf;
  if (!bf.Create(ScratchFilePath())) {
    ShowError(24);
    wf.Close();
    return false;
  }
  if (ed.BlockBegin > ed.BlockEnd) {
    bf.WriteLine("0");
  } else {
    wf.SkipLines(ed.BlockBegin - 1);
    bf.WriteLine(std::to_string(ed.BlockEnd - ed.BlockBegin + 1));
    std::string line;
    for (int64_t n = ed.BlockBegin; n <= ed.BlockEnd; ++n) {
      wf.ReadLineInto(line, kBlockLineMax);
      bf.WriteLine(line);
    }
  }
  wf.Close();
  if (!CommitFile(bf, BlockFilePath(), false)) {
    ShowError(24);
    return false;
  }
  return true;
}

std::string LockFilePath() {
  return ed.StartDir + "quill$$$.lck";
}

}  // namespace quill
