#include "support/reference_commands.h"

#include <string>

#include "app/main_loop.h"
#include "commands/blocks.h"
#include "core/cursor.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/messages.h"
#include "core/screen.h"
#include "platform/console.h"
#include "platform/files.h"

namespace quill {

namespace {

// The helpers below are copies of the shipped ones, so that the definitions
// stand on their own.

constexpr size_t kCountDigitsMax = 9;

bool OpenBlockFile(TextReader& bf) {
  return bf.Open(BlockFilePath());
}

LineNo BlockCount(const std::string& line) {
  if (line.empty() || line.size() > kCountDigitsMax) return 0;
  LineNo n = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

LineNo PlaceAfterDelete(LineNo a, LineNo c, LineNo b) {
  LineNo line = a <= c ? a : a <= b ? c : a - (b - c + 1);
  return line > ed.LineCount ? ed.LineCount : line;
}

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

bool CursorInBlock() {
  return ed.BlockBegin <= ed.CurLine && ed.CurLine <= ed.BlockEnd;
}

constexpr size_t kConvertMax = 80;

void BlankNuls(LineBuf& line) {
  for (int i = 1; i <= 80; ++i)
    if (line[i] == 0) line[i] = ' ';
}

void NoteKept(int64_t kept) {
  if (kept == 0) return;
  ShowMessage(std::to_string(kept) + (kept == 1 ? " line" : " lines") +
              " over 80 characters left unchanged");
}

std::string CurrentLine() {
  TextReader wf;
  OpenWorkFile(wf);
  SeekLine(wf, ed.CurLine);
  std::string s;
  wf.ReadLineInto(s, kLineMax);
  wf.Close();
  return s;
}

// The commit of a fetched line, with the document line stored whole
// instead of the formatted edit line.
void KeepFetchedLine(const std::string& whole) {
  ed.ReplaceMode = false;
  ShowModeLetter();
  BlankNuls(ed.EditBuf);
  ed.CommitBuf = ed.EditBuf;
  ClearEditLine();
  ed.CommitText = whole;
  RewriteDocument(3);
}

}  // namespace

void PasteBlockReference() {
  TextReader bf;
  OpenBlockFile(bf);
  bf.ReadLineInto(ed.CommitText, kLineMax);
  const LineNo n = BlockCount(ed.CommitText);
  if (n == 0) return;
  bf.ReadLineInto(ed.CommitText, kLineMax);
  RewriteDocument(2);
  ed.BlockBegin = ed.CurLine;
  ed.BlockEnd = ed.CurLine;
  if (n == 1) RedrawText(1);
  for (LineNo i = 2; i <= n; ++i) {
    bf.ReadLineInto(ed.CommitText, kLineMax);
    RewriteDocument(2);
  }
}

void DeleteBlockReference(bool keepFile) {
  if (ed.BlockEnd < ed.BlockBegin) return;
  const LineNo a = ed.CurLine, b = ed.BlockEnd;
  ed.CurLine = ed.BlockBegin;
  while (ed.BlockBegin <= ed.BlockEnd) {
    // The last line of a document is never deleted; the block then held
    // every line, and the document is left as one empty line.
    if (ed.LineCount == 1) {
      if (!EmptyDocument()) return;
      break;
    }
    const LineNo before = ed.LineCount;
    DeleteLine();
    if (ed.LineCount == before) return;  // the rewrite failed and said so
  }
  ed.CurLine = PlaceAfterDelete(a, ed.BlockBegin, b);
  if (!keepFile) WriteBlockFile();
  RedrawText(1);
}

void MoveBlockReference() {
  if (ed.BlockEnd < ed.BlockBegin || CursorInBlock()) return;
  // Without a fresh block file the paste would bring back an older block.
  if (!WriteBlockFile()) return;
  DeleteBlockReference(true);
  PasteBlockReference();
}

void ConverTextReference(LineNo first, LineNo last) {
  if (first > last) return;
  ed.CurLine = first;
  int64_t kept = 0;
  for (int64_t n = first; n <= last; ++n) {
    ShowMessage("Converting...");
    FetchLine(true);
    if (const std::string whole = CurrentLine(); whole.size() > kConvertMax) {
      KeepFetchedLine(whole);
      ++kept;
    } else {
      AcceptLine();
    }
    if (Con().KeyWaiting()) {  // the key is left for the main loop
      NoteKept(kept);
      return;
    }
    LineDown();
  }
  ShowStatusBar();
  NoteKept(kept);
}

}  // namespace quill
