// The document: the lines of WorkFile, never held in memory. Every operation
// is one pass or a few over the file.
#pragma once

#include <string>

#include "core/editor_state.h"
#include "platform/files.h"

namespace quill {

// Whole lines pass through a buffer of this size when the document is copied.
constexpr size_t kLineMax = 255;

// Pre: wf is open at its start. Sets LineCount and leaves wf at its end.
void CountLines(TextReader& wf);
// Alt+1 (EditLine): line CurLine into the edit line; the next commit replaces it.
void FetchLine();
// 1 deletes line CurLine, 2 inserts CommitText after it, 3 replaces it.
void RewriteDocument(int kind);
// Ctrl+Y: deletes line CurLine unless it is the only line.
void DeleteLine();
// CommitText := CommitBuf without its trailing blanks.
void TrimCommit();
// Enter while no prompt is active.
void StoreEditLine();
// StartDir + "quilt$$$.tmp".
std::string ScratchFilePath();
// Opens WorkFile for reading or takes the fatal I/O stop.
void OpenWorkFile(TextReader& wf);

}  // namespace quill
