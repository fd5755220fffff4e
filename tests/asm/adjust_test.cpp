#include "asm/adjust.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "asm/instr_db.h"
#include "asm/late_key_backend.h"
#include "commands/blocks.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/line_index.h"
#include "core/name_list.h"
#include "core/screen.h"
#include "core/undo.h"
#include "support/editor_fixture.h"
#include "support/reference_commands.h"

namespace quill::testing {
namespace {

class AdjustTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    for (const char* n : {"mov", "nop", "db", "cvtsi2sd"}) InsertName(ed.InstrList, n);
  }
};

std::string Repeat(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

// A line built from pieces placed at columns, blanks between them.
std::string Placed(std::map<int, std::string> pieces) {
  std::string s;
  for (const auto& [col, text] : pieces) {
    s.resize(static_cast<size_t>(col - 1), ' ');
    s += text;
  }
  return s;
}

// CommitText for a line put on the edit line and committed through AdjustLine.
std::string Adjusted(const std::string& typed) {
  ed.EditBuf.Clear();
  for (size_t i = 0; i < typed.size() && i < 80; ++i)
    ed.EditBuf[static_cast<int>(i) + 1] = static_cast<uint8_t>(typed[i]);
  AdjustLine();
  TrimCommit();
  return ed.CommitText;
}

struct LayoutCase {
  std::string typed, laidOut;
};

void ExpectLayouts(const std::vector<LayoutCase>& cases) {
  for (const auto& tc : cases) {
    EXPECT_EQ(Adjusted(tc.typed), tc.laidOut) << tc.typed;
    EXPECT_EQ(ed.EditBuf.Text(), "");
  }
}

TEST_F(AdjustTest, LaysLinesOutInTheDefaultColumns) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40
  ExpectLayouts({
      {"start: mov ax, bx ; comment",
       Placed({{1, "start:"}, {11, "MOV"}, {19, "ax, bx "}, {41, "; comment"}})},
      {"   nop", Placed({{11, "NOP"}})},
      {"; note", "; note"},
      {"loop: ; note", "loop: ; note"},
      {"   ; note", "   ; note"},
      {"x nop ; c", Placed({{1, "x"}, {11, "NOP"}, {41, "; c"}})},
      {"      ", ""},
      {"", ""},
      // A comment typed beyond its column stays there.
      {"x nop" + Repeat(' ', 39) + "; c", Placed({{1, "x"}, {11, "NOP"}, {45, "; c"}})},
      {"lbl\tnop\tax", Placed({{1, "lbl"}, {11, "NOP"}, {19, "ax"}})},
      // A word at column 1 is the label even when it names an instruction;
      // the next word is not a name, so it keeps its case.
      {"mov ax,bx", Placed({{1, "mov"}, {11, "ax,bx"}})},
      // A full label is followed by a blank, not glued to the instruction.
      {"abcdefghij mov ax", Placed({{1, "abcdefghij"}, {12, "MOV"}, {19, "ax"}})},
      {"abcdefghijk mov ax", Placed({{1, "abcdefghijk"}, {13, "MOV"}, {19, "ax"}})},
      // Long words stay whole and push what follows right.
      {"   verylongword", Placed({{11, "verylongword"}})},
      {"   verylongword ax ; c", Placed({{11, "verylongword"}, {24, "ax"}, {41, "; c"}})},
      {"x mov " + letters.substr(0, 26) + " ;c",
       Placed({{1, "x"}, {11, "MOV"}, {19, letters.substr(0, 26)}, {46, ";c"}})},
      {"x mov " + letters, Placed({{1, "x"}, {11, "MOV"}, {19, letters}})},
      // The operand keeps its inner spacing; tabs in code become blanks.
      {"x mov ax,  [bx]\t+ 2 ;c",
       Placed({{1, "x"}, {11, "MOV"}, {19, "ax,  [bx] + 2"}, {41, ";c"}})},
      // A ';' ends the word before it and starts the comment.
      {"lbl nop;c", Placed({{1, "lbl"}, {11, "NOP"}, {41, ";c"}})},
      {"lbl \tnop", Placed({{1, "lbl"}, {11, "NOP"}})},
      {"x\x01nop", Placed({{1, "x"}, {11, "NOP"}})},
      // CP437 bytes are text; only a to z are upper-cased, and only in names.
      {"\x80\x81 m\x84v \xe1x", Placed({{1, "\x80\x81"}, {11, "m\x84v"}, {19, "\xe1x"}})},
      {"  Mov ax, 1", Placed({{11, "MOV"}, {19, "ax, 1"}})},
      // Only a label: left as typed.
      {Repeat('a', 80), Repeat('a', 80)},
  });
}

TEST_F(AdjustTest, StringsAreNeverSplitAndHideTheirSemicolons) {
  ExpectLayouts({
      {"x db 'a;b'", Placed({{1, "x"}, {11, "DB"}, {19, "'a;b'"}})},
      {"x db \"a ; b\" ; c", Placed({{1, "x"}, {11, "DB"}, {19, "\"a ; b\""}, {41, "; c"}})},
      {"x db `a\\`;b` ;c", Placed({{1, "x"}, {11, "DB"}, {19, "`a\\`;b`"}, {41, ";c"}})},
      {"x db 'it''s;'", Placed({{1, "x"}, {11, "DB"}, {19, "'it''s;'"}})},
      {"x db \"it's\";c", Placed({{1, "x"}, {11, "DB"}, {19, "\"it's\""}, {41, ";c"}})},
      // An open string runs to the end of the line.
      {"x db 'a ;b", Placed({{1, "x"}, {11, "DB"}, {19, "'a ;b"}})},
      // A string glued to a word stays part of it, blanks and all.
      {"msg db'a  b',0 ; c", Placed({{1, "msg"}, {11, "db'a  b',0"}, {41, "; c"}})},
      // Tabs inside strings and comments are text; elsewhere blanks.
      {"x db '\t'\t;\tc", Placed({{1, "x"}, {11, "DB"}, {19, "'\t'"}, {41, ";\tc"}})},
  });
}

TEST_F(AdjustTest, ALineThatWouldPassColumnEightyKeepsItsTypedLayout) {
  const std::string longComment = "x nop ;" + Repeat('c', 73);
  const std::string longOperand = "  mov ax, " + Repeat('b', 60) + " ; note";  // 77 typed
  ExpectLayouts({
      {longComment, longComment},
      {longOperand, longOperand},
      {"x\tmov\tax, '\t'\t; " + Repeat('c', 54), "x mov ax, '\t' ; " + Repeat('c', 54)},
  });
  // Right at the edge it still fits.
  ExpectLayouts({{"x nop ;" + Repeat('c', 39),
                  Placed({{1, "x"}, {11, "NOP"}, {41, ";" + Repeat('c', 39)}})}});
}

// The faults found with the sample nasm workspace, each now stored with its
// meaning.
TEST_F(AdjustTest, TypedNasmLinesKeepTheirMeaning) {
  ExpectLayouts({
      {"section .text", Placed({{1, "section"}, {11, ".text"}})},
      {"global _start", Placed({{1, "global"}, {11, "_start"}})},
      {"%define SYS_WRITE 1", Placed({{1, "%define"}, {11, "SYS_WRITE"}, {21, "1"}})},
      {"  cvtsi2sd xmm0, rax", Placed({{11, "CVTSI2SD"}, {20, "xmm0, rax"}})},
      {"  mov rax, 0x1234567890abcdef ; c",
       Placed({{11, "MOV"}, {19, "rax, 0x1234567890abcdef"}, {43, "; c"}})},
      {"  db 'hello; world', 0", Placed({{11, "DB"}, {19, "'hello; world', 0"}})},
      {"verylonglabelname: mov eax, 1",
       Placed({{1, "verylonglabelname:"}, {20, "MOV"}, {24, "eax, 1"}})},
  });
}

TEST_F(AdjustTest, AFormattedLineComesOutUnchanged) {
  for (const char* typed :
       {"start: mov ax, bx ; comment", "abcdefghijk mov ax", "x nop ;  c  ", "  db 'a;b' ,0 ;c"}) {
    const std::string once = Adjusted(typed);
    EXPECT_EQ(Adjusted(once), once) << typed;
  }
}

TEST_F(AdjustTest, WithAdjustOffALineIsStoredAsTyped) {
  ed.AdjustOn = false;
  EXPECT_EQ(Adjusted("lbl\tnop ;\x01 x  "), "lbl\tnop ;\x01 x");
  ed.EditBuf.Clear();
  ed.EditBuf[1] = 'a';
  ed.EditBuf[3] = 'b';  // a NUL between two characters becomes a blank
  AdjustLine();
  EXPECT_EQ(ed.CommitBuf.All(), "a b" + Repeat(' ', 77));
}

TEST_F(AdjustTest, EnterCommitsTheLaidOutLine) {
  Type("x nop ; c\r");
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), "\r\n" + Placed({{1, "x"}, {11, "NOP"}, {41, "; c"}}) + "\r\n");
  EXPECT_EQ(EditText(), "");
}

TEST_F(AdjustTest, NarrowerColumnsMoveTheFields) {
  ed.LabelEnd = 5, ed.InstrEnd = 9, ed.OperandEnd = 15;
  EXPECT_EQ(Adjusted("lbl mov ax ; c"), Placed({{1, "lbl"}, {6, "MOV"}, {10, "ax"}, {16, "; c"}}));
  EXPECT_EQ(Adjusted("x nop ; c"), Placed({{1, "x"}, {6, "NOP"}, {16, "; c"}}));
}

struct ColumnCase {
  std::string input;
  bool good;
  int label, instr, operand;  // the ends afterwards
};

TEST_F(AdjustTest, ColumnPromptTakesOrRefusesWidths) {
  const ColumnCase cases[] = {
      {"10,8,22", true, 10, 18, 40},  {"5,4,6", true, 5, 9, 15},
      {"40,19,20", true, 40, 59, 79}, {"10,8,225", true, 10, 18, 40},
      {"05,04,06x", true, 5, 9, 15},  {"10,8,22 and more", true, 10, 18, 40},
      {"40,20,20", false, 0, 0, 0},   {"4,8,22", false, 0, 0, 0},
      {"10,3,22", false, 0, 0, 0},    {"10,8,5", false, 0, 0, 0},
      {"123,8,22", false, 0, 0, 0},   {"10, 8,22", false, 0, 0, 0},
      {" 10,8,22", false, 0, 0, 0},   {"10,8", false, 0, 0, 0},
      {"10,8,", false, 0, 0, 0},      {"", false, 0, 0, 0},
      {"a,b,c", false, 0, 0, 0},      {"10,8,2x", false, 0, 0, 0},
  };
  for (const auto& tc : cases) {
    ed.LabelEnd = 12, ed.InstrEnd = 20, ed.OperandEnd = 44;  // 12,8,24
    keys.beeps.clear();
    Ext(46);
    Type(tc.input + "\r");
    if (!tc.good) Type("z");  // the key that closes the message
    RunKeys();
    if (tc.good) {
      EXPECT_EQ(ed.LabelEnd, tc.label) << tc.input;
      EXPECT_EQ(ed.InstrEnd, tc.instr) << tc.input;
      EXPECT_EQ(ed.OperandEnd, tc.operand) << tc.input;
      EXPECT_TRUE(keys.beeps.empty()) << tc.input;
    } else {
      EXPECT_EQ(ed.LabelEnd, 12) << tc.input;
      EXPECT_EQ(ed.InstrEnd, 20) << tc.input;
      EXPECT_EQ(ed.OperandEnd, 44) << tc.input;
      EXPECT_EQ(Con().RowText(1).substr(0, 9), std::string(9, ' ')) << tc.input;
      const ScreenCells& shown = keys.seen.back();  // as the closing key was read
      std::string row1;
      for (int c = 0; c < 9; ++c) row1.push_back(static_cast<char>(shown[c].ch));
      EXPECT_EQ(row1, "Bad input") << tc.input;
      EXPECT_EQ(keys.beeps, (std::vector<ScriptedBackend::BeepRec>{{880, 200}})) << tc.input;
    }
    EXPECT_EQ(ed.PromptMode, 0) << tc.input;
    EXPECT_EQ(ed.MinCol, 1) << tc.input;
    EXPECT_EQ(EditText(), "") << tc.input;
  }
}

TEST_F(AdjustTest, ColumnPromptShowsTheWidthsAndTabFollowsThem) {
  Ext(46);
  Type("5,4,6\r");
  Ext(46);
  RunKeys();
  EXPECT_EQ(EditText(), "Label,instr.,operand (5,4,6):");
  Ext(16);  // leave the prompt
  Type("\t");
  RunKeys();
  EXPECT_EQ(ed.CursorCol, 6);
  Type("\t\t");
  RunKeys();
  EXPECT_EQ(ed.CursorCol, 16);
}

// Records whether a flushed screen showed the progress note.
class NoteBackend : public ScriptedBackend {
 public:
  void Flush(const ScreenCells& cells, bool cursor) override {
    std::string row1;
    for (int c = 0; c < 13; ++c) row1.push_back(static_cast<char>(cells[c].ch));
    if (row1 == "Converting...") noted = true;
    ScriptedBackend::Flush(cells, cursor);
  }
  bool noted = false;
};

TEST_F(AdjustTest, AltUConvertsTheWholeDocument) {
  NoteBackend note;
  Con().SetBackend(&note);
  SetDocument("   nop\r\nx db 'a;b'\r\n  nop" + Repeat(' ', 72) + "; c\r\n");
  note.PushExt(22);
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), Placed({{11, "NOP"}}) + "\r\n" +
                                 Placed({{1, "x"}, {11, "DB"}, {19, "'a;b'"}}) + "\r\n" +
                                 Placed({{11, "NOP"}, {78, "; c"}}) + "\r\n");
  EXPECT_TRUE(note.noted);
  EXPECT_EQ(Row(1).substr(0, 13), std::string(13, ' '));  // the status line is back
  EXPECT_EQ(ed.CurLine, 3);
  EXPECT_FALSE(ed.ReplaceMode);
  Con().SetBackend(&keys);
}

TEST_F(AdjustTest, LinesOverEightyCharactersAreLeftAsTheyWereAndCounted) {
  const std::string longLabel = Repeat('q', 85) + " x";            // 87
  const std::string longCode = "  mov ax, 1 ;" + Repeat('c', 68);  // 81
  const std::string fits = "  mov ax, 1 ;" + Repeat('c', 67);      // 80: typed layout kept
  SetDocument("   nop\r\n" + longLabel + "\r\n" + longCode + "\r\n" + fits + "\r\n");
  Ext(22);
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), Placed({{11, "NOP"}}) + "\r\n" + longLabel + "\r\n" + longCode +
                                 "\r\n" + fits + "\r\n");
  EXPECT_EQ(RowTrim(1).substr(0, 41), "2 lines over 80 characters left unchanged");
  EXPECT_EQ(ed.CurLine, 4);
  EXPECT_EQ(ed.CommitText, fits);

  // The block: one line kept, and the note says so; a kept last line is
  // what CommitText holds.
  ed.BlockBegin = 1, ed.BlockEnd = 2;
  Ctrl(21);
  RunKeys();
  EXPECT_EQ(RowTrim(1).substr(0, 40), "1 line over 80 characters left unchanged");
  EXPECT_EQ(ed.CommitText, longLabel);
  EXPECT_EQ(ReadFileBytes(dir + "block$$$.tmp"),
            "2\r\n" + Placed({{11, "NOP"}}) + "\r\n" + longLabel.substr(0, 80) + "\r\n");
}

TEST_F(AdjustTest, AWaitingKeyStopsConversionAfterTheCurrentLine) {
  LateKeyBackend late;
  Con().SetBackend(&late);
  SetDocument("   nop\r\n   nop\r\n   nop\r\n   nop\r\n");
  late.PushText("k");
  late.Hide(1);  // the key arrives while the second line is converted
  ConverText(1, 4);
  const std::string nop = Placed({{11, "NOP"}});
  EXPECT_EQ(WorkFileBytes(), nop + "\r\n" + nop + "\r\n   nop\r\n   nop\r\n");
  EXPECT_EQ(ed.CurLine, 2);
  EXPECT_EQ(late.polls, 2);
  EXPECT_TRUE(late.HasKeys());  // left for the main loop
  Con().SetBackend(&keys);
}

TEST_F(AdjustTest, EmptyOrReversedRangesChangeNothing) {
  SetDocument("   nop\r\n   nop\r\n");
  ed.CurLine = 2;
  ConverText(2, 1);
  ed.BlockBegin = 3, ed.BlockEnd = 2;
  ConvertBlock();
  EXPECT_EQ(WorkFileBytes(), "   nop\r\n   nop\r\n");
  EXPECT_EQ(ed.CurLine, 2);
  EXPECT_EQ(ReadFileBytes(dir + "block$$$.tmp"), "0\r\n");
}

TEST_F(AdjustTest, CtrlUConvertsTheBlockAndTakesItIntoTheBlockFile) {
  SetDocument("   nop\r\n   nop\r\n   nop\r\n");
  ed.BlockBegin = 2, ed.BlockEnd = 2;
  Ctrl(21);
  RunKeys();
  const std::string nop = Placed({{11, "NOP"}});
  EXPECT_EQ(WorkFileBytes(), "   nop\r\n" + nop + "\r\n   nop\r\n");
  EXPECT_EQ(ReadFileBytes(dir + "block$$$.tmp"), "1\r\n" + nop + "\r\n");
  EXPECT_EQ(ed.CurLine, 3);
}

// What a conversion leaves: the file, the state the last line's commit
// sets, the screen, and where the index says lines start.
struct Converted {
  std::string work, commitText, commitBuf, screen;
  std::vector<std::string> files;
  LineNo cur = 0;
  bool replaceMode = false;
  std::vector<int64_t> indexed;
  bool operator==(const Converted&) const = default;
};

// The document's lines as a rewrite writes them back.
std::string WrittenForm(const std::string& path, LineNo lines) {
  TextReader r;
  EXPECT_TRUE(r.Open(path));
  std::string s;
  for (LineNo i = 0; i < lines; ++i) s += r.ReadLine(kLineMax) + "\r\n";
  return s;
}

// The one-pass conversion against its line-by-line definition, on
// documents whose bytes take every road through the pass: runs of lines
// that go across as they stand, lines written anew, and the lines left to
// the line reader (at a buffer's end, over 255 characters, at a Ctrl-Z or
// the end of the text). The journal must take the change back and bring
// it again.
TEST_F(AdjustTest, ConversionMatchesItsLineByLineDefinitionAndUndoes) {
  using namespace std::string_literals;
  const std::string nop = Placed({{11, "NOP"}});
  const std::string fits = "  mov ax, 1 ;" + Repeat('c', 67);  // 80: typed layout kept
  // Long enough for several buffer refills, with a line over 255
  // characters now and then.
  const std::string movAt = Placed({{11, "mov"}, {19, "ax, 1"}, {41, "; note"}});
  std::string large;
  for (int i = 0; i < 4000; ++i) {
    large += i % 3 == 0   ? "   mov ax, 1 ; note"
             : i % 3 == 1 ? movAt
                          : "lbl" + std::to_string(i) + ":";
    large += i % 500 == 499 ? Repeat('z', 300) + "\r\n" : i % 7 == 0 ? "\n" : "\r\n";
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<LineNo, LineNo>> ranges;  // converted in turn
  };
  const std::vector<Case> cases = {
      {"an empty file", "", {{1, 1}}},
      {"nothing to change", nop + "\r\nlbl:\r\n\r\n; note\r\n", {{1, 4}}},
      {"lengths 0, 80, 81, 255 and 300",
       "\r\n" + fits + "\r\n" + fits + "x\r\n" + Repeat('q', 255) + "\r\n" + Repeat('r', 300) +
           "\r\n   nop\r\n",
       {{1, 6}}},
      {"CR line ends", "   nop\r" + nop + "\rx db 1\r\r", {{1, 4}}},
      {"LF line ends", "   nop\n" + nop + "\nx db 1\n\n", {{1, 4}}},
      {"no final line end", nop + "\r\n   nop", {{1, 2}}},
      {"formatted, no final line end", "   nop\r\n" + nop, {{1, 2}}},
      {"a Ctrl-Z", "   nop\r\n" + nop + "\r\n  nop\x1a   nop\r\n", {{1, 3}}},
      {"a Ctrl-Z after a line end", nop + "\r\n\x1a", {{1, 1}}},
      {"NUL bytes", "  mov\0ax\r\n\0\0\r\nx nop ;\0c\r\n"s, {{1, 3}}},
      {"a range inside",
       "a\r\n   nop\nb\r   nop\r\n" + Repeat('q', 90) + "\r\n   nop\r\nc",
       {{2, 5}}},
      {"large, all of it", large, {{1, 4000}}},
      {"large, pieces", large, {{2, 4}, {2500, 2504}, {3990, 4000}}},
      {"large, a piece past lines read in their own form", large, {{3000, 3004}}},
  };
  auto convert = [&](const Case& c, bool reference) {
    SetDocument(c.bytes);
    StartUndoJournal(false);
    Converted o;
    for (const auto& [from, to] : c.ranges) {
      // A repaint far down gives the index starts that the pass may carry
      // over, when the lines stand in the new file where they stood.
      const LineNo cur = ed.CurLine;
      ed.CurLine = ed.LineCount * 2 / 3 + 1;
      RedrawText(1);
      ed.CurLine = cur;
      RedrawText(1);
      reference ? ConverTextReference(from, to) : ConverText(from, to);
      EndOfCommand();
    }
    o.work = WorkFileBytes();
    o.commitText = ed.CommitText;
    o.commitBuf = ed.CommitBuf.All();
    o.cur = ed.CurLine;
    o.replaceMode = ed.ReplaceMode;
    for (int r = 1; r <= kRows; ++r) o.screen += Row(r) + "\n";
    for (const auto& e : std::filesystem::directory_iterator(dir))
      o.files.push_back(e.path().filename().string());
    std::sort(o.files.begin(), o.files.end());
    const LineStarts starts =
        StartsOfLines({ed.LineCount / 3, ed.LineCount * 2 / 3, ed.CurLine - 12, ed.CurLine,
                       ed.LineCount, ed.LineCount + 1});
    EXPECT_EQ(starts.indexed, starts.plain);
    o.indexed = starts.indexed;
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDocument(c.bytes);
    const std::string before = WrittenForm(ed.WorkFilePath, ed.LineCount);
    const Converted expected = convert(c, true);
    EndUndoJournal();
    const Converted got = convert(c, false);
    EXPECT_EQ(got.work, expected.work);
    EXPECT_EQ(got.commitText, expected.commitText);
    EXPECT_EQ(got.commitBuf, expected.commitBuf);
    EXPECT_EQ(got.cur, expected.cur);
    EXPECT_EQ(got.replaceMode, expected.replaceMode);
    EXPECT_EQ(got.screen, expected.screen);
    EXPECT_EQ(got.indexed, expected.indexed);
    EXPECT_EQ(got.files, expected.files);

    for (size_t i = 0; i < c.ranges.size(); ++i) Undo();
    EXPECT_EQ(WorkFileBytes(), before);
    for (size_t i = 0; i < c.ranges.size(); ++i) Redo();
    EXPECT_EQ(WorkFileBytes(), expected.work);
    EndUndoJournal();
  }
}

// The pass formatter's shortcut against the edit line's formatter, over
// random lines built from the bytes that steer the layout.
TEST_F(AdjustTest, PassFormatterGivesWhatTheEditLineGives) {
  const std::vector<std::string> pieces = {"mov",
                                           "MoV",
                                           "nop",
                                           "db",
                                           "cvtsi2sd",
                                           "movx",
                                           "x",
                                           "lbl:",
                                           " ",
                                           " ",
                                           "   ",
                                           ";",
                                           "'",
                                           "\"",
                                           "`",
                                           "\\",
                                           ",",
                                           "eax",
                                           "\t",
                                           std::string(1, '\0'),
                                           "\x01",
                                           "\x7f",
                                           "\xb0",
                                           Repeat('a', 17),
                                           Repeat(' ', 12)};
  std::mt19937 rng(1224);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 20000; ++round) {
    ed.AdjustOn = pick(8) != 0;
    const int label = 5 + static_cast<int>(pick(20)), instr = 4 + static_cast<int>(pick(15));
    const int operand = 6 + static_cast<int>(pick(static_cast<size_t>(80 - label - instr - 6)));
    ed.LabelEnd = static_cast<uint8_t>(label);
    ed.InstrEnd = static_cast<uint8_t>(label + instr);
    ed.OperandEnd = static_cast<uint8_t>(label + instr + operand);
    // Most lines without control bytes or without quotes, which take
    // shortcuts of their own.
    const bool controls = pick(4) == 0, quotes = pick(2) == 0;
    std::string typed;
    const size_t want = pick(84);
    while (typed.size() < want) {
      const std::string& p = pieces[pick(pieces.size())];
      const uint8_t c = static_cast<uint8_t>(p[0]);
      if ((!controls && c < 32) || (!quotes && IsQuote(c))) continue;
      typed += p;
    }
    if (typed.size() > 80) typed.resize(80);

    LineFormatter formatter;
    const std::string fast(formatter.Format(typed));
    const std::string expected = Adjusted(typed);
    ASSERT_EQ(fast, expected) << "typed: " << typed << " round " << round;
    const LineBuf& cells = formatter.Cells(typed);
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(cells[c], ed.CommitBuf[c]) << typed << " col " << c;
  }
}

}  // namespace
}  // namespace quill::testing
