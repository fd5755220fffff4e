// Load copies what is already in WorkFile's form as blocks and counts and
// marks lines while it copies; everything it leaves must be what reading the
// source line by line gives.
#include <random>

#include "commands/file_commands.h"
#include "core/document.h"
#include "core/line_index.h"
#include "core/undo.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

// What a line-by-line import of the source leaves.
struct Imported {
  std::string bytes, lineEnd, note;
  bool finalLineEnd = false, ctrlZ = false;
  LineNo lines = 0;
  bool operator==(const Imported&) const = default;
};

Imported ImportLineByLine(const std::string& path) {
  const std::string src = ReadFileBytes(path);
  auto byteAt = [&](int64_t i) -> int {
    return i < 0 || i >= static_cast<int64_t>(src.size()) ? -1 : static_cast<unsigned char>(src[i]);
  };
  TextReader in;
  EXPECT_TRUE(in.Open(path));
  Imported r;
  int64_t cut = 0;
  std::string line;
  auto readLine = [&] {
    in.ReadLineInto(line, kLineMax + 1);
    if (line.size() > kLineMax) {
      ++cut;
      line.resize(kLineMax);
    }
  };
  readLine();
  const int64_t first = in.Tell();
  r.lineEnd = byteAt(first - 1) == '\r'   ? "\r"
              : byteAt(first - 1) != '\n' ? "\n"
              : byteAt(first - 2) == '\r' ? "\r\n"
                                          : "\n";
  int64_t lastStart;
  do {
    r.bytes += line + "\r\n";
    lastStart = in.Tell();
    readLine();
  } while (!in.Eof());
  const int64_t end = in.Tell();
  r.finalLineEnd = byteAt(end - 1) == '\r' || byteAt(end - 1) == '\n';
  r.ctrlZ = byteAt(end) == kCtrlZ;
  r.bytes += line;
  if (line.empty() && end > lastStart) r.bytes += "\r\n";
  r.bytes += '\x1a';
  if (cut > 0)
    r.note = std::to_string(cut) + (cut == 1 ? " line" : " lines") + " cut to 255 characters";
  if (end + 1 < static_cast<int64_t>(src.size()))
    r.note +=
        r.note.empty() ? "Text after a Ctrl-Z not loaded" : "; text after a Ctrl-Z not loaded";
  r.note = r.note.substr(0, 40);
  // Counted the way every other command counts WorkFile.
  size_t ends = 0;
  for (size_t i = 0; i + 1 < r.bytes.size(); ++i) ends += r.bytes[i] == '\n';
  r.lines =
      static_cast<LineNo>(ends + (r.bytes.size() >= 2 && r.bytes[r.bytes.size() - 2] != '\n'));
  return r;
}

// A source of lines in every form the reader meets: all line-end kinds,
// lines around the 255 limit, NUL, a Ctrl-Z now and then, no final end.
std::string RandomSource(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int mostly = pick(4);  // most lines end alike, as in real files
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r"};
  std::string s;
  if (pick(3) == 0) {
    // Short equal lines bring a line end, and what follows it, to every
    // place in a block.
    const std::string line = std::string(static_cast<size_t>(pick(6)), 'r') + "\r\n";
    for (int i = pick(200); i >= 0; --i) s += line;
    if (pick(2) == 0) s += '\x1a';
    if (pick(2) == 0) s += "tail";
    return s;
  }
  const int lines = pick(6) == 0 ? pick(4) : 1 + pick(3000);
  for (int i = 0; i < lines; ++i) {
    const int kind = pick(40);
    size_t len = kind == 0 ? 250 + pick(12) : kind == 1 ? 300 + pick(400) : pick(60);
    for (size_t j = 0; j < len; ++j) s += static_cast<char>(pick(50) == 0 ? '\0' : 'a' + pick(26));
    if (pick(800) == 0) s += '\x1a';
    if (i + 1 < lines || pick(2) == 0) s += kEnds[pick(10) == 0 ? pick(4) : mostly];
  }
  if (pick(5) == 0) s += '\x1a';
  if (pick(8) == 0) s += "after";
  return s;
}

class ImportSourceTest : public EditorTest {
 protected:
  Imported Import(const std::string& path) {
    TextReader in;
    EXPECT_TRUE(in.Open(path));
    keys.seen.clear();
    keys.PushText(" ");  // closes a note, if one is shown
    ImportSource(in);
    Imported r;
    if (!keys.HasKeys()) {
      for (int c = 0; c < 40; ++c) r.note += static_cast<char>(keys.seen.back()[c].ch);
      r.note.resize(r.note.find_last_not_of(' ') + 1);
    }
    while (keys.HasKeys()) Con().ReadKey();
    r.bytes = WorkFileBytes();
    r.lineEnd = ed.SourceLineEnd;
    r.finalLineEnd = ed.SourceFinalLineEnd;
    r.ctrlZ = ed.SourceCtrlZ;
    r.lines = ed.LineCount;
    return r;
  }
};

TEST_F(ImportSourceTest, MatchesLineByLineImportOnRandomSources) {
  std::mt19937 rng(20261224);
  const std::string path = dir + "src.asm";
  for (int round = 0; round < 400; ++round) {
    const std::string src = RandomSource(rng);
    WriteFileBytes(path, src);
    const Imported want = ImportLineByLine(path);
    ASSERT_EQ(Import(path), want) << "round " << round;

    // The line starts the import handed to the index are where reading
    // from the top finds them.
    TextReader wf;
    OpenWorkFile(wf);
    std::vector<LineNo> probe = {1, ed.LineCount, ed.LineCount + 1};
    for (int i = 0; i < 6; ++i) probe.push_back(1 + static_cast<LineNo>(rng() % ed.LineCount));
    for (LineNo line : probe) {
      SeekLine(wf, line);
      const int64_t quick = wf.Tell();
      TextReader plain;
      ASSERT_TRUE(plain.Open(ed.WorkFilePath));
      plain.SkipLines(line - 1);
      ASSERT_EQ(quick, plain.Tell()) << "round " << round << " line " << line;
    }
  }
}

// Long documents in the written form go mostly as blocks: the marks and
// the count must hold across buffer refills and the thinning of marks.
TEST_F(ImportSourceTest, LongWrittenFormSourceAndItsUndo) {
  SetDocument("before\r\n");
  StartUndoJournal(false);
  const std::string path = dir + "src.asm";
  std::string src;
  for (int i = 1; i <= 200000; ++i)
    src += "row " + std::to_string(i) + (i % 7 ? "\r\n" : "  ;\r\n");
  WriteFileBytes(path, src);
  const std::string before = WorkFileBytes();
  const Imported want = ImportLineByLine(path);
  EXPECT_EQ(Import(path), want);
  EXPECT_EQ(ed.LineCount, 200000);
  TextReader wf;
  OpenWorkFile(wf);
  for (LineNo line : {2, 33, 65537, 199999, 200000}) {
    SeekLine(wf, line);
    EXPECT_EQ(wf.Tell(), static_cast<int64_t>(src.find("row " + std::to_string(line) + "\r")));
  }
  wf.Close();
  Undo();
  EXPECT_TRUE(WorkFileBytes() == before);
  Redo();
  const std::string redone = WorkFileBytes();
  EXPECT_TRUE(redone == want.bytes || redone == src) << redone.size() << " " << src.size();
  EXPECT_EQ(ed.LineCount, 200000);
  EndUndoJournal();
}

}  // namespace
}  // namespace quill::testing
