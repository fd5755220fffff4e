// Where some lines of WorkFile start, so that a repaint or a commit near the
// end of a long document need not read everything before it again. It keeps
// a bounded number of offsets whatever the document's size, and is trusted
// only while WorkFile is the very file it was taken from and nothing has been
// written since.
#pragma once

#include "core/editor_state.h"
#include "platform/files.h"

namespace quill {

// Positions wf, open on WorkFile, at the start of line `line`, exactly as
// reading from the start and skipping line - 1 lines would.
void SeekLine(TextReader& wf, LineNo line);
// Whether wf's file is known to be in the written form: every line ends
// with CR LF and holds at most 255 characters, and there is no Ctrl-Z.
bool KnownWellFormed(const TextReader& wf);
// WorkFile has just been replaced by a rewrite of line `line` (kind 1
// delete, 2 insert after, 3 replace) that moved later lines by byteDelta;
// exact is false when other lines may have changed too.
void NoteRewrite(int kind, LineNo line, int64_t byteDelta, bool exact, bool wellFormed);
void ForgetLineIndex();

}  // namespace quill
