// The document: the lines of WorkFile, never held in memory. Every operation
// is one pass or a few over the file.
#pragma once

#include <string>
#include <string_view>

#include "core/editor_state.h"
#include "core/undo.h"
#include "platform/files.h"

namespace quill {

// Whole lines pass through a buffer of this size when the document is copied.
constexpr size_t kLineMax = 255;

// Pre: wf is open at its start. Sets LineCount and leaves wf at its end.
void CountLines(TextReader& wf);
// Alt+1 (EditLine): line CurLine into the edit line; the next commit replaces it.
// A line longer than the edit line is refused with a note, since the commit
// would store it cut; with cutLong (the formatter's pass) it is taken cut.
void FetchLine(bool cutLong = false);
// 1 deletes line CurLine, 2 inserts CommitText after it, 3 replaces it.
void RewriteDocument(int kind);
// LineCount, CurLine and the block marks as a rewrite of that kind at line
// CurLine leaves them (kind 3 moves nothing).
void MoveCounters(int kind);
// Ctrl+Y: deletes line CurLine unless it is the only line.
void DeleteLine();
// CommitText := CommitBuf without its trailing blanks.
void TrimCommit();
// StartDir + "quilt$$$.tmp".
std::string ScratchFilePath();
// StartDir + "block$$$.tmp".
std::string BlockFilePath();
// StartDir + "quill$$$.lck": held with flock for the whole run, so that a
// second editor in the same directory stops before it touches WorkFile.
std::string LockFilePath();
// Writes the block file from the marks and WorkFile. False, after error 24,
// when the file cannot be created.
bool WriteBlockFile();
// Opens WorkFile for reading. A WorkFile removed or replaced from outside
// is first put back from the copy the editor holds open, with a note that
// says so. False (errno kept) only when neither works.
bool TryOpenWorkFile(TextReader& wf);
// Same, or takes the fatal I/O stop: the callers cannot go on without it.
void OpenWorkFile(TextReader& wf);
// Closes out and puts its file in WorkFile's place in one step. On failure
// the new file is gone and WorkFile and the held copy are as they were.
bool CommitWorkFile(TextWriter& out);
// Lets go of the held copy of WorkFile (the document is ending).
void ReleaseWorkFile();
// The longest line Alt+1 takes: the edit line's width.
constexpr int kFetchMax = 80;

// One pass that rebuilds WorkFile through ScratchFile and then puts the new
// file in its place in one step, so an interruption leaves one of the two
// documents whole. Lines pass through the 255-character buffer of the
// document store. While the new text is byte for byte the old one's start
// (lines that Edit gives back as they stand), nothing is written; it is
// copied from WorkFile once a line differs, and a pass in which none does
// leaves WorkFile as it is.
class DocumentPass {
 public:
  // Opens WorkFile and creates ScratchFile. When WorkFile cannot be opened,
  // error 24 is shown and nothing has changed.
  bool Begin();
  // The next line of WorkFile; empty past the end of the text.
  const std::string& Read();
  void Write(std::string_view line);
  // The next n lines, written as read (empty lines past the end of the text).
  void Copy(LineNo n);
  void Skip(LineNo n);
  void CopyRest();
  // Passes up to n lines through edit, which gets each line's text (as Read
  // gives it) and the offset the line will start at in the new file, and
  // returns what to write in its place; setting stop ends the pass after
  // that line. At least 96 bytes are readable from the text's start, those
  // past it of no meaning. Lines given back as they were, with a CR LF end,
  // go across with their neighbours as one stretch and into the journal as
  // one run of kept lines. Returns how many lines were passed.
  // edit: std::string_view(std::string_view text, int64_t at, bool& stop).
  template <class EditFn>
  LineNo Edit(LineNo n, EditFn&& edit);
  // Where the next line written will start in the new file.
  int64_t Written() const { return same_ >= 0 ? same_ : out_.written(); }
  // Replaces WorkFile by what was written. When the writing failed, error
  // 24 is shown, the scratch file is gone and WorkFile is as it was: the
  // caller must leave the counters alone.
  bool Finish();
  // Passes that could not begin or finish so far, so that a caller can tell
  // whether a command built on passes has failed and said so.
  static uint64_t Failures() { return failures_; }

 private:
  // Writes out the part of WorkFile the new text has kept so far.
  void Materialize();

  static inline uint64_t failures_ = 0;
  TextReader in_;
  TextWriter out_;
  std::string line_;
  int64_t same_ = 0;  // while not -1: nothing written, the new text is WorkFile's first bytes
};

// In the header so that the line edit is compiled into the loop.
template <class EditFn>
LineNo DocumentPass::Edit(LineNo n, EditFn&& edit) {
  const bool journal = JournalRecording();
  LineNo done = 0, keptRun = 0;
  bool stop = false;
  // One line as edit leaves it, written out unless it goes across in a run.
  auto change = [&](bool same, std::string_view text, std::string_view put) {
    if (journal) {
      if (same) {
        ++keptRun;
      } else {
        JournalKeep(keptRun);
        keptRun = 0;
        JournalChange(text, put);
      }
    }
  };
  while (done < n && !stop) {
    const std::string_view buffered = in_.Buffered();
    const char* const base = buffered.data();
    const char* const end = base + buffered.size();
    const char* p = base;
    const char* run = p;  // the lines from run to p go across as they stand
    while (done < n && !stop) {
      const char* e = FindLineEndInBuffer(p, end);
      // The buffer's last line, a line for the line buffer to cut, a Ctrl-Z
      // and the end of the text are left to the line reader below.
      if (e == end || *e == kCtrlZ || (*e == '\r' && e + 1 == end) ||
          static_cast<size_t>(e - p) > kLineMax)
        break;
      const std::string_view text(p, static_cast<size_t>(e - p));
      const bool crlf = *e == '\r' && e[1] == '\n';
      const int64_t at = same_ >= 0 ? in_.Tell() + (p - base) : out_.written() + (p - run);
      const std::string_view put = edit(text, at, stop);
      ++done;
      const bool same = (put.data() == text.data() && put.size() == text.size()) || put == text;
      change(same, text, put);
      const char* next = e + (crlf ? 2 : 1);
      if (!crlf || !same) {
        if (same_ >= 0) {
          same_ = in_.Tell() + (p - base);
          Materialize();
          run = p;
        }
        out_.Write(std::string_view(run, static_cast<size_t>(p - run)));
        out_.WriteLine(put);
        run = next;
      }
      p = next;
    }
    if (same_ < 0) out_.Write(std::string_view(run, static_cast<size_t>(p - run)));
    in_.Consume(static_cast<size_t>(p - base));
    if (same_ >= 0) same_ = in_.Tell();
    if (done < n && !stop) {
      const int64_t from = in_.Tell();
      in_.ReadLineInto(line_, kLineMax);
      const std::string_view put = edit(line_, same_ >= 0 ? from : out_.written(), stop);
      ++done;
      const bool same = put == line_;
      change(same, line_, put);
      // Only a CR LF takes two bytes after the text.
      if (same_ >= 0 && same && in_.Tell() - from == static_cast<int64_t>(line_.size()) + 2) {
        same_ = in_.Tell();
      } else {
        if (same_ >= 0) {
          same_ = from;
          Materialize();
        }
        out_.WriteLine(put);
      }
    }
  }
  if (journal) JournalKeep(keptRun);
  return done;
}

}  // namespace quill
