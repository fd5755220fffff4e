#include "commands/search.h"

#include <random>

#include "core/document.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

class SearchTest : public EditorTest {
 protected:
  // Alt+R, the typed text, Enter; a key for the message if there is one.
  void Search(const std::string& typed, bool expectError) {
    keys.seen.clear();
    Ext(19);
    Type(typed + "\r");
    if (expectError) Type("k");
    RunKeys();
  }
  std::string Shown() const {
    if (keys.seen.empty()) return "";
    std::string row;
    for (int c = 0; c < 40; ++c) row += static_cast<char>(keys.seen.back()[c].ch);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
};

TEST_F(SearchTest, Cases) {
  // Lines 1..6.
  const std::string doc =
      "mov ax, bx\r\n"
      "  add  cx, 1\r\n"
      "loop: jmp loop\r\n"
      "label: db 'abc:'\r\n"
      "MOV dx, 0\r\n"
      "last line ab";
  struct Case {
    const char* what;
    LineNo from;
    std::string typed;
    LineNo to;  // 0: "String not found", CurLine unchanged
    std::string searchText;
  };
  const Case cases[] = {
      {"next line holding it", 1, "loop", 3, "loop"},
      {"only in the current line", 3, "jmp", 0, "jmp"},
      {"the last line is tested", 1, "last", 6, "last"},
      {"from the last line", 6, "ab", 0, "ab"},
      {"running past a line end", 1, "line abc", 0, "line abc"},
      {"case counts", 1, "MOV", 5, "MOV"},
      {"lower case not in upper", 5, "mov", 0, "mov"},
      {"blanks count", 1, "  add", 2, "  add"},
      {"a blank where there is none", 1, "add  c", 2, "add  c"},
      {"trailing blank", 1, "ab ", 0, "ab "},
      {"eleven characters cut to ten", 1, "label: db '", 4, "label: db "},
      {"a colon", 1, "abc:", 4, "abc:"},
      {"not found", 1, "zzz", 0, "zzz"},
  };
  for (const Case& c : cases) {
    SetDocument(doc);
    ed.CurLine = c.from;
    ed.SearchText.clear();
    Search(c.typed, c.to == 0);
    EXPECT_EQ(ed.CurLine, c.to == 0 ? c.from : c.to) << c.what;
    EXPECT_EQ(ed.SearchText, c.searchText) << c.what;
    EXPECT_EQ(Shown() == "String not found", c.to == 0) << c.what;
    EXPECT_EQ(ed.PromptMode, 0) << c.what;
    EXPECT_EQ(ed.CursorCol, 1) << c.what;
  }
}

TEST_F(SearchTest, EmptyFirstSearchFindsNothing) {
  SetDocument("a\r\nb\r\n");
  Search("", true);
  EXPECT_EQ(Shown(), "String not found");
  EXPECT_EQ(ed.CurLine, 1);
}

TEST_F(SearchTest, RepeatedSearchesStepThroughTheOccurrencesAndNeverWrap) {
  SetDocument("x:1\r\nno\r\nx:2\r\nx:3\r\nno\r\n");
  Search("x:", false);
  EXPECT_EQ(ed.CurLine, 3);
  EXPECT_EQ(RowTrim(13), "x:2");
  EXPECT_EQ(ed.SearchText, "x:");
  // The prompt shows the remembered text; Enter alone searches it again,
  // although it holds a colon of its own.
  Search("", false);
  EXPECT_EQ(ed.CurLine, 4);
  Search("", true);
  EXPECT_EQ(ed.CurLine, 4);
  EXPECT_EQ(ed.SearchText, "x:");
}

TEST_F(SearchTest, PromptShowsTheRememberedText) {
  ed.SearchText = "abcdefghij";
  SearchPrompt();
  EXPECT_EQ(EditText(), "SEARCH (abcdefghij):");
  EXPECT_EQ(ed.MinCol, 21);
}

// The plain reading: every line after CurLine, one at a time, through the
// line buffer.
LineNo ReferenceFind(const std::string& path, LineNo from) {
  TextReader wf;
  EXPECT_TRUE(wf.Open(path));
  wf.SkipLines(from);
  LineNo n = from;
  std::string line;
  while (!wf.Eof()) {
    wf.ReadLineInto(line, kLineMax);
    ++n;
    if (MatchLine(line)) return n;
  }
  return 0;
}

// Documents full of near misses: every kind of line end, Ctrl-Z, long lines
// with the text around the 255th character, and sizes that make the text
// cross the reader's buffers.
TEST_F(SearchTest, AgreesWithThePlainLineByLineSearch) {
  std::mt19937 rng(2024);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char alphabet[] = {'a', 'b', 'a', 'b', ' ', '\r', '\n', 'c'};
  for (int round = 0; round < 60; ++round) {
    std::string doc;
    const int size = pick(4) == 0 ? 40000 + pick(80000) : pick(600);
    while (static_cast<int>(doc.size()) < size) {
      const int kind = pick(20);
      if (kind == 0) {
        doc += std::string(240 + static_cast<size_t>(pick(30)), 'x') + "ab";
      } else if (kind == 1 && pick(8) == 0) {
        doc += '\x1a';
      } else if (kind == 2) {
        doc += "\r\n";
      } else {
        doc += alphabet[pick(8)];
      }
    }
    SetDocument(doc);
    for (int probe = 0; probe < 8; ++probe) {
      std::string text;
      for (int len = 1 + pick(4); len > 0; --len) text += "abc "[pick(4)];
      if (pick(10) == 0) text = "xab";
      ed.SearchText = text;
      const LineNo from = 1 + pick(ed.LineCount);
      const LineNo expect = ReferenceFind(ed.WorkFilePath, from);
      ed.CurLine = from;
      ed.EditBuf.Clear();
      keys.Push({false, 'k', false, false});  // for the message, if one comes
      FindText();
      if (keys.HasKeys()) keys.ReadKey();
      ASSERT_EQ(ed.CurLine, expect == 0 ? from : expect)
          << "round " << round << " text '" << text << "' from " << from;
      // The repaint the index led to shows what a fresh reading shows.
      const ScreenCells shown = Con().cells();
      ForgetLineIndex();
      RedrawText(1);
      ASSERT_EQ(DiffScreens(shown, Con().cells()), "") << "round " << round;
    }
  }
}

// The first read after opening is 16 KB: its last byte is the CR of a CR LF.
TEST_F(SearchTest, ALineEndSplitBetweenTwoReadsCountsOnce) {
  SetDocument("x\r\n" + std::string(16380, 'y') + "\r\nz\r\nneedle\r\n");
  Search("needle", false);
  EXPECT_EQ(ed.CurLine, 4);
}

TEST(MatchLine, EmptyTextOrLineNeverMatches) {
  ed.SearchText = "";
  EXPECT_FALSE(MatchLine("abc"));
  ed.SearchText = "a";
  EXPECT_FALSE(MatchLine(""));
  EXPECT_TRUE(MatchLine("a"));
  EXPECT_TRUE(MatchLine(std::string("\0a", 2)));
  ed.SearchText.clear();
}

}  // namespace
}  // namespace quill::testing
