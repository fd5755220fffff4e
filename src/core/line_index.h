// Where some lines of WorkFile start, so that a repaint or a commit near the
// end of a long document need not read everything before it again. It keeps
// a bounded number of offsets whatever the document's size, and is trusted
// only while WorkFile is the very file it was taken from and nothing has been
// written since.
#pragma once

#include <utility>
#include <vector>

#include "core/editor_state.h"
#include "platform/files.h"

namespace quill {

// Positions wf, open on WorkFile, at the start of line `line`, exactly as
// reading from the start and skipping line - 1 lines would.
void SeekLine(TextReader& wf, LineNo line);
// Whether wf's file is known to be in the written form: every line ends
// with CR LF and holds at most 255 characters, and there is no Ctrl-Z.
bool KnownWellFormed(const TextReader& wf);
// Where line `line` of wf starts (start) and where the next one does
// (next), for a rewrite that copies every other byte as it stands. False
// unless the file's form is known: the written form, or the form an import
// leaves, whose written form is its bytes up to end followed by a line end
// when closeLast.
struct LineSpan {
  int64_t start = 0, next = 0, end = 0;
  bool closeLast = false;
};
bool SpanOfLine(TextReader& wf, LineNo line, LineSpan& span);
// WorkFile has just been written by an import: every line but the last ends
// with CR LF and holds at most 255 characters, the last has no line end and
// a Ctrl-Z follows it. starts: where some lines begin, as the importer saw
// them written (line, offset), for example every 32nd line.
void NoteImport(const std::vector<std::pair<LineNo, int64_t>>& starts = {});
// WorkFile has just been written whole in the written form by one pass.
// starts: where some of its lines begin, as the pass wrote them.
void NoteWrittenFile(const std::vector<std::pair<LineNo, int64_t>>& starts);
// The starts the index holds for wf's lines before `below`, when those lines
// are known to be in the written form: a pass that copies them as they are
// leaves them at the same offsets in the new file.
std::vector<std::pair<LineNo, int64_t>> StartsBefore(const TextReader& wf, LineNo below);
// Line `line` of wf starts at offset: a reader that passed it anyway tells
// the index, which may keep it.
void NoteLineStart(const TextReader& wf, LineNo line, int64_t offset);
// WorkFile has just been replaced by a rewrite of line `line` (kind 1
// delete, 2 insert after, 3 replace) that moved later lines by byteDelta;
// exact is false when other lines may have changed too.
void NoteRewrite(int kind, LineNo line, int64_t byteDelta, bool exact, bool wellFormed);
void ForgetLineIndex();

}  // namespace quill
