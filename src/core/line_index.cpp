#include "core/line_index.h"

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

struct LineIndex {
  bool valid = false;
  FileStamp stamp;
  uint64_t generation = 0;
  bool wellFormed = false;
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
  ix.wellFormed = false;
  ix.spacing = kFirstSpacing;
  ix.marks.assign(1, Mark{1, 0});
}

void AddMark(LineNo line, int64_t offset) {
  LineIndex& ix = Index();
  auto it = std::lower_bound(ix.marks.begin(), ix.marks.end(), line,
                             [](const Mark& m, LineNo l) { return m.line < l; });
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
  return Trusted(wf) && Index().wellFormed;
}

void NoteRewrite(int kind, LineNo line, int64_t byteDelta, bool exact, bool wellFormed) {
  LineIndex& ix = Index();
  FileStamp stamp;
  if (!StampOf(ed.WorkFilePath, stamp)) {
    ix.valid = false;
    return;
  }
  if (!exact || !ix.valid) {
    ix.marks.assign(1, Mark{1, 0});
    ix.spacing = kFirstSpacing;
  } else {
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
  ix.wellFormed = wellFormed;
}

void ForgetLineIndex() {
  Index() = LineIndex{};
}

}  // namespace quill
