// Commits and reads that go through the line index give what the plain
// line-by-line reading gives, also on the form an import leaves.
#include "core/line_index.h"

#include <random>

#include "commands/file_commands.h"
#include "core/document.h"
#include "core/screen.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

class LineIndexTest : public EditorTest {
 protected:
  void Import(const std::string& source) {
    const std::string path = dir + "src.asm";
    WriteFileBytes(path, source);
    TextReader in;
    ASSERT_TRUE(in.Open(path));
    keys.PushText(" ");  // closes the note of a Load that had to cut
    ImportSource(in);
    while (keys.HasKeys()) Con().ReadKey();
  }
  struct After {
    std::string bytes;
    LineNo lines, cur, begin, end;
    bool operator==(const After&) const = default;
  };
  // One commit right after importing source; plain forgets the index first,
  // so that the rewrite reads line by line.
  After CommitAfterImport(const std::string& source, int kind, LineNo line, bool plain) {
    Import(source);
    if (plain) ForgetLineIndex();
    ed.CurLine = line;
    ed.BlockBegin = 2;
    ed.BlockEnd = 3;
    ed.CommitText = "new";
    RewriteDocument(kind);
    return {WorkFileBytes(), ed.LineCount, ed.CurLine, ed.BlockBegin, ed.BlockEnd};
  }
};

TEST_F(LineIndexTest, FirstCommitAfterImportMatchesPlainRewrite) {
  const std::string sources[] = {
      "",
      "A",
      "A\r\n",
      "A\r\nB",
      "A\r\nB\r\n",
      "A\r\n\r\n",
      "\r\n",
      "A\nB\nC",
      std::string(300, 'x') + "\r\nB",
      "A\r\nB\x1a"
      "C\r\n",
      "one\r\ntwo\r\nthree\r\nfour",
  };
  for (const std::string& src : sources) {
    Import(src);
    const LineNo lines = ed.LineCount;
    for (int kind = 1; kind <= 3; ++kind)
      for (LineNo line = 1; line <= lines; ++line) {
        if (kind == 1 && lines == 1) continue;
        const After quick = CommitAfterImport(src, kind, line, false);
        const After plain = CommitAfterImport(src, kind, line, true);
        EXPECT_EQ(quick, plain) << "source " << ::testing::PrintToString(src) << " kind " << kind
                                << " line " << line;
      }
  }
}

// The marks taken while reading an import, and those kept through the
// commits after it, still point at line starts.
TEST_F(LineIndexTest, MarksSurviveCommitsAfterImport) {
  std::vector<std::string> model;
  std::string src;
  for (int i = 1; i <= 700; ++i) {
    model.push_back(i % 9 == 0 ? "" : "line " + std::to_string(i));
    src += model.back() + (i < 700 ? "\r\n" : "");
  }
  Import(src);
  std::mt19937 rng(7);
  for (int step = 0; step < 60; ++step) {
    const int kind = 1 + static_cast<int>(rng() % 3);
    ed.CurLine = std::uniform_int_distribution<LineNo>(1, ed.LineCount)(rng);
    ed.CommitText = "c" + std::to_string(step);
    const auto at = model.begin() + ed.CurLine - 1;
    if (kind == 1) {
      if (ed.LineCount == 1) continue;
      model.erase(at);
    } else if (kind == 2) {
      model.insert(at + 1, ed.CommitText);
    } else {
      *at = ed.CommitText;
    }
    RewriteDocument(kind);
    ASSERT_EQ(ed.LineCount, static_cast<LineNo>(model.size()));
    for (int probe = 0; probe < 5; ++probe) {
      ed.CurLine = std::uniform_int_distribution<LineNo>(1, ed.LineCount)(rng);
      FetchLine();
      ASSERT_EQ(ed.EditBuf.Text(), model[static_cast<size_t>(ed.CurLine - 1)]) << step;
    }
    ed.ReplaceMode = false;
  }
  std::string expect;
  for (const auto& l : model) expect += l + "\r\n";
  EXPECT_EQ(WorkFileBytes(), expect);
}

// An importer that hands over where lines start spares the first commit
// the reading up to its line.
TEST_F(LineIndexTest, LineStartsFromTheImportAreUsed) {
  std::string src;
  std::vector<std::pair<LineNo, int64_t>> starts;
  for (int i = 1; i <= 300; ++i) {
    if (i % 32 == 1) starts.emplace_back(i, static_cast<int64_t>(src.size()));
    src += "row " + std::to_string(i) + (i < 300 ? "\r\n" : "");
  }
  Import(src);
  NoteImport(starts);
  ed.CurLine = 290;
  ed.CommitText = "new";
  RewriteDocument(2);
  ed.CurLine = 200;
  FetchLine();
  EXPECT_EQ(ed.EditBuf.Text(), "row 200");
  ed.CurLine = 291;
  FetchLine();
  EXPECT_EQ(ed.EditBuf.Text(), "new");
  std::string expect;
  for (int i = 1; i <= 300; ++i)
    expect += "row " + std::to_string(i) + "\r\n" + (i == 290 ? "new\r\n" : "");
  EXPECT_EQ(WorkFileBytes(), expect);
}

TEST_F(LineIndexTest, NotedLineStartIsUsed) {
  SetNumberedDocument(500);
  TextReader wf;
  OpenWorkFile(wf);
  // A reader that found line 400 by itself; the offset comes from a plain skip.
  wf.SkipLines(399);
  NoteLineStart(wf, 400, wf.Tell());
  SeekLine(wf, 1);
  SeekLine(wf, 401);
  EXPECT_EQ(wf.ReadLine(kLineMax), "line 401");
  SeekLine(wf, 400);
  EXPECT_EQ(wf.ReadLine(kLineMax), "line 400");
}

}  // namespace
}  // namespace quill::testing
