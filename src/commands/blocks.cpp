#include "commands/blocks.h"

#include <cerrno>
#include <cstdio>

#include "asm/adjust.h"
#include "core/document.h"
#include "core/messages.h"
#include "core/screen.h"

namespace quill {

namespace {

// A longer first line is no count: no document comes near a billion lines.
constexpr size_t kCountDigitsMax = 9;

// A block file removed from outside reads as no block (no lines at all).
bool OpenBlockFile(TextReader& bf) {
  return bf.Open(BlockFilePath());
}

// The count on the first line of the block file; 0 for anything but a plain
// decimal number.
LineNo BlockCount(const std::string& line) {
  if (line.empty() || line.size() > kCountDigitsMax) return 0;
  LineNo n = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Where the cursor goes after lines c..b have been deleted, for a cursor
// that stood on line a: on the same text line when it was outside the block,
// on the line that followed the block when it was inside.
LineNo PlaceAfterDelete(LineNo a, LineNo c, LineNo b) {
  LineNo line = a <= c ? a : a <= b ? c : a - (b - c + 1);
  return line > ed.LineCount ? ed.LineCount : line;
}

// Deleting every line leaves the one empty line that a document always has,
// and no block.
bool EmptyDocument() {
  DocumentPass pass;
  if (!pass.Begin()) return false;
  pass.Write("");
  if (!pass.Finish()) return false;
  ed.LineCount = 1;
  ed.CurLine = 1;
  ed.BlockBegin = 1;
  ed.BlockEnd = 0;
  return true;
}

bool BlockInDocument() {
  return ed.BlockBegin >= 1 && ed.BlockEnd <= ed.LineCount;
}
bool CursorInBlock() {
  return ed.BlockBegin <= ed.CurLine && ed.CurLine <= ed.BlockEnd;
}

}  // namespace

void MarkBlockBegin() {
  const LineNo old = ed.BlockBegin;
  ed.BlockBegin = ed.CurLine;
  if (!WriteBlockFile()) ed.BlockBegin = old;
  RedrawText(1);
}

void MarkBlockEnd() {
  const LineNo old = ed.BlockEnd;
  ed.BlockEnd = ed.CurLine;
  if (!WriteBlockFile()) ed.BlockEnd = old;
  RedrawText(1);
}

void ConvertBlock() {
  const uint64_t failures = DocumentPass::Failures();
  ConverText(ed.BlockBegin, ed.BlockEnd);
  // A pass that failed has said so and changed nothing; a second error for
  // the block file would only repeat it.
  if (DocumentPass::Failures() != failures) return;
  WriteBlockFile();
}

// The block file's lines go in after line CurLine in one pass.
void PasteBlock() {
  TextReader bf;
  OpenBlockFile(bf);
  bf.ReadLineInto(ed.CommitText, kLineMax);
  const LineNo n = BlockCount(ed.CommitText);
  if (n == 0) return;
  if (ed.CurLine < 1 || ed.CurLine > ed.LineCount) return;  // never so between commands
  DocumentPass pass;
  if (!pass.Begin()) return;
  pass.Copy(ed.CurLine);
  for (LineNo i = 0; i < n; ++i) {
    bf.ReadLineInto(ed.CommitText, kLineMax);
    pass.Write(ed.CommitText);
  }
  pass.CopyRest();
  if (!pass.Finish()) return;
  ed.LineCount += n;
  ed.BlockBegin = ed.CurLine + 1;
  ed.BlockEnd = ed.CurLine + n;
  ed.CurLine += n;
  RedrawText(1);
}

void DeleteBlock(bool keepFile) {
  if (ed.BlockEnd < ed.BlockBegin) return;
  if (!BlockInDocument()) return;  // never so between commands
  const LineNo a = ed.CurLine, c = ed.BlockBegin, b = ed.BlockEnd;
  if (c == 1 && b == ed.LineCount) {
    if (!EmptyDocument()) return;
  } else {
    DocumentPass pass;
    if (!pass.Begin()) return;
    pass.Copy(c - 1);
    pass.Skip(b - c + 1);
    pass.CopyRest();
    if (!pass.Finish()) return;
    ed.LineCount -= b - c + 1;
    ed.BlockEnd = c - 1;
    ed.CurLine = PlaceAfterDelete(a, c, b);
  }
  if (!keepFile) WriteBlockFile();
  RedrawText(1);
}

// The block file takes the block's text, then one pass leaves the block out
// where it stood and puts it back after the cursor line.
void MoveBlock() {
  if (ed.BlockEnd < ed.BlockBegin || CursorInBlock()) return;
  // Never so between commands.
  if (!BlockInDocument() || ed.CurLine < 1 || ed.CurLine > ed.LineCount) return;
  if (!WriteBlockFile()) return;
  const LineNo a = ed.CurLine, c = ed.BlockBegin, b = ed.BlockEnd, n = b - c + 1;
  TextReader bf;
  if (!OpenBlockFile(bf)) {
    ShowError(24);
    return;
  }
  bf.SkipLine();
  DocumentPass pass;
  if (!pass.Begin()) return;
  auto insertBlock = [&] {
    for (LineNo i = 0; i < n; ++i) {
      bf.ReadLineInto(ed.CommitText, kLineMax);
      pass.Write(ed.CommitText);
    }
  };
  if (a < c) {
    pass.Copy(a);
    insertBlock();
    pass.Copy(c - 1 - a);
    pass.Skip(n);
  } else {
    pass.Copy(c - 1);
    pass.Skip(n);
    pass.Copy(a - b);
    insertBlock();
  }
  pass.CopyRest();
  if (!pass.Finish()) return;
  if (a < c) {
    ed.BlockBegin = a + 1;
    ed.BlockEnd = a + n;
    ed.CurLine = a + n;
  } else {
    ed.BlockBegin = a - n + 1;
    ed.BlockEnd = a;
  }
  RedrawText(1);
}

}  // namespace quill
