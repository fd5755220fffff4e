// The formatter over a generated corpus of nasm and Tasm-style source: it
// moves blanks only, so every line keeps its words, strings and comment.
#include <random>

#include "asm/adjust.h"
#include "asm/instr_db.h"
#include "core/name_list.h"
#include "platform/files.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

bool Quote(char c) {
  return c == '\'' || c == '"' || c == '`';
}

// The units a line means: words between blanks (a string inside a word
// belongs to it, blanks and all) and the comment as a whole, without the
// blanks after it. Control bytes outside strings and the comment are blanks.
std::vector<std::string> Units(const std::string& line) {
  std::vector<std::string> units;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == ';') {
      std::string comment = line.substr(i);
      comment.erase(comment.find_last_not_of(' ') + 1);
      units.push_back(comment);
      break;
    }
    if (c <= ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && line[j] != ';' && static_cast<unsigned char>(line[j]) > ' ') {
      if (!Quote(line[j])) {
        ++j;
        continue;
      }
      const char q = line[j++];
      while (j < n && line[j] != q) j += (q == '`' && line[j] == '\\') ? 2 : 1;
      j = std::min(j + 1, n);
    }
    std::string word = line.substr(i, j - i);
    word.erase(word.find_last_not_of(' ') + 1);  // a string left open at the end
    units.push_back(word);
    i = j;
  }
  return units;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Real-looking lines: labels with and without colons, directives at column
// 1, strings holding ';' and quotes, long mnemonics and operands, tabs,
// comments alone, and lines of 79 to 90 characters.
class Corpus {
 public:
  explicit Corpus(uint32_t seed) : rng_(seed) {}

  std::string Line() {
    std::string s;
    switch (Pick(10)) {
      case 0:
        s = One({"section .text", "section .data", "global _start", "extern printf",
                 "%define SYS_WRITE 1", "%include 'macros.inc'", "bits 64", ".model small",
                 "assume cs:code, ds:data", "code segment", "main proc near", "main endp",
                 "end start", "org 100h", ".stack 200h", "Data SEGMENT PUBLIC"});
        break;
      case 1:
        s = Indent() + "; " + One({"note", "it's fine", "a \"quoted\" word", "x; y", ""});
        break;
      default:
        s = Label() + Indent() + Instr();
        if (Pick(4) != 0) s += Gap() + Operand();
    }
    if (Pick(3) == 0) s += Gap() + Comment();
    if (Pick(4) == 0) {  // around the edge of the edit line
      if (s.find(';') == std::string::npos) s += " ;";
      const size_t want = 79 + Pick(12);
      if (s.size() < want) s.append(want - s.size(), 'c');
    }
    if (Pick(8) == 0) s += std::string(Pick(3), ' ');
    return s;
  }

 private:
  uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  std::string One(std::initializer_list<const char*> list) {
    return *(list.begin() + Pick(static_cast<uint32_t>(list.size())));
  }
  std::string Indent() {
    switch (Pick(4)) {
      case 0:
        return "";
      case 1:
        return "\t";
      case 2:
        return std::string(1 + Pick(12), ' ');
      default:
        return " \t ";
    }
  }
  std::string Gap() { return Pick(5) == 0 ? "\t" : std::string(1 + Pick(6), ' '); }
  std::string Label() {
    switch (Pick(5)) {
      case 0:
        return "";
      case 1:
        return One({"start:", "_start:", "loop1:", "msg", "buf", "len", "x", "@@next:"});
      case 2:
        return One({"verylonglabelname:", "another_long_label_here", "abcdefghij", "abcdefghijk"});
      default:
        return " ";
    }
  }
  std::string Instr() {
    return One({"mov",      "MOV",          "Mov", "add",     "push", "pop",     "syscall",
                "int",      "db",           "dw",  "dd",      "equ",  "times",   "rep movsb",
                "cvtsi2sd", "vpbroadcastq", "lea", "jmp",     "call", "section", "global",
                "resb",     "xor",          "ret", "mymacro", "nop;c"});
  }
  std::string Operand() {
    return One({"ax, bx", "rax, 0x1234567890abcdef", "[rbp-8], rdi", "eax,1", "'hello; world', 0",
                "\"it's\", 10", "`a\\`;b\\n`, 0", "'it''s;', 13, 10", "'open ;string", "\"a\tb\"",
                "ax,  [bx]\t+ 2", "$ - msg", "64 db 0", ".text", "_start", "SYS_WRITE",
                "qword [rel table + rcx*8 + 0x10], xmm0", "'a',\"b\",`c`"});
  }
  std::string Comment() {
    return One({"; c", ";comment", "; it's ok", "; a \"b\" ;c", ";\tend",
                "; zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"});
  }

  std::mt19937 rng_;
};

class AdjustCorpusTest : public EditorTest {};

TEST_F(AdjustCorpusTest, FormattingMovesOnlyBlanksAndIsIdempotent) {
  ed.InsDbPath = std::string(QUILL_SOURCE_DIR) + "/data/x86.ins";
  ASSERT_TRUE(LoadInstrList());
  Corpus corpus(20261224);
  std::vector<std::string> typed;
  std::string doc;
  for (int i = 0; i < 4000; ++i) {
    typed.push_back(corpus.Line());
    doc += typed.back() + "\r\n";
  }
  SetDocument(doc);
  ConverText(1, ed.LineCount);
  const std::string once = WorkFileBytes();
  ConverText(1, ed.LineCount);
  EXPECT_EQ(WorkFileBytes(), once) << "formatting twice differs from once";

  TextReader wf;
  ASSERT_TRUE(wf.Open(ed.WorkFilePath));
  int kept = 0, upper = 0;
  for (size_t i = 0; i < typed.size(); ++i) {
    const std::string& in = typed[i];
    const std::string out = wf.ReadLine(255);
    if (in.size() > 80) {
      EXPECT_EQ(out, in);
      ++kept;
      continue;
    }
    EXPECT_LE(out.size(), 80u) << in;
    const auto a = Units(in), b = Units(out);
    ASSERT_EQ(a.size(), b.size()) << "typed «" << in << "» stored «" << out << "»";
    for (size_t k = 0; k < a.size(); ++k) {
      if (a[k] == b[k]) continue;
      // Only a listed name may change, and only its case.
      EXPECT_EQ(Lower(a[k]), Lower(b[k])) << in;
      EXPECT_TRUE(IsInstruction(Lower(a[k]), static_cast<int>(a[k].size()) + 1)) << a[k];
      ++upper;
    }
  }
  // The corpus reaches both the kept long lines and upper-cased names.
  EXPECT_GT(kept, 100);
  EXPECT_GT(upper, 1000);
}

}  // namespace
}  // namespace quill::testing
