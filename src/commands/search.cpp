#include "commands/search.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "commands/file_commands.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/messages.h"
#include "core/prompt_line.h"
#include "core/screen.h"

namespace quill {

namespace {

constexpr size_t kSearchMax = 10;
// Rows of the text area above the current line: the repaint after a search
// starts there, so the index is told where that line begins too.
constexpr int kRowsAbove = 10;

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Whether p + at, inside [p, p + n) of whole lines, holds the whole needle
// (its first and last characters already agree) within the first kLineMax
// characters of its line.
bool MatchesAt(const char* p, size_t at, std::string_view needle) {
  const size_t m = needle.size();
  if (m > 1 && std::memcmp(p + at + 1, needle.data() + 1, m - 1) != 0) return false;
  const size_t stop = at > kLineMax ? at - kLineMax : 0;
  size_t ls = at;
  while (ls > stop && !IsLineEnd(p[ls - 1])) --ls;
  return (ls == 0 || IsLineEnd(p[ls - 1])) && at - ls + m <= kLineMax;
}

// The byte-at-a-time search from i on; see FindInLines.
size_t FindFrom(const char* p, size_t n, size_t i, std::string_view needle, int64_t& ends) {
  for (; i < n; ++i) {
    if (p[i] == needle[0] && i + needle.size() <= n && p[i + needle.size() - 1] == needle.back() &&
        MatchesAt(p, i, needle))
      return i;
    if (p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n'))) ++ends;
  }
  return std::string_view::npos;
}

#if defined(__x86_64__)
// Thirty-two places at a time: the line ends are counted and the needle's
// first and last characters compared; the rest of it only where both agree.
__attribute__((target("avx2,popcnt"))) size_t FindInLinesAvx2(const char* p, size_t n,
                                                              std::string_view needle,
                                                              int64_t& ends) {
  const size_t m = needle.size();
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  const __m256i first = _mm256_set1_epi8(needle[0]), last = _mm256_set1_epi8(needle[m - 1]);
  size_t i = 0;
  for (; i + 32 + m <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + m - 1));
    // A CR ends a line unless a LF follows, which then ends it.
    const auto end = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(a, cr)),
                        _mm256_cmpeq_epi8(a, lf))));
    auto cand = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(c, last))));
    for (; cand; cand &= cand - 1) {
      const int bit = __builtin_ctz(cand);
      if (!MatchesAt(p, i + static_cast<size_t>(bit), needle)) continue;
      ends += __builtin_popcount(end & ((1u << bit) - 1));
      return i + static_cast<size_t>(bit);
    }
    ends += __builtin_popcount(end);
  }
  return FindFrom(p, n, i, needle, ends);
}
#endif

// Where needle first stands in [p, p + n), which holds whole lines, within
// the first kLineMax characters of its line; npos when nowhere. ends gets
// the line ends before that place (CR LF counts once), or in all of it.
size_t FindInLines(const char* p, size_t n, std::string_view needle, int64_t& ends) {
  ends = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  if (avx2) return FindInLinesAvx2(p, n, needle, ends);
#endif
  return FindFrom(p, n, 0, needle, ends);
}

// Tells the index where line `line`, found at offset `at` of base (a line
// start of line `first` at file offset `baseOff`), and the line the repaint
// will start at begin.
void NoteFound(const TextReader& wf, const char* base, int64_t baseOff, LineNo first, LineNo line,
               size_t at) {
  NoteLineStart(wf, line, baseOff + static_cast<int64_t>(at));
  size_t back = at;
  int k = 0;
  while (k < kRowsAbove && back > 0) {
    back -= back >= 2 && base[back - 1] == '\n' && base[back - 2] == '\r' ? 2 : 1;
    while (back > 0 && !IsLineEnd(base[back - 1])) --back;
    ++k;
  }
  if (k > 0 && line - k >= first) NoteLineStart(wf, line - k, baseOff + static_cast<int64_t>(back));
}

// The number of the first line from wf's position on (line n) that holds
// needle, or 0. Whole lines in the buffer are scanned as raw bytes; a line
// that the buffer cuts, or that a Ctrl-Z ends, is read the plain way.
LineNo Scan(TextReader& wf, LineNo n, std::string_view needle) {
  std::string line;
  line.reserve(kLineMax);
  for (;;) {
    const std::string_view v = wf.Buffered();
    if (v.empty()) return 0;
    const char* base = v.data();
    const void* z = std::memchr(base, kCtrlZ, v.size());
    const size_t limit = z ? static_cast<size_t>(static_cast<const char*>(z) - base) : v.size();
    size_t e = limit;
    while (e > 0 && !IsLineEnd(base[e - 1])) --e;
    if (!z && e == v.size() && base[e - 1] == '\r') {
      // Its LF may come with the next read.
      --e;
      while (e > 0 && !IsLineEnd(base[e - 1])) --e;
    }
    const int64_t baseOff = wf.Tell();
    int64_t ends = 0;
    const size_t h = FindInLines(base, e, needle, ends);
    if (h != std::string_view::npos) {
      size_t ls = h;
      while (ls > 0 && !IsLineEnd(base[ls - 1])) --ls;
      const LineNo found = n + static_cast<LineNo>(ends);
      NoteFound(wf, base, baseOff, n, found, ls);
      return found;
    }
    n += static_cast<LineNo>(ends);
    wf.Consume(e);
    if (wf.Eof()) return 0;
    if (e < v.size()) {
      const int64_t at = wf.Tell();
      wf.ReadLineInto(line, kLineMax);
      if (MatchLine(line)) {
        NoteLineStart(wf, n, at);
        return n;
      }
      ++n;
    }
  }
}

}  // namespace

void SearchPrompt() {
  StartPrompt("SEARCH (" + ed.SearchText + "):");
  ed.PromptMode = 7;
  ed.MinCol = static_cast<uint8_t>(11 + ed.SearchText.size());
}

bool MatchLine(std::string_view line) {
  if (ed.SearchText.empty() || line.empty()) return false;
  return line.find(ed.SearchText) != std::string_view::npos;
}

void FindText() {
  // Taken after the prompt's own colon, so that a remembered text holding a
  // ':' is searched again on a bare Enter.
  std::string typed = TypedAnswer();
  if (!typed.empty()) ed.SearchText = typed.substr(0, kSearchMax);

  TextReader wf;
  OpenWorkFile(wf);
  SeekLine(wf, ed.CurLine + 1);
  LineNo found = 0;
  // No line holds a line end or a Ctrl-Z.
  if (!ed.SearchText.empty() && ed.SearchText.find_first_of("\r\n\x1a") == std::string::npos)
    found = Scan(wf, ed.CurLine + 1, ed.SearchText);
  wf.Close();
  if (found != 0) {
    ed.CurLine = found;
  } else {
    ShowError(12);
  }
  ClearEditLine();
  RedrawText(1);
}

}  // namespace quill
