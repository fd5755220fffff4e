#include "commands/search.h"

#include "core/editor_state.h"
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
