#include "core/commit_burst.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/messages.h"
#include "core/screen.h"
#include "core/undo.h"
#include "platform/console.h"
#include "platform/files.h"

namespace quill {

namespace {

constexpr size_t kMaxLines = 1000;
constexpr auto kMaxAge = std::chrono::milliseconds(50);

struct Counters {
  LineNo cur, count, blockBegin, blockEnd;
};

Counters Now() {
  return {ed.CurLine, ed.LineCount, ed.BlockBegin, ed.BlockEnd};
}

void Set(const Counters& c) {
  ed.CurLine = c.cur;
  ed.LineCount = c.count;
  ed.BlockBegin = c.blockBegin;
  ed.BlockEnd = c.blockEnd;
}

struct Burst {
  bool allow = false;
  LineNo after = 0;  // the first line goes in after this one; the rest follow it
  std::vector<std::string> lines;
  std::vector<Counters> before, after_;  // around each commit
  std::chrono::steady_clock::time_point started;
};

Burst& B() {
  static Burst burst;
  return burst;
}

}  // namespace

void AllowBurst(bool allow) {
  B().allow = allow;
}

bool BurstPending() {
  return !B().lines.empty();
}

bool KeyWaitingNow() {
  Console& c = Con();
  return c.KeyWaiting() || (c.backend() && c.backend()->PeekKey().has_value());
}

bool PaintingDeferred() {
  return BurstPending() && Con().KeyWaiting();
}

bool TakeIntoBurst() {
  Burst& b = B();
  const std::string_view commit = std::string_view(ed.CommitText).substr(0, kLineMax);
  // A line end in the text would make more lines of the file than the
  // counters know; only a rewrite that reads the file back counts them.
  const bool joins =
      b.allow &&
      std::none_of(commit.begin(), commit.end(),
                   [](char c) { return c == '\r' || c == '\n' || c == '\x1a'; }) &&
      ed.CurLine >= 1 && ed.CurLine <= ed.LineCount &&
      (b.lines.empty() || ed.CurLine == b.after + static_cast<LineNo>(b.lines.size()));
  if (!joins) {
    FlushBurst();
    return false;
  }
  // A lone Enter is written at once, as always.
  if (b.lines.empty() && !KeyWaitingNow()) return false;
  if (b.lines.empty()) {
    b.after = ed.CurLine;
    b.started = std::chrono::steady_clock::now();
  }
  b.lines.emplace_back(commit);
  b.before.push_back(Now());
  // The counters move as the insert's rewrite moves them.
  MoveCounters(2);
  b.after_.push_back(Now());
  if (b.lines.size() >= kMaxLines || std::chrono::steady_clock::now() - b.started >= kMaxAge ||
      !KeyWaitingNow())
    FlushBurst();
  return true;
}

void FlushBurst() {
  if (B().lines.empty()) return;
  Burst b = std::move(B());
  B() = Burst{};
  B().allow = b.allow;
  const Counters final = Now();
  const std::string commitText = ed.CommitText;
  auto fail = [&] {
    // Nothing was written: the document stays as it was before the burst.
    Set(b.before.front());
    ShowError(24);
    RedrawText(1);
  };
  TextReader wf;
  if (!TryOpenWorkFile(wf)) return fail();
  // Asked before the scratch file exists, whose creation the index counts.
  LineSpan span;
  const bool exact = SpanOfLine(wf, b.after, span);
  TextWriter out;
  if (!out.Create(ScratchFilePath())) return fail();
  // As the insert's rewrite does: a known form goes across as it stands,
  // an import's open last line closed.
  const bool lastOpen = exact && span.closeLast && span.next == span.end;
  if (exact) {
    out.CopyRange(wf.fd(), 0, span.next);
    if (lastOpen) out.Write("\r\n");
  } else {
    wf.CopyLines(out, b.after, kLineMax);
  }
  std::array<int64_t, 16> recent{};  // where the last new lines start, for the repaint
  for (size_t i = 0; i < b.lines.size(); ++i) {
    recent[i % recent.size()] = out.written();
    out.WriteLine(b.lines[i]);
  }
  const int64_t rest = out.written();
  if (exact) {
    out.CopyRange(wf.fd(), span.next, span.end - span.next);
    if (span.closeLast && !lastOpen) out.Write("\r\n");
  } else {
    wf.CopyRest(out, kLineMax);
  }
  wf.Close();
  if (!CommitWorkFile(out)) return fail();
  NoteRewrite(2, b.after, 0, false, true);
  {
    TextReader now;
    if (TryOpenWorkFile(now)) {
      const size_t n = b.lines.size();
      for (size_t i = n > recent.size() ? n - recent.size() : 0; i < n; ++i)
        NoteLineStart(now, b.after + 1 + static_cast<LineNo>(i), recent[i % recent.size()]);
      NoteLineStart(now, b.after + 1 + static_cast<LineNo>(n), rest);
    }
  }
  // Each commit gets its own record, as if written one by one, so that undo
  // takes them back one at a time.
  JournalBatch(true);
  for (size_t i = 0; i < b.lines.size(); ++i) {
    Set(b.before[i]);
    ed.CommitText = b.lines[i];
    JournalRewrite(2);
    JournalCommit();
    Set(b.after_[i]);
    EndOfCommand();
  }
  JournalBatch(false);
  Set(final);
  ed.CommitText = commitText;
  RedrawText(1);
}

}  // namespace quill
