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
LineFormatter::LineFormatter() : adjust_(ed.AdjustOn) {
  if (!adjust_) return;
  for (const NameNode* e = ed.InstrList; e; e = e->Next)
    if (!e->Name.empty()) {
      names_.insert(e->Name);
      longest_ = std::max(longest_, e->Name.size());
    }
}

bool LineFormatter::IsName(const uint8_t* w, size_t n) const {
  if (n > longest_) return false;
  std::array<char, 80> folded;
  for (size_t i = 0; i < n; ++i) {
    if (IsQuote(w[i])) return false;  // a string, not a name
    folded[i] = static_cast<char>(FoldAZ(w[i]));
  }
  return names_.count(std::string_view(folded.data(), n)) != 0;
}

std::string_view LineFormatter::Slow(std::string_view text) {
  FetchInto(cells_, text);
  FormatCells(cells_, adjust_ ? &names_ : nullptr);
  return Trimmed(cells_);
}

const LineBuf& LineFormatter::Cells(std::string_view text) {
  Slow(text);
  return cells_;
}

namespace {

using Bits = unsigned __int128;

int LowestBit(Bits m) {
  const auto lo = static_cast<uint64_t>(m);
  return lo ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(static_cast<uint64_t>(m >> 64));
}

int HighestBit(Bits m) {
  const auto hi = static_cast<uint64_t>(m >> 64);
  return hi ? 127 - __builtin_clzll(hi) : 63 - __builtin_clzll(static_cast<uint64_t>(m));
}

Bits Below(int n) {
  return n >= 128 ? ~Bits{0} : (Bits{1} << n) - 1;
}

// One bit per byte of the 80 in b: control bytes, blanks, quotes and
// semicolons.
struct ByteClasses {
  Bits control = 0, blank = 0, quote = 0, semi = 0;
};

ByteClasses Classify(const uint8_t* b) {
  ByteClasses k;
#if defined(__SSE2__)
  const __m128i c31 = _mm_set1_epi8(31), sp = _mm_set1_epi8(' '), sc = _mm_set1_epi8(';');
  const __m128i q1 = _mm_set1_epi8('\''), q2 = _mm_set1_epi8('"'), q3 = _mm_set1_epi8('`');
  for (int at = 0; at < 80; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
    auto bits = [&](__m128i eq) {
      return Bits{static_cast<uint16_t>(_mm_movemask_epi8(eq))} << at;
    };
    k.control |= bits(_mm_cmpeq_epi8(_mm_min_epu8(v, c31), v));
    k.blank |= bits(_mm_cmpeq_epi8(v, sp));
    k.semi |= bits(_mm_cmpeq_epi8(v, sc));
    k.quote |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q1), _mm_cmpeq_epi8(v, q2)),
                                 _mm_cmpeq_epi8(v, q3)));
  }
#else
  for (int i = 0; i < 80; ++i) {
    const Bits bit = Bits{1} << i;
    if (b[i] < 32) k.control |= bit;
    if (b[i] == ' ') k.blank |= bit;
    if (b[i] == ';') k.semi |= bit;
    if (IsQuote(b[i])) k.quote |= bit;
  }
#endif
  return k;
}

}  // namespace

// The same layout as LayOut, straight from the text, for lines without
// control bytes: then no cell needs cleaning, the text's own bytes are the
// cells and the last placed field ends the trimmed line. Without quotes no
// string can hide a blank or a semicolon, so the fields fall out of the
// byte classes.
std::string_view LineFormatter::Format(std::string_view text) {
  const size_t size = text.size();
  if (size > 80) return Slow(text);
  alignas(16) std::array<uint8_t, 80> padded;
  std::memset(padded.data(), ' ', 80);  // a fixed size: a few stores, no loop
  std::memcpy(padded.data(), text.data(), size);
  const ByteClasses k = Classify(padded.data());
  if (k.control) return Slow(text);
  const Bits filled = ~k.blank & Below(80);
  if (!filled) return {text.data(), 0};
  const int n = HighestBit(filled) + 1;
  const std::string_view asTyped(text.data(), static_cast<size_t>(n));
  if (!adjust_) return asTyped;
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  Span label, instr, operand, comment, word;
  if (!(k.quote & Below(n))) {
    int limit = n;
    if (k.semi) {
      limit = LowestBit(k.semi);
      comment = {limit + 1, n};
    }
    Bits words = filled & Below(limit);
    auto next = [&words]() {
      Span w;
      if (!words) return w;
      const int from = LowestBit(words);
      const int to = from + LowestBit(~(words >> from));
      words &= ~Below(to);
      return Span{from + 1, to};
    };
    if (words & 1) label = next();
    instr = next();
    if (words) operand = {LowestBit(words) + 1, HighestBit(words) + 1};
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
  char* const out = out_.data();
  std::memset(out + 1, ' ', 80);
  int end = 0;
  auto place = [&](Span s, int at) {
    std::memcpy(out + at, t + s.from - 1, static_cast<size_t>(s.size()));
    end = at + s.size() - 1;
  };
  if (!label.empty()) place(label, 1);
  const int instrAt = std::max<int>(ed.LabelEnd + 1, end + 2);
  place(instr, instrAt);
  if (IsName(t + instr.from - 1, static_cast<size_t>(instr.size())))
    for (int k = instrAt; k <= end; ++k)
      out[k] = static_cast<char>(UpperAZ(static_cast<uint8_t>(out[k])));
  if (!operand.empty()) place(operand, std::max<int>(ed.InstrEnd + 1, end + 2));
  if (!comment.empty()) {
    const int commentAt = std::max<int>(ed.OperandEnd + 1, comment.from);
    place(comment, std::max(commentAt, end + 2));
  }
  if (end > 80) return asTyped;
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
  // Where the converted lines start in the new WorkFile, for the index: the
  // repaint and the next commit then need not read it from the top. Known
  // only when the lines before them go across unchanged.
  int64_t at = first == 1 ? 0 : -1;
  if (first > 1) {
    TextReader wf;
    if (TryOpenWorkFile(wf)) {
      SeekLine(wf, first);
      if (KnownWellFormed(wf)) at = wf.Tell();
    }
  }
  constexpr size_t kMaxStarts = 1024;
  std::vector<std::pair<LineNo, int64_t>> starts;
  LineNo spacing = 32;
  std::array<int64_t, 16> recent{};  // the latest line starts, for the repaint
  DocumentPass pass;
  if (!pass.Begin()) return;
  pass.Copy(first - 1);
  LineFormatter formatter;
  const std::string* text = nullptr;  // the last line read
  bool lastWasKept = false;
  int64_t kept = 0;
  LineNo cur = first;
  bool stopped = false;
  for (;;) {
    text = &pass.Read();
    lastWasKept = text->size() > kConvertMax;
    std::string_view written;
    if (lastWasKept) {
      ++kept;
      written = *text;
    } else {
      written = formatter.Format(*text);
    }
    pass.Write(written);
    if (at >= 0) {
      recent[static_cast<size_t>(cur) % recent.size()] = at;
      if ((cur - 1) % spacing == 0) starts.emplace_back(cur, at);
      if (starts.size() > kMaxStarts) {
        spacing *= 2;
        std::erase_if(starts, [&](const auto& m) { return (m.first - 1) % spacing != 0; });
      }
      at += static_cast<int64_t>(written.size()) + 2;
    }
    if (Con().KeyWaiting()) {
      stopped = true;
      break;
    }
    if (cur == last) break;
    ++cur;
  }
  // The last line's cells, for CommitBuf, before the rest of the copy.
  LineBuf cells;
  std::string lastKept;
  if (lastWasKept) {
    FetchInto(cells, *text);
    BlankNuls(cells);
    lastKept = *text;
  } else {
    cells = formatter.Cells(*text);
  }
  pass.CopyRest();
  if (!pass.Finish()) return;  // the document stays as it was
  if (at >= 0) {
    TextReader wf;
    if (TryOpenWorkFile(wf)) {
      for (const auto& [line, offset] : starts) NoteLineStart(wf, line, offset);
      for (LineNo line = std::max(first, cur - static_cast<LineNo>(recent.size()) + 1); line <= cur;
           ++line)
        NoteLineStart(wf, line, recent[static_cast<size_t>(line) % recent.size()]);
      NoteLineStart(wf, cur + 1, at);
    }
  }

  ed.CommitBuf = cells;
  ed.CommitText = lastWasKept ? std::string_view(lastKept) : Trimmed(cells);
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
