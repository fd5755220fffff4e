// Every reading, skipping, counting and copying path of the text reader,
// run in lockstep with a plain byte-at-a-time reader over generated
// documents. The fast paths work in 64-byte blocks and large buffers, so the
// documents put line ends, Ctrl-Z and the file's end at every offset from
// those boundaries.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "platform/files.h"
#include "platform/plain_reader.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

// How much the reader takes at its first read after opening or a jump.
constexpr size_t kFirstRead = 1 << 14;

// A document shown compactly: runs as c*n, control bytes escaped.
std::string Show(const std::string& b) {
  std::ostringstream out;
  out << b.size() << " bytes: ";
  for (size_t i = 0; i < b.size();) {
    if (out.tellp() > 2000) {
      out << " ...";
      break;
    }
    size_t j = i;
    while (j < b.size() && b[j] == b[i]) ++j;
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == '\r' && j == i + 1 && j < b.size() && b[j] == '\n') {
      out << "<CRLF>";
      i += 2;
      continue;
    }
    if (c == '\r')
      out << "<CR>";
    else if (c == '\n')
      out << "<LF>";
    else if (c == kCtrlZ)
      out << "<^Z>";
    else if (c < 32 || c >= 127)
      out << "<" << int(c) << ">";
    else
      out << b[i];
    if (j - i > 1) out << "*" << j - i;
    i = j;
  }
  return out.str();
}

std::string Generate(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const int kEdges[] = {63, 64, 80, 255, 256};
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r"};
  const int lines = pick(0, 4) == 0 ? pick(100, 400) : pick(0, 40);
  const int endKind = pick(0, 4);  // one kind of line end, or (4) a mix
  std::string b;
  for (int i = 0; i < lines; ++i) {
    int len;
    switch (pick(0, 3)) {
      case 0:
        len = pick(0, 6);
        break;
      case 1:
        len = kEdges[pick(0, 4)] + pick(-3, 3);
        break;
      default:
        len = pick(0, 300);
        break;
    }
    const char letter = static_cast<char>('A' + i % 26);
    for (int k = 0; k < len; ++k) {
      const int odd = pick(0, 60);
      b += odd == 0 ? '\0' : odd == 1 ? '\t' : odd == 2 ? '\xe9' : letter;
    }
    const bool last = i == lines - 1;
    if (last && pick(0, 1)) break;  // no line end after the last line
    b += kEnds[endKind == 4 ? pick(0, 3) : endKind];
    if (pick(0, 150) == 0) b += '\x1a';  // text after a Ctrl-Z is not read
  }
  if (pick(0, 5) == 0) {
    b += '\x1a';
    if (pick(0, 1)) b += "after\r\n";
  }
  return b;
}

class TextScannerProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEditorState();
    dir = MakeTempDir();
    in = dir + "in";
    out = dir + "out";
  }
  void TearDown() override { RemoveTree(dir); }

  // A random run of operations on the reader and on the plain reader,
  // compared after each; the lines copied compared at the end. Each
  // operation that passed is added to trace for the failure message.
  void RunOperations(const std::string& b, std::mt19937& rng, std::string& trace) {
    auto pick = [&rng](int64_t lo, int64_t hi) {
      return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    static const size_t kMax[] = {0, 1, 63, 64, 80, 255, 256, 1000};
    TextReader r;
    TextWriter w;
    ASSERT_TRUE(r.Open(in) && w.Create(out));
    PlainReader p{b};
    std::string expected, line;
    const int ops = static_cast<int>(pick(1, 12));
    for (int op = 0; op < ops; ++op) {
      const size_t max = kMax[pick(0, 7)];
      const int what = static_cast<int>(pick(0, 12));
      std::ostringstream t;
      switch (what) {
        case 0: {
          t << "ReadLine(" << max << ")";
          ASSERT_EQ(r.ReadLine(max), p.ReadLine(max)) << t.str();
          break;
        }
        case 1: {
          t << "ReadLineInto(" << max << ")";
          line = "stale";
          r.ReadLineInto(line, max);
          ASSERT_EQ(line, p.ReadLine(max)) << t.str();
          break;
        }
        case 2:
          t << "SkipLine";
          r.SkipLine();
          p.ReadLine(0);
          break;
        case 3: {
          const int64_t n = pick(0, 2) == 0 ? INT64_MAX : pick(0, 60);
          t << "SkipLines(" << n << ")";
          ASSERT_EQ(r.SkipLines(n), p.SkipLines(n)) << t.str();
          break;
        }
        case 4: {
          const int64_t n = pick(0, 60);
          const size_t m = pick(0, 1) ? 255 : 80;
          t << "CopyLines(" << n << "," << m << ")";
          r.CopyLines(w, n, m);
          for (int64_t i = 0; i < n; ++i) expected += p.ReadLine(m) + "\r\n";
          break;
        }
        case 5: {
          const size_t m = pick(0, 1) ? 255 : 80;
          t << "CopyRest(" << m << ")";
          r.CopyRest(w, m);
          while (!p.Eof()) expected += p.ReadLine(m) + "\r\n";
          break;
        }
        case 6: {
          t << "GetLineChar*";
          for (int64_t k = pick(1, 300); k > 0; --k) {
            const int c = p.GetLineChar();
            ASSERT_EQ(r.GetLineChar(), c) << t.str();
            if (c < 0) break;
          }
          break;
        }
        case 7:
        case 8: {
          // Anywhere, even between a CR and its LF: the read starts afresh
          // there, and the buffer's edges fall somewhere new.
          const int64_t to = pick(0, static_cast<int64_t>(b.size()));
          t << "Seek(" << to << ")";
          r.Seek(to);
          p.pos = static_cast<size_t>(to);
          break;
        }
        case 9: {
          const int64_t from = pick(0, static_cast<int64_t>(b.size()));
          const int64_t len = pick(0, static_cast<int64_t>(b.size()) - from);
          t << "CopyRange(" << from << "," << len << ")";
          w.CopyRange(r.fd(), from, len);
          expected += b.substr(static_cast<size_t>(from), static_cast<size_t>(len));
          break;
        }
        case 10:
        case 11: {
          // A jump from which the first read ends on or next to a line end.
          const size_t end =
              b.find_first_of("\r\n", static_cast<size_t>(pick(0, static_cast<int64_t>(b.size()))));
          if (end == std::string::npos || end + 1 < kFirstRead) break;
          const int64_t to =
              std::clamp<int64_t>(static_cast<int64_t>(end + 1 - kFirstRead) + pick(-1, 1), 0,
                                  static_cast<int64_t>(b.size()));
          t << "Seek(" << to << ") ReadLine*2";
          r.Seek(to);
          p.pos = static_cast<size_t>(to);
          for (int k = 0; k < 2; ++k) ASSERT_EQ(r.ReadLine(255), p.ReadLine(255)) << t.str();
          break;
        }
        default:
          t << "Eof";
          break;
      }
      trace += t.str() + " ";
      ASSERT_EQ(r.Eof(), p.Eof()) << t.str();
      ASSERT_EQ(r.Tell(), static_cast<int64_t>(p.pos)) << t.str();
      ASSERT_EQ(w.written(), static_cast<int64_t>(expected.size())) << t.str();
    }
    w.Close();
    ASSERT_EQ(ReadFileBytes(out), expected) << "the lines copied";
    ranThrough = true;
  }

  // CountLines, and SeekLine over a line index built up by earlier seeks,
  // against skipping from the start.
  void CheckDocumentPaths(const std::string& b, std::mt19937& rng) {
    PlainReader whole{b};
    const int64_t lines = whole.SkipLines(INT64_MAX);
    ed.LineCount = -1;
    {
      TextReader r;
      ASSERT_TRUE(r.Open(in));
      CountLines(r);
      ASSERT_EQ(ed.LineCount, lines == 0 ? 1 : lines) << "CountLines";
      ASSERT_TRUE(r.Eof()) << "CountLines leaves the reader at the end";
    }
    ForgetLineIndex();
    TextReader r;
    ASSERT_TRUE(r.Open(in));
    for (int k = 0; k < 8; ++k) {
      const auto line =
          static_cast<LineNo>(std::uniform_int_distribution<int64_t>(1, lines + 3)(rng));
      SeekLine(r, line);
      PlainReader p{b};
      p.SkipLines(line - 1);
      ASSERT_EQ(r.Tell(), static_cast<int64_t>(p.pos)) << "SeekLine(" << line << ")";
      ASSERT_EQ(r.ReadLine(255), p.ReadLine(255)) << "SeekLine(" << line << ")";
    }
  }

  void RunAll(const std::string& b, std::mt19937 rng, std::string& trace) {
    WriteFileBytes(in, b);
    trace.clear();
    // An ASSERT leaves only the helper it is in; go on only past a clean run.
    ranThrough = false;
    RunOperations(b, rng, trace);
    if (ranThrough) CheckDocumentPaths(b, rng);
  }

  bool Passes(const std::string& b, const std::mt19937& rng) {
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter quiet(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      std::string trace;
      RunAll(b, rng, trace);
    }
    return results.size() == 0;
  }

  // Runs the checks on b with the operations that rng draws; on a failure
  // the document is first cut down, piece by piece, to a small one that
  // still fails, and that one is reported.
  bool Check(const std::string& b, const std::mt19937& rng, const std::string& name) {
    if (Passes(b, rng)) return true;
    std::string small = b;
    int tries = 0;
    auto keepIfFails = [&](std::string&& cut) {
      ++tries;
      if (Passes(cut, rng)) return false;
      small = std::move(cut);
      return true;
    };
    // Lines of one letter each keep every offset and print shortest.
    for (size_t at = 0; at < small.size() && tries < 2000;) {
      size_t end = small.find_first_of("\r\n\x1a", at);
      if (end == std::string::npos) end = small.size();
      if (end > at + 1 && small.find_first_not_of(small[at], at) < end) {
        std::string cut = small;
        std::fill(cut.begin() + static_cast<ptrdiff_t>(at),
                  cut.begin() + static_cast<ptrdiff_t>(end),
                  small[at] == '\0' || small[at] == '\t' ? 'x' : small[at]);
        keepIfFails(std::move(cut));
      }
      at = end + 1;
    }
    for (size_t piece = std::max<size_t>(small.size() / 2, 1); piece > 0 && tries < 4000;
         piece /= 2) {
      for (size_t at = 0; at < small.size() && tries < 4000;) {
        std::string cut = small;
        cut.erase(at, piece);
        if (!keepIfFails(std::move(cut))) at += piece;
      }
    }
    std::string trace;
    RunAll(small, rng, trace);
    ADD_FAILURE() << name << ", cut down to " << Show(small) << "\n  operations: " << trace;
    return false;
  }

  bool ranThrough = false;
  std::string dir, in, out;
};

TEST_F(TextScannerProperty, KnownShapes) {
  // A last line without a line end that ends exactly on a block's edge,
  // with and without a Ctrl-Z after it.
  const std::string shapes[] = {
      "A\r\n" + std::string(61, 'B'),
      "A\r\n" + std::string(61, 'B') + "\x1a",
      std::string(64, 'C'),
      std::string(63, 'C') + "\r",
      std::string(63, 'C') + "\r\nD",
      "A\n" + std::string(62, 'B') + std::string(64, 'E'),
      std::string(127, 'F') + "\r\nG",
      // A CR LF split by the end of the first read.
      std::string(kFirstRead - 1, 'H') + "\r\nI\r\n",
      "",
      "\x1a",
      "\r\n\x1a",
  };
  for (size_t i = 0; i < std::size(shapes); ++i) {
    std::mt19937 rng(static_cast<unsigned>(i));
    for (int rep = 0; rep < 40; ++rep) {
      if (!Check(shapes[i], rng, "shape " + std::to_string(i))) break;
    }
  }
}

TEST_F(TextScannerProperty, GeneratedDocuments) {
  int failures = 0;
  for (unsigned seed = 1; seed <= 3000 && failures < 5; ++seed) {
    std::mt19937 rng(seed);
    const std::string b = Generate(rng);
    if (!Check(b, rng, "seed " + std::to_string(seed))) ++failures;
  }
}

// Documents past the first read and the doubling reads after it, so that
// the buffer's edges meet line ends of every kind.
TEST_F(TextScannerProperty, DocumentsLongerThanTheFirstReads) {
  int failures = 0;
  for (unsigned seed = 1; seed <= 40 && failures < 3; ++seed) {
    std::mt19937 rng(seed * 7919);
    std::string b;
    while (b.size() < 60000 + seed * 997) b += Generate(rng);
    // A Ctrl-Z inside would hide the rest; keep at most the one at the end.
    std::erase(b, '\x1a');
    if (seed % 3 == 0) b += '\x1a';
    for (int rep = 0; rep < 6; ++rep) {
      if (!Check(b, rng, "long seed " + std::to_string(seed))) {
        ++failures;
        break;
      }
      rng.discard(1000);
    }
  }
}

}  // namespace
}  // namespace quill::testing
