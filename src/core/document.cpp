#include "core/document.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "asm/adjust.h"
#include "core/edit_line.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "ui/messages.h"

namespace quill {

std::string ScratchFilePath() {
  return ed.StartDir + "quilt$$$.tmp";
}

void OpenWorkFile(TextReader& wf) {
  if (!wf.Open(ed.WorkFilePath)) FatalIoStop(errno, ed.WorkFilePath);
}

void CountLines(TextReader& wf) {
  // At least one line is read, so an empty file counts one.
  ed.LineCount = wf.Eof() ? 1 : static_cast<LineNo>(wf.SkipLines(INT64_MAX));
}

void FetchLine() {
  ed.ReplaceMode = true;
  ed.PromptMode = 0;
  ed.MinCol = 1;
  ShowModeLetter();
  ed.RoomFlag = true;
  ed.CursorCol = 1;
  ed.EditBuf.Clear();
  TextReader wf;
  OpenWorkFile(wf);
  SeekLine(wf, ed.CurLine);
  for (int i = 1; i <= 80; ++i) {
    int c = wf.GetLineChar();
    if (c < 0) break;
    ed.EditBuf[i] = static_cast<uint8_t>(c);
    ed.LastKey = static_cast<uint8_t>(c);
  }
  wf.Close();
}

void RewriteDocument(int kind) {
  TextReader wf;
  if (!wf.Open(ed.WorkFilePath)) {
    ShowError(24);
    return;
  }
  // Asked before the scratch file exists: creating it counts as a write,
  // after which the index no longer vouches for WorkFile.
  LineSpan span;
  const bool exact = SpanOfLine(wf, ed.CurLine, span);
  const std::string scratch = ScratchFilePath();
  TextWriter out;
  if (!out.Create(scratch)) FatalIoStop(errno, scratch);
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
  out.Close();
  // The new document replaces the old in one step, so a failure or a kill at
  // any moment leaves one of them whole.
  if (!ReplaceFile(scratch, ed.WorkFilePath)) FatalIoStop(errno, ed.WorkFilePath);
  NoteRewrite(kind, ed.CurLine, byteDelta, exact, cleanCommit);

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
  RedrawText(1);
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

void StoreEditLine() {
  int kind = 2;
  if (ed.ReplaceMode) {
    ed.ReplaceMode = false;
    ShowModeLetter();
    kind = 3;
  }
  AdjustLine();
  TrimCommit();
  RewriteDocument(kind);
}

}  // namespace quill
