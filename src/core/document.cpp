#include "core/document.h"

#include <cerrno>
#include <cstdio>

#include "asm/adjust.h"
#include "core/edit_line.h"
#include "core/screen.h"
#include "ui/messages.h"

namespace quill {

std::string ScratchFilePath() { return ed.StartDir + "quilt$$$.tmp"; }

void OpenWorkFile(TextReader& wf) {
  if (!wf.Open(ed.WorkFilePath)) FatalIoStop(errno, ed.WorkFilePath);
}

void CountLines(TextReader& wf) {
  LineNo n = 1;
  do {
    wf.SkipLine();
    ++n;
  } while (!wf.Eof());
  ed.LineCount = n - 1;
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
  wf.SkipLines(ed.CurLine - 1);
  for (int i = 1; i <= 80; ++i) {
    int c = wf.GetLineChar();
    if (c < 0) break;
    ed.EditBuf[i] = static_cast<uint8_t>(c);
    ed.LastKey = static_cast<uint8_t>(c);
  }
  wf.Close();
}

void RewriteDocument(int kind) {
  const std::string scratch = ScratchFilePath();
  TextWriter out;
  if (!out.Create(scratch)) FatalIoStop(errno, scratch);
  TextReader wf;
  if (!wf.Open(ed.WorkFilePath)) {
    out.Close();
    EraseFile(scratch);
    ShowError(24);
    return;
  }
  std::string line;
  line.reserve(kLineMax);
  // Lines before CurLine; a document that ends early still gets them, empty.
  for (LineNo i = 1; i < ed.CurLine; ++i) {
    wf.ReadLineInto(line, kLineMax);
    out.WriteLine(line);
  }
  wf.ReadLineInto(line, kLineMax);
  if (kind == 2) out.WriteLine(line);
  if (kind == 2 || kind == 3) out.WriteLine(ed.CommitText);
  while (!wf.Eof()) {
    wf.ReadLineInto(line, kLineMax);
    out.WriteLine(line);
  }
  wf.Close();
  out.Close();
  // The new document replaces the old in one step, so a failure or a kill at
  // any moment leaves one of them whole.
  if (std::rename(scratch.c_str(), ed.WorkFilePath.c_str()) != 0)
    FatalIoStop(errno, ed.WorkFilePath);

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
