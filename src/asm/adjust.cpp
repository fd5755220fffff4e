#include "asm/adjust.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/cursor.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/line_index.h"
#include "core/messages.h"
#include "core/name_list.h"
#include "core/prompt_line.h"
#include "core/screen.h"
#include "platform/console.h"

namespace quill {

namespace {

// Database names, for a pass that formats many lines: one lookup per line
// instead of a walk of the whole list.
using NameSet = LineFormatter::NameSet;

uint8_t FoldAZ(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

uint8_t UpperAZ(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// Columns from..to of a line, 1-based and inclusive; empty while to < from.
struct Span {
  int from = 0, to = -1;
  int size() const { return to - from + 1; }
  bool empty() const { return to < from; }
};

// Where the fields of a line stand as typed. Words end at a blank or a
// control byte outside strings; a string never ends a word, so a word with a
// quoted blank in it stays one word.
struct Fields {
  Span label, instr, operand, comment;
  std::array<bool, 82> literal{};  // the cell is inside a string or the comment
};

Fields Scan(const uint8_t* b) {
  Fields f;
  StringScan str;
  Span word;
  auto endWord = [&](int to) {
    if (word.from == 0) return;
    word.to = to;
    if (word.from == 1) {
      f.label = word;
    } else if (f.instr.empty()) {
      f.instr = word;
    } else {
      if (f.operand.empty()) f.operand.from = word.from;
      f.operand.to = word.to;  // the operand runs over every later word
    }
    word = {};
  };
  // Blanks after the text are no part of it, even in a string left open.
  int n = 80;
  while (n >= 1 && (b[n] == 0 || b[n] == ' ')) --n;
  for (int i = 1; i <= n; ++i) {
    const uint8_t c = b[i];
    const bool inString = str.Step(c);
    f.literal[i] = inString;
    if (!inString && c == ';') {
      endWord(i - 1);
      f.comment = {i, n};
      for (int j = i; j <= n; ++j) f.literal[j] = true;
      return f;
    }
    if (!inString && c <= ' ') {
      endWord(i - 1);
    } else if (word.from == 0) {
      word.from = i;
    }
  }
  endWord(n);
  return f;
}

// NUL is an empty cell; other control bytes are blanks in the code part and
// kept inside strings and comments, where they are text.
uint8_t Cleaned(const Fields& f, const uint8_t* b, int i) {
  const uint8_t c = b[i];
  return c == 0 || (c < 32 && !f.literal[i]) ? ' ' : c;
}

void Clean(const Fields& f, uint8_t* b) {
  for (int i = 1; i <= 80; ++i) b[i] = Cleaned(f, b, i);
}

bool IsName(const uint8_t* b, Span w, const NameSet* names) {
  if (names && names->empty()) return false;
  std::string word(reinterpret_cast<const char*>(b + w.from), static_cast<size_t>(w.size()));
  for (char& c : word) {
    if (IsQuote(static_cast<uint8_t>(c))) return false;  // a string, not a name
    c = static_cast<char>(FoldAZ(static_cast<uint8_t>(c)));
  }
  return names ? names->count(word) != 0 : IsInstruction(word, w.size() + 1);
}

// Lays out cells 1..80 of b in the columns. Only blanks move: every word
// keeps its characters and stays whole, a field too long for its column
// pushes the next one right with at least one blank between, and a line
// that would then run past column 80 keeps its typed layout.
void LayOut(uint8_t* const b, const NameSet* names) {
  const Fields f = Scan(b);
  // Only a label, a comment, or nothing: left as it is.
  if (f.instr.empty()) {
    Clean(f, b);
    return;
  }
  // Room for every field pushed right; past column 80 only to be measured.
  std::array<uint8_t, 256> out;
  std::memset(out.data() + 1, ' ', 80);
  int end = 0;  // the last column written so far
  auto place = [&](Span s, int at) {
    for (int i = s.from; i <= s.to; ++i)
      out[static_cast<size_t>(at + i - s.from)] = Cleaned(f, b, i);
    end = at + s.size() - 1;
  };
  if (!f.label.empty()) place(f.label, 1);
  const int instrAt = std::max<int>(ed.LabelEnd + 1, end + 2);
  place(f.instr, instrAt);
  if (IsName(b, f.instr, names))
    for (int k = instrAt; k <= end; ++k)
      out[static_cast<size_t>(k)] = UpperAZ(out[static_cast<size_t>(k)]);
  if (!f.operand.empty()) place(f.operand, std::max<int>(ed.InstrEnd + 1, end + 2));
  if (!f.comment.empty()) {
    // A comment typed at or beyond its column stays where it was.
    const int commentAt = std::max<int>(ed.OperandEnd + 1, f.comment.from);
    place(f.comment, std::max(commentAt, end + 2));
  }
  if (end > 80) {
    Clean(f, b);
    return;
  }
  std::memcpy(b + 1, out.data() + 1, 80);
}

// What FetchLine would put in the edit line for this document line.
// Only cells 1..80 are set: the formatter never writes the others.
void FetchInto(LineBuf& b, std::string_view line) {
  const size_t n = std::min<size_t>(line.size(), 80);
  std::memcpy(b.cell.data() + 1, line.data(), n);
  std::memset(b.cell.data() + 1 + n, 0, 80 - n);
}

// CommitText as TrimCommit makes it from these cells.
std::string_view Trimmed(const LineBuf& b) {
  int last = 80;
  while (last >= 1 && b[last] == ' ') --last;
  return {reinterpret_cast<const char*>(b.cell.data() + 1), static_cast<size_t>(last)};
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

void BlankNuls(LineBuf& line) {
  for (int i = 1; i <= 80; ++i)
    if (line[i] == 0) line[i] = ' ';
}

void FormatCells(LineBuf& line, const NameSet* names) {
  if (ed.AdjustOn)
    LayOut(line.cell.data(), names);
  else
    BlankNuls(line);
}

}  // namespace

void AdjustCells(LineBuf& line) {
  FormatCells(line, nullptr);
}

void AdjustLine() {
  AdjustCells(ed.EditBuf);
  ed.CommitBuf = ed.EditBuf;
  ClearEditLine();
}

// Names for a pass over many lines, looked up per line; the same answers
// as IsInstruction gives for a single word.
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

// The bytes of x from lo to hi, as their top bits; bytes from 0x80 up are
// never in range.
uint64_t Between(uint64_t x, uint8_t lo, uint8_t hi) {
  const uint64_t low7 = x & ~kHighs;
  return (low7 + kOnes * (0x80 - lo)) & ~(low7 + kOnes * (0x80 - hi - 1)) & ~x & kHighs;
}

uint64_t FoldAZ8(uint64_t x) {
  return x | Between(x, 'A', 'Z') >> 2;
}

uint64_t Keep(size_t n) {  // the first n bytes, n at most 8
  return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
}

uint64_t NameHash(uint64_t a, uint64_t b, size_t n) {
  const uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ n;
  return h ^ (h >> 29);
}

}  // namespace

// Names for a pass over many lines, looked up per line; the same answers
// as IsInstruction gives for a single word. Names of up to 16 bytes go in
// an open table of their bytes, the longer ones in a set.
LineFormatter::LineFormatter() : adjust_(ed.AdjustOn) {
  if (!adjust_) return;
  // Only the table is built here: every ConverText makes a formatter, and a
  // set of the names costs more than formatting a short document.
  size_t count = 0;
  for (const NameNode* e = ed.InstrList; e; e = e->Next)
    if (!e->Name.empty()) {
      ++count;
      longest_ = std::max(longest_, e->Name.size());
    }
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  table_.assign(size, Slot{});
  for (const NameNode* e = ed.InstrList; e; e = e->Next) {
    const std::string& name = e->Name;
    if (name.empty() || name.size() > 16) continue;
    std::array<uint64_t, 2> k{};
    std::memcpy(k.data(), name.data(), name.size());
    const Slot slot{k[0], k[1], static_cast<uint32_t>(name.size())};
    size_t i = NameHash(k[0], k[1], name.size()) & (size - 1);
    while (table_[i].len != 0 &&
           !(table_[i].a == slot.a && table_[i].b == slot.b && table_[i].len == slot.len))
      i = (i + 1) & (size - 1);
    table_[i] = slot;
  }
}

const LineFormatter::NameSet& LineFormatter::Names() {
  if (!namesBuilt_) {
    namesBuilt_ = true;
    for (const NameNode* e = ed.InstrList; e; e = e->Next)
      if (!e->Name.empty()) names_.insert(e->Name);
  }
  return names_;
}

bool LineFormatter::IsName(const uint8_t* w, size_t n) {
  if (n > longest_) return false;
  if (n <= 16) {
    // Sixteen bytes are readable from any word of a formatted line.
    uint64_t a, b;
    std::memcpy(&a, w, 8);
    std::memcpy(&b, w + 8, 8);
    a &= Keep(n);
    b = n > 8 ? b & Keep(n - 8) : 0;
    const uint64_t quotes = Between(a, '\'', '\'') | Between(a, '"', '"') | Between(a, '`', '`') |
                            Between(b, '\'', '\'') | Between(b, '"', '"') | Between(b, '`', '`');
    if (quotes) return false;  // a string, not a name
    a = FoldAZ8(a), b = FoldAZ8(b);
    const size_t mask = table_.size() - 1;
    for (size_t i = NameHash(a, b, n) & mask; table_[i].len != 0; i = (i + 1) & mask)
      if (table_[i].a == a && table_[i].b == b && table_[i].len == n) return true;
    return false;
  }
  std::array<char, 80> folded;
  for (size_t i = 0; i < n; ++i) {
    if (IsQuote(w[i])) return false;  // a string, not a name
    folded[i] = static_cast<char>(FoldAZ(w[i]));
  }
  return Names().count(std::string_view(folded.data(), n)) != 0;
}

std::string_view LineFormatter::Slow(std::string_view text) {
  FetchInto(cells_, text);
  // A few lines ask the list itself: a set of the names pays only when many do.
  if (!adjust_ || ++slowLines_ <= 8) {
    FormatCells(cells_, nullptr);
  } else {
    FormatCells(cells_, &Names());
  }
  return Trimmed(cells_);
}

const LineBuf& LineFormatter::Cells(std::string_view text) {
  Slow(text);
  return cells_;
}

namespace {

using Bits = unsigned __int128;

// Bit masks of a line's bytes: 64 bits for most lines, 128 for the longest.
int LowestBit(uint64_t m) {
  return __builtin_ctzll(m);
}

int HighestBit(uint64_t m) {
  return 63 - __builtin_clzll(m);
}

int LowestBit(Bits m) {
  const auto lo = static_cast<uint64_t>(m);
  return lo ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(static_cast<uint64_t>(m >> 64));
}

int HighestBit(Bits m) {
  const auto hi = static_cast<uint64_t>(m >> 64);
  return hi ? 127 - __builtin_clzll(hi) : 63 - __builtin_clzll(static_cast<uint64_t>(m));
}

template <class Mask = Bits>
Mask Below(int n) {
  return n >= static_cast<int>(8 * sizeof(Mask)) ? ~Mask{0} : (Mask{1} << n) - 1;
}

// One bit per byte of the first size bytes of b (at most 80): control
// bytes, blanks, quotes and semicolons.
struct ByteClasses {
  Bits control = 0, blank = 0, quote = 0, semi = 0;
};

ByteClasses Classify(const uint8_t* b, size_t size) {
  ByteClasses k;
  for (size_t i = 0; i < size; ++i) {
    const Bits bit = Bits{1} << i;
    if (b[i] < 32) k.control |= bit;
    if (b[i] == ' ') k.blank |= bit;
    if (b[i] == ';') k.semi |= bit;
    if (IsQuote(b[i])) k.quote |= bit;
  }
  return k;
}

#if defined(__SSE2__)
// Blanks, semicolons and the bytes that need a closer look (control bytes
// and quotes) of 16 bytes at b.
struct Vector16 {
  uint64_t blank, semi, odd;
};

inline Vector16 Classify16(const uint8_t* b) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i o = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v),
                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('`'))));
  return {static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))),
          static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')))),
          static_cast<uint16_t>(_mm_movemask_epi8(o))};
}
#endif

// Whether n bytes at w (at least 8 readable) hold a letter a to z.
bool HasLower(const uint8_t* w, int n) {
  if (n <= 8) {
    // Eight at a time: a byte is a to z when adding 0x80 - 'a' sets its
    // top bit and adding 0x80 - 'z' - 1 does not, for bytes below 0x80.
    uint64_t x;
    std::memcpy(&x, w, 8);
    const uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const uint64_t keep = n == 8 ? ~0ull : (1ull << (8 * n)) - 1;
    const uint64_t low7 = x & ~high;
    const uint64_t hit = (low7 + ones * (0x80 - 'a')) & ~(low7 + ones * (0x80 - 'z' - 1)) & ~x;
    return (hit & high & keep) != 0;
  }
  for (int i = 0; i < n; ++i)
    if (w[i] >= 'a' && w[i] <= 'z') return true;
  return false;
}

}  // namespace

std::string_view LineFormatter::Format(std::string_view text) {
  if (text.size() > 80) return Slow(text);
  alignas(16) std::array<uint8_t, 96> padded;
  std::memcpy(padded.data(), text.data(), text.size());
  return Plain(text, padded.data());
}

std::string_view LineFormatter::FormatReadable(std::string_view text) {
  if (text.size() > 80) return Slow(text);
  return Plain(text, reinterpret_cast<const uint8_t*>(text.data()));
}

// The same layout as LayOut, straight from the text, for lines without
// control bytes: then no cell needs cleaning, the text's own bytes are the
// cells and the last placed field ends the trimmed line. Without quotes no
// string can hide a blank or a semicolon, so the fields fall out of the
// byte classes. A line already laid out is given back as it stands.
std::string_view LineFormatter::Plain(std::string_view text, const uint8_t* b) {
  const size_t size = text.size();
#if defined(__SSE2__)
  // A fixed run of vectors whatever the size: the processor cannot guess
  // where a loop over the line would end.
  const Vector16 v0 = Classify16(b), v1 = Classify16(b + 16), v2 = Classify16(b + 32),
                 v3 = Classify16(b + 48);
  auto join = [&](uint64_t Vector16::*m) {
    return v0.*m | v1.*m << 16 | v2.*m << 32 | v3.*m << 48;
  };
  if (size <= 64) {
    const uint64_t in = Below<uint64_t>(static_cast<int>(size));
    if (!(join(&Vector16::odd) & in))
      return Lay<uint64_t>(text, b, join(&Vector16::blank) & in, join(&Vector16::semi) & in, false);
  } else {
    const Vector16 v4 = Classify16(b + 64);
    const Bits in = Below(static_cast<int>(size));
    auto join128 = [&](uint64_t Vector16::*m) { return (Bits{v4.*m} << 64 | join(m)) & in; };
    if (!join128(&Vector16::odd))
      return Lay<Bits>(text, b, join128(&Vector16::blank), join128(&Vector16::semi), false);
  }
#endif
  const ByteClasses k = Classify(b, size);
  if (k.control) return Slow(text);
  return Lay<Bits>(text, b, k.blank, k.semi, k.quote != 0);
}

// With quotes, where strings start and end decides what is a word.
template <class Mask>
std::string_view LineFormatter::Lay(std::string_view text, const uint8_t* b, Mask blank, Mask semi,
                                    bool quoted) {
  const Mask filled = ~blank & Below<Mask>(static_cast<int>(text.size()));
  if (!filled) return {text.data(), 0};
  const int n = HighestBit(filled) + 1;
  const std::string_view asTyped(text.data(), static_cast<size_t>(n));
  if (!adjust_) return asTyped;
  const uint8_t* const t = b;
  Span label, instr, operand, comment, word;
  if (!quoted) {
    // Words from their first and last bytes, without a loop over them.
    const int limit = semi ? LowestBit(semi) : n;
    if (semi) comment = {limit + 1, n};
    const Mask words = filled & Below<Mask>(limit);
    const Mask starts = words & static_cast<Mask>(~(words << 1));
    const Mask ends = words & static_cast<Mask>(~(words >> 1));
    if (words & 1) label = {1, LowestBit(ends) + 1};
    if (const Mask later = starts & ~Mask{1}) {
      const int from = LowestBit(later);
      const int to = LowestBit(ends & ~Below<Mask>(from));
      instr = {from + 1, to + 1};
      if (const Mask after = words & ~Below<Mask>(to + 1))
        operand = {LowestBit(after) + 1, HighestBit(after) + 1};
    }
  } else {
    auto endWord = [&](int to) {
      if (word.from == 0) return;
      word.to = to;
      if (word.from == 1) {
        label = word;
      } else if (instr.empty()) {
        instr = word;
      } else {
        if (operand.empty()) operand.from = word.from;
        operand.to = word.to;
      }
      word = {};
    };
    StringScan str;
    bool commented = false;
    for (int i = 1; i <= n; ++i) {
      const uint8_t c = t[i - 1];
      const bool inString = str.Step(c);
      if (!inString && c == ';') {
        endWord(i - 1);
        comment = {i, n};
        commented = true;
        break;
      }
      if (!inString && c == ' ') {
        endWord(i - 1);
      } else if (word.from == 0) {
        word.from = i;
      }
    }
    if (!commented) endWord(n);
  }
  if (instr.empty()) return asTyped;
  // Where the fields go; a line whose fields stand there already, with its
  // instruction in the right case, comes back as it is.
  const int instrAt = std::max<int>(ed.LabelEnd + 1, (label.empty() ? 0 : label.to) + 2);
  const bool upper = HasLower(t + instr.from - 1, instr.size()) &&
                     IsName(t + instr.from - 1, static_cast<size_t>(instr.size()));
  int end = instrAt + instr.size() - 1;
  bool same = !upper && instr.from == instrAt;
  int operandAt = 0, commentAt = 0;
  if (!operand.empty()) {
    operandAt = std::max<int>(ed.InstrEnd + 1, end + 2);
    same = same && operand.from == operandAt;
    end = operandAt + operand.size() - 1;
  }
  if (!comment.empty()) {
    // A comment typed at or beyond its column stays where it was.
    commentAt = std::max(std::max<int>(ed.OperandEnd + 1, comment.from), end + 2);
    same = same && comment.from == commentAt;
    end = commentAt + comment.size() - 1;
  }
  if (end > 80 || same) return asTyped;
  char* const out = out_.data();
  std::memset(out + 1, ' ', 80);
#if defined(__SSE2__)
  // Sixteen bytes a step, the bytes past the field blank: the fields go
  // left to right, so a later one writes over what a step ran into.
  auto place = [&](Span s, int at) {
    const __m128i blanks = _mm_set1_epi8(' ');
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const uint8_t* from = t + s.from - 1;
    const int len = s.size();
    for (int k = 0; k < len; k += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
      if (len - k < 16) {
        const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(len - k)), index);
        v = _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, blanks));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + k), v);
    }
  };
#else
  auto place = [&](Span s, int at) {
    std::memcpy(out + at, t + s.from - 1, static_cast<size_t>(s.size()));
  };
#endif
  if (!label.empty()) place(label, 1);
  place(instr, instrAt);
  if (upper)
    for (int i = instrAt; i < instrAt + instr.size(); ++i)
      out[i] = static_cast<char>(UpperAZ(static_cast<uint8_t>(out[i])));
  if (!operand.empty()) place(operand, operandAt);
  if (!comment.empty()) place(comment, commentAt);
  return {out + 1, static_cast<size_t>(end)};
}

namespace {

// Only 80 characters reach the edit line, so a longer line would lose its
// end to the formatter.
constexpr size_t kConvertMax = 80;

void NoteKept(int64_t kept) {
  if (kept == 0) return;
  ShowMessage(std::to_string(kept) + (kept == 1 ? " line" : " lines") +
              " over 80 characters left unchanged");
}

}  // namespace

// Every line goes through the formatter on its way from WorkFile to the
// scratch file; the screen is painted once, as the last line-by-line step
// would have left it.
void ConverText(LineNo first, LineNo last) {
  if (first > last) return;
  // No command asks for a range outside the document.
  if (first < 1 || last > ed.LineCount) return;
  ShowMessage("Converting...");
  // Where lines start in the new WorkFile, for the index: the repaint and
  // the next commit then need not read it from the top. The lines before
  // the range keep the starts the index knows for them.
  std::vector<std::pair<LineNo, int64_t>> starts;
  if (first > 1) {
    TextReader wf;
    if (TryOpenWorkFile(wf)) starts = StartsBefore(wf, first);
  }
  constexpr size_t kMaxStarts = 512;
  LineNo spacing = 32;  // a power of two
  auto noteStart = [&](LineNo line, int64_t at) {
    if (((line - 1) & (spacing - 1)) != 0) return;
    starts.emplace_back(line, at);
    while (starts.size() > kMaxStarts) {
      spacing *= 2;
      std::erase_if(starts, [&](const auto& m) { return (m.first - 1) % spacing != 0; });
    }
  };
  // The latest line starts, for the repaint around the last line.
  constexpr LineNo kRecent = 16;
  std::array<int64_t, kRecent> recent{};
  DocumentPass pass;
  if (!pass.Begin()) return;
  const LineNo before = std::min<LineNo>(first - 1, kRecent);
  pass.Copy(first - 1 - before);
  for (LineNo line = first - before; line < first; ++line) {
    recent[static_cast<size_t>(line % kRecent)] = pass.Written();
    pass.Copy(1);
  }
  LineFormatter formatter;
  LineNo cur = first - 1;
  int64_t kept = 0, next = 0;
  bool stopped = false;
  std::string lastText;
  pass.Edit(last - first + 1, [&](std::string_view text, int64_t at, bool& stop) {
    ++cur;
    recent[static_cast<size_t>(cur % kRecent)] = at;
    noteStart(cur, at);
    std::string_view put = text;
    if (text.size() > kConvertMax) {
      ++kept;
    } else {
      put = formatter.FormatReadable(text);
    }
    next = at + static_cast<int64_t>(put.size()) + 2;
    stop = stopped = Con().KeyWaiting();
    if (stop || cur == last) lastText.assign(text);
    return put;
  });
  // The last line's cells, for CommitBuf.
  LineBuf cells;
  const bool lastWasKept = lastText.size() > kConvertMax;
  if (lastWasKept) {
    FetchInto(cells, lastText);
    BlankNuls(cells);
  } else {
    cells = formatter.Cells(lastText);
  }
  pass.CopyRest();
  if (!pass.Finish()) return;  // the document stays as it was
  for (LineNo line = std::max(first - before, cur - kRecent + 1); line <= cur; ++line)
    starts.emplace_back(line, recent[static_cast<size_t>(line % kRecent)]);
  starts.emplace_back(cur + 1, next);
  NoteWrittenFile(starts);

  ed.CommitBuf = cells;
  ed.CommitText = lastWasKept ? std::string_view(lastText) : Trimmed(cells);
  ed.CurLine = cur;
  ed.ReplaceMode = false;
  ClearEditLine();
  RedrawText(1);
  if (!stopped) {
    LineDown();
    ShowStatusBar();
  }
  NoteKept(kept);
}

void ChngColums() {
  std::string p = "Label,instr.,operand (" + std::to_string(ed.LabelEnd) + "," +
                  std::to_string(ed.InstrEnd - ed.LabelEnd) + "," +
                  std::to_string(ed.OperandEnd - ed.InstrEnd) + "):";
  StartPrompt(p);
  ed.PromptMode = 1;
  ed.MinCol = static_cast<uint8_t>(p.size() + 1);
}

void ApplyColumns() {
  int p = 1;
  while (p <= 80 && ed.EditBuf[p] != ':') ++p;
  ++p;
  // One width: at most three characters examined, digits kept up to two.
  // Returns the character that ended it (a digit when three were digits).
  auto width = [&p](int& value) {
    int digits = 0, kept = 0;
    uint8_t c = 0;
    value = 0;
    for (; digits < 3; ++digits) {
      c = ed.EditBuf.At(p++);
      if (!IsDigit(c)) break;
      if (kept < 2) {
        value = value * 10 + (c - '0');
        ++kept;
      }
    }
    return c;
  };
  int label = 0, instr = 0, operand = 0;
  bool good = width(label) == ',' && width(instr) == ',';
  if (good) {
    width(operand);  // whatever ends the last width is ignored
    good = label >= 5 && instr >= 4 && operand >= 6 && label + instr + operand <= 79;
  }
  if (good) {
    ed.LabelEnd = static_cast<uint8_t>(label);
    ed.InstrEnd = static_cast<uint8_t>(label + instr);
    ed.OperandEnd = static_cast<uint8_t>(label + instr + operand);
  }
  ClearEditLine();
  if (!good) ShowError(23);
}

}  // namespace quill
