#include "core/line_index.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace quill {

namespace {

constexpr size_t kMaxMarks = 1024;
constexpr LineNo kFirstSpacing = 32;

struct Mark {
  LineNo line;
  int64_t offset;
};

// With kUnknown the marks still serve seeks, but SpanOfLine and StartsBefore refuse, as they rely
// on how the lines end.
enum class Form { kUnknown, kWritten, kImported };

struct LineIndex {
  bool valid = false;
  FileStamp stamp;
  uint64_t generation = 0;
  Form form = Form::kUnknown;
  int64_t importEnd = -1;  // where an imported file's Ctrl-Z stands
  LineNo spacing = kFirstSpacing;
  std::vector<Mark> marks;  // ascending by line; marks[0] is line 1 at 0
};

LineIndex& Index() {
  static LineIndex index;
  return index;
}

bool Trusted(const TextReader& wf) {
  const LineIndex& ix = Index();
  return ix.valid && ix.stamp == wf.stamp() && ix.generation == WriteGeneration();
}

void StartOver(const TextReader& wf) {
  LineIndex& ix = Index();
  ix.valid = true;
  ix.stamp = wf.stamp();
  ix.generation = WriteGeneration();
  ix.form = Form::kUnknown;
  ix.spacing = kFirstSpacing;
  ix.marks.assign(1, Mark{1, 0});
}

void AddMark(LineNo line, int64_t offset) {
  LineIndex& ix = Index();
  auto it = std::lower_bound(ix.marks.begin(), ix.marks.end(), line,
                             [](const Mark& m, LineNo l) { return m.line < l; });
  // A line already marked keeps its first offset.
  if (it != ix.marks.end() && it->line == line) return;
  ix.marks.insert(it, Mark{line, offset});
  if (ix.marks.size() > kMaxMarks) {
    // Twice the spacing, half the marks: memory stays bounded.
    ix.spacing *= 2;
    std::erase_if(ix.marks, [&](const Mark& m) { return (m.line - 1) % ix.spacing != 0; });
  }
}

}  // namespace

void SeekLine(TextReader& wf, LineNo line) {
  if (!Trusted(wf)) StartOver(wf);
  LineIndex& ix = Index();
  auto it = std::upper_bound(ix.marks.begin(), ix.marks.end(), line,
                             [](LineNo l, const Mark& m) { return l < m.line; });
  const Mark from = *(it - 1);
  if (wf.Tell() != from.offset) wf.Seek(from.offset);
  LineNo cur = from.line;
  while (cur < line) {
    // The next grid line after cur: with spacing 32, both 33 and 40 give 65. Stopping there lets
    // the pass leave a mark on its way.
    const LineNo boundary = ((cur - 1) / ix.spacing + 1) * ix.spacing + 1;
    const LineNo target = std::min(boundary, line);
    const int64_t want = target - cur;
    const int64_t got = wf.SkipLines(want);
    cur += static_cast<LineNo>(got);
    if (got < want) return;  // the text ended first
    if (cur == boundary) AddMark(cur, wf.Tell());
  }
}

bool KnownWellFormed(const TextReader& wf) {
  return Trusted(wf) && Index().form == Form::kWritten;
}

bool SpanOfLine(TextReader& wf, LineNo line, LineSpan& span) {
  if (!Trusted(wf) || Index().form == Form::kUnknown) return false;
  const int64_t size = wf.stamp().size;
  span.end = size;
  span.closeLast = false;
  if (Index().form == Form::kImported) {
    // The promise is the importer's; the last bytes are cheap to check.
    unsigned char tail[2] = {0, 0};
    const int64_t from = std::max<int64_t>(0, size - 2);
    const auto want = static_cast<size_t>(size - from);
    if (size < 1 || ::pread(wf.fd(), tail, want, from) != static_cast<ssize_t>(want) ||
        tail[want - 1] != kCtrlZ)
      return false;
    // The Ctrl-Z is left out of the span. For a file of a, CR, LF, b, Ctrl-Z the size is 5, end is
    // 4, and closeLast is set because b has no line end. A lone Ctrl-Z gives end 0, and tail[0] is
    // not looked at.
    span.end = size - 1;
    span.closeLast = span.end == 0 || tail[0] != '\n';
    // Kept for NoteRewrite, which drops the marks from this offset on.
    Index().importEnd = span.end;
  }
  SeekLine(wf, line);
  span.start = wf.Tell();
  // On from here: a second seek would go back to the mark and read again.
  wf.SkipLine();
  span.next = wf.Tell();
  return true;
}

void NoteImport(const std::vector<std::pair<LineNo, int64_t>>& starts) {
  LineIndex& ix = Index();
  FileStamp stamp;
  // The stamp is taken by path, so WorkFile must already be in place. Without a stamp the index is
  // invalid and the next seek starts over.
  if (!StampOf(ed.WorkFilePath, stamp)) {
    ix.valid = false;
    return;
  }
  ix.valid = true;
  ix.stamp = stamp;
  ix.generation = WriteGeneration();
  ix.form = Form::kImported;
  ix.spacing = kFirstSpacing;
  ix.marks.assign(1, Mark{1, 0});
  for (const auto& [line, offset] : starts)
    if (line > 1 && offset >= 0 && offset < stamp.size) AddMark(line, offset);
}

void NoteWrittenFile(const std::vector<std::pair<LineNo, int64_t>>& starts) {
  NoteImport(starts);
  Index().form = Form::kWritten;
}

std::vector<std::pair<LineNo, int64_t>> StartsBefore(const TextReader& wf, LineNo below) {
  std::vector<std::pair<LineNo, int64_t>> starts;
  if (!Trusted(wf) || Index().form == Form::kUnknown) return starts;
  // An import's lines are in the written form but for the last one.
  for (const Mark& m : Index().marks)
    if (m.line < below) starts.emplace_back(m.line, m.offset);
  return starts;
}

void NoteLineStart(const TextReader& wf, LineNo line, int64_t offset) {
  if (line < 1) return;
  if (!Trusted(wf)) StartOver(wf);
  AddMark(line, offset);
}

void NoteRewrite(int kind, LineNo line, int64_t byteDelta, bool exact, bool wellFormed) {
  LineIndex& ix = Index();
  FileStamp stamp;
  if (!StampOf(ed.WorkFilePath, stamp)) {
    ix.valid = false;
    return;
  }
  // Trusted would fail here, since stamp and generation still describe the file before the
  // rewrite; the caller vouches for the marks through exact.
  if (!exact || !ix.valid) {
    ix.marks.assign(1, Mark{1, 0});
    ix.spacing = kFirstSpacing;
  } else {
    // The line after an import's last one started at its Ctrl-Z, which the
    // rewrite replaced by a line end.
    if (ix.form == Form::kImported)
      std::erase_if(ix.marks,
                    [&](const Mark& m) { return m.line > 1 && m.offset >= ix.importEnd; });
    const LineNo lineDelta = kind == 1 ? -1 : kind == 2 ? 1 : 0;
    std::vector<Mark> kept;
    kept.reserve(ix.marks.size());
    for (const Mark& m : ix.marks) {
      if (m.line <= line) {
        kept.push_back(m);
      } else if (m.line + lineDelta > line || kind != 1) {
        kept.push_back(Mark{m.line + lineDelta, m.offset + byteDelta});
      }
    }
    ix.marks = std::move(kept);
    // Marks off the spacing grid are harmless; they thin out when it widens.
  }
  ix.valid = true;
  ix.stamp = stamp;
  ix.generation = WriteGeneration();
  ix.form = wellFormed ? Form::kWritten : Form::kUnknown;
}

void ForgetLineIndex() {
  Index() = LineIndex{};
}

}  // namespace quill
