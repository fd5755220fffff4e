#include "core/document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "commands/prompt.h"
#include "core/edit_line.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

using DocumentTest = EditorTest;

struct ReadCase {
  const char* name;
  std::string bytes;
  int lines;
  std::string rewritten;  // WorkFile after a rewrite that keeps every line
};

std::string Repeat(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

TEST_F(DocumentTest, ReadingRules) {
  const ReadCase cases[] = {
      {"empty", "", 1, "\r\n"},
      {"A CR LF", "A\r\n", 1, "A\r\n"},
      {"A CR LF B", "A\r\nB", 2, "A\r\nB\r\n"},
      {"A CR LF B ^Z", "A\r\nB\x1a", 2, "A\r\nB\r\n"},
      {"two ends", "A\r\n\r\n", 2, "A\r\n\r\n"},
      {"CR LF ^Z", "\r\n\x1a", 1, "\r\n"},
      {"lone CR", "A\rB\r", 2, "A\r\nB\r\n"},
      {"lone LF", "A\nB\n", 2, "A\r\nB\r\n"},
      {"LF CR", "A\n\rB", 3, "A\r\n\r\nB\r\n"},
      {"NUL is content", std::string("A\0B\r\n", 5), 1, std::string("A\0B\r\n", 5)},
      {"^Z in the middle",
       "A\r\nB\x1a"
       "C\r\nD\r\n",
       2, "A\r\nB\r\n"},
      {"80", Repeat('x', 80) + "\r\n", 1, Repeat('x', 80) + "\r\n"},
      {"81", Repeat('x', 81) + "\r\n", 1, Repeat('x', 81) + "\r\n"},
      {"255", Repeat('x', 255) + "\r\n", 1, Repeat('x', 255) + "\r\n"},
      {"256 is cut", Repeat('x', 256) + "\r\nB", 2, Repeat('x', 255) + "\r\nB\r\n"},
      {"100000 is cut", Repeat('y', 100000) + "\r\nB", 2, Repeat('y', 255) + "\r\nB\r\n"},
  };
  for (const auto& tc : cases) {
    SetDocument(tc.bytes);
    EXPECT_EQ(ed.LineCount, tc.lines) << tc.name;
    // Replace line 1 by itself: every other line is copied through.
    ed.AdjustOn = false;
    TextReader wf;
    OpenWorkFile(wf);
    ed.CommitText = wf.ReadLine(kLineMax);
    wf.Close();
    RewriteDocument(3);
    EXPECT_EQ(WorkFileBytes(), tc.rewritten) << tc.name;
    EXPECT_EQ(ed.LineCount, tc.lines) << tc.name;
  }
  EXPECT_EQ(access(ScratchFilePath().c_str(), F_OK), -1);
}

TEST_F(DocumentTest, FetchLineTakesEightyCharactersAndKeepsTabs) {
  SetDocument("first\r\n" + Repeat('a', 79) + "\t\r\n");
  ed.CurLine = 2;
  ed.PromptMode = 3;
  ed.MinCol = 21;
  FetchLine();
  EXPECT_EQ(ed.EditBuf.All(), Repeat('a', 79) + "\t");
  EXPECT_EQ(ed.LastKey, '\t');
  EXPECT_TRUE(ed.ReplaceMode);
  EXPECT_EQ(ed.PromptMode, 0);
  EXPECT_EQ(ed.MinCol, 1);
  EXPECT_EQ(Row(1).substr(59, 1), "O");
  ed.AdjustOn = false;
  StoreEditLine();
  EXPECT_EQ(WorkFileBytes(), "first\r\n" + Repeat('a', 79) + "\t\r\n");
  EXPECT_FALSE(ed.ReplaceMode);
}

// The commit would store only the first 80 characters in the line's place.
TEST_F(DocumentTest, FetchLineRefusesALineLongerThanTheEditLine) {
  const std::string doc = "first\r\n" + Repeat('a', 81) + "\r\n";
  SetDocument(doc);
  ed.CurLine = 2;
  ed.AdjustOn = false;
  Ext(120);   // Alt+1
  Type("k");  // dismisses the note
  Type("\r");
  RunKeys();
  EXPECT_EQ(keys.beeps, (std::vector<ScriptedBackend::BeepRec>{{880, 200}}));
  EXPECT_FALSE(ed.ReplaceMode);
  // Enter inserted an empty line instead of replacing the long one.
  EXPECT_EQ(WorkFileBytes(), doc + "\r\n");
}

TEST_F(DocumentTest, CommitInsertsAfterOrReplacesTheCurrentLine) {
  ed.AdjustOn = false;
  Type("abc  \r");
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), "\r\nabc\r\n");
  EXPECT_EQ(ed.CurLine, 2);
  EXPECT_EQ(ed.LineCount, 2);
  EXPECT_EQ(ed.CursorCol, 1);
  EXPECT_EQ(EditText(), "");
  EXPECT_EQ(RowTrim(13), "abc");

  SetDocument("");
  Ext(17);  // Alt+W: the next commit replaces
  Type("x\r");
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), "x\r\n");
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(ed.LineCount, 1);

  Type("\r");  // an empty line is inserted too
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), "x\r\n\r\n");
}

TEST_F(DocumentTest, TrimCommitDropsOnlyTrailingBlanks) {
  for (auto [in, out] : {std::pair<std::string, std::string>{"a b  ", "a b"},
                         {"\t ", "\t"},
                         {"", ""},
                         {Repeat(' ', 80), ""}}) {
    ed.CommitBuf.Clear();
    for (int i = 1; i <= 80; ++i) ed.CommitBuf[i] = ' ';
    for (size_t i = 0; i < in.size(); ++i) ed.CommitBuf[static_cast<int>(i) + 1] = in[i];
    TrimCommit();
    EXPECT_EQ(ed.CommitText, out);
  }
}

struct ShiftCase {
  int kind;
  LineNo cur;
  LineNo begin, end;
  LineNo expBegin, expEnd, expCur;
};

TEST_F(DocumentTest, BlockMarksFollowTheirLines) {
  const ShiftCase cases[] = {
      {1, 3, 5, 8, 4, 7, 3}, {1, 6, 5, 8, 5, 7, 6},   {1, 9, 5, 8, 5, 8, 9},
      {1, 5, 5, 5, 5, 4, 5}, {1, 12, 5, 8, 5, 8, 11},  // the last line goes: CurLine up
      {2, 8, 5, 8, 5, 9, 9}, {2, 4, 5, 8, 6, 9, 5},   {2, 9, 5, 8, 5, 8, 10},
      {2, 3, 1, 0, 1, 0, 4}, {3, 6, 5, 8, 5, 8, 6},   {1, 3, 1, 0, 1, 0, 3},
  };
  for (const auto& tc : cases) {
    SetNumberedDocument(12);
    ed.CurLine = tc.cur;
    ed.BlockBegin = tc.begin;
    ed.BlockEnd = tc.end;
    ed.CommitText = "new";
    RewriteDocument(tc.kind);
    EXPECT_EQ(ed.BlockBegin, tc.expBegin) << tc.kind << " at " << tc.cur;
    EXPECT_EQ(ed.BlockEnd, tc.expEnd) << tc.kind << " at " << tc.cur;
    EXPECT_EQ(ed.CurLine, tc.expCur) << tc.kind << " at " << tc.cur;
    EXPECT_EQ(ed.LineCount, tc.kind == 1 ? 11 : tc.kind == 2 ? 13 : 12);
  }
}

TEST_F(DocumentTest, ACommitTextLongerThanTheLineBufferIsCut) {
  SetNumberedDocument(2);
  ed.CommitText = Repeat('z', 300);
  RewriteDocument(2);
  ed.CurLine = 3;
  ed.CommitText = "x";
  RewriteDocument(3);  // a later rewrite copies the long line through
  EXPECT_EQ(WorkFileBytes(), "line 1\r\n" + Repeat('z', 255) + "\r\nx\r\n");
}

TEST_F(DocumentTest, DeleteLine) {
  SetDocument("only\r\n");
  DeleteLine();
  EXPECT_EQ(WorkFileBytes(), "only\r\n");
  SetDocument("a\r\nb\r\nc");
  ed.CurLine = 3;
  Ctrl(25);
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), "a\r\nb\r\n");
  EXPECT_EQ(ed.CurLine, 2);
  EXPECT_EQ(RowTrim(13), "b");
}

// Removed or replaced from outside between keys, WorkFile is put back from
// the copy the editor holds, with a note, and every command goes on.
TEST_F(DocumentTest, AWorkFileRemovedOrReplacedFromOutsideIsPutBack) {
  const std::string doc = "line 1\r\nline 2\r\nline 3\r\n";
  enum How { kRemoved, kReplaced, kLinked };
  for (How how : {kRemoved, kReplaced, kLinked}) {
    SetDocument(doc);
    keys.beeps.clear();
    const std::string other = dir + "other";
    WriteFileBytes(other, "someone else's\r\n");
    unlink(ed.WorkFilePath.c_str());
    if (how == kReplaced) {
      ASSERT_EQ(rename(other.c_str(), ed.WorkFilePath.c_str()), 0);
    } else if (how == kLinked) {
      ASSERT_EQ(symlink(other.c_str(), ed.WorkFilePath.c_str()), 0);
    }
    ed.CurLine = 2;
    ed.AdjustOn = false;
    Ext(80);    // Down: the repaint finds WorkFile changed
    Type("k");  // dismisses the note
    Type("x\r");
    RunKeys();
    EXPECT_EQ(keys.beeps.size(), 1u) << how;
    EXPECT_EQ(WorkFileBytes(), "line 1\r\nline 2\r\nline 3\r\nx\r\n") << how;
    EXPECT_EQ(ed.LineCount, 4) << how;
    struct stat st {};
    ASSERT_EQ(lstat(ed.WorkFilePath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << how;
    if (how == kLinked) {
      EXPECT_EQ(ReadFileBytes(other), "someone else's\r\n");
    }
    unlink(other.c_str());
  }
}

TEST_F(DocumentTest, MovesThroughTheDocument) {
  SetNumberedDocument(12);
  ed.CurLine = 5;
  Ext(81);
  RunKeys();
  EXPECT_EQ(ed.CurLine, 12);
  Ext(81);
  Ext(80);
  RunKeys();
  EXPECT_EQ(ed.CurLine, 12);
  SetNumberedDocument(100);
  Ext(73);  // nothing above line 1
  Ext(72);
  Ext(81);
  RunKeys();
  EXPECT_EQ(ed.CurLine, 21);
  Ext(73);
  RunKeys();
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_TRUE(keys.beeps.empty());
}

// Many edits in a row, checked against a model of the lines: the rewrites
// that take the file's bytes across unparsed must give the same document as
// reading it line by line, and every repaint the same screen as a fresh one.
TEST_F(DocumentTest, LongRunsOfEditsKeepTheDocumentExact) {
  std::mt19937 rng(3);
  std::vector<std::string> model;
  std::string doc;
  for (int i = 1; i <= 3000; ++i) {
    model.push_back("l" + std::to_string(i) + std::string(static_cast<size_t>(i % 37), '.'));
    doc += model.back() + "\r\n";
  }
  SetDocument(doc);
  for (int step = 0; step < 400; ++step) {
    const int kind = std::uniform_int_distribution<int>(1, 3)(rng);
    ed.CurLine = std::uniform_int_distribution<LineNo>(1, ed.LineCount)(rng);
    ed.CommitText = "edit " + std::to_string(step);
    const size_t at = static_cast<size_t>(ed.CurLine - 1);
    if (kind == 1 && model.size() == 1) continue;
    RewriteDocument(kind);
    if (kind == 1) model.erase(model.begin() + static_cast<long>(at));
    if (kind == 2) model.insert(model.begin() + static_cast<long>(at) + 1, ed.CommitText);
    if (kind == 3) model[at] = ed.CommitText;
    ASSERT_EQ(ed.LineCount, static_cast<LineNo>(model.size()));
    if (step % 40 == 0) {
      std::string expect;
      for (const auto& l : model) expect += l + "\r\n";
      ASSERT_EQ(WorkFileBytes(), expect) << step;
    }
    ed.CurLine = std::uniform_int_distribution<LineNo>(1, ed.LineCount)(rng);
    FetchLine();
    ASSERT_EQ(EditText(), model[static_cast<size_t>(ed.CurLine - 1)].substr(0, 80)) << step;
    if (step % 10 != 9) continue;  // most rewrites go the quick way
    RedrawText(1);
    ScreenCells viaIndex = Con().cells();
    ForgetLineIndex();
    RedrawText(1);
    ASSERT_EQ(DiffScreens(viaIndex, Con().cells()), "") << step;
  }
}

// A pass writes nothing while its lines stand as they were, so what it
// left unread must still go, and what it kept must stay.
TEST_F(DocumentTest, APassThatChangesNoLineKeepsOrDropsWhatItShould) {
  auto keep = [](std::string_view text, int64_t, bool&) { return text; };
  SetDocument("one\r\ntwo\r\nthree\r\n");
  {
    DocumentPass pass;
    ASSERT_TRUE(pass.Begin());
    pass.Edit(3, keep);
    pass.CopyRest();
    ASSERT_TRUE(pass.Finish());
  }
  EXPECT_EQ(WorkFileBytes(), "one\r\ntwo\r\nthree\r\n");
  {
    DocumentPass pass;
    ASSERT_TRUE(pass.Begin());
    pass.Edit(2, keep);
    ASSERT_TRUE(pass.Finish());
  }
  EXPECT_EQ(WorkFileBytes(), "one\r\ntwo\r\n");
  EXPECT_FALSE(Exists(ScratchFilePath()));
}

}  // namespace
}  // namespace quill::testing
