/*
 * Tests marking, pasting, moving, deleting and reformatting blocks of lines, first in scenarios
 * with literal results, then in 600 generated cases that compare the shipped commands with
 * reference versions. The commands work on shared state: CurLine, BlockBegin and BlockEnd in ed,
 * the work file and block$$$.tmp. In the generated part a Case is arranged, run through the
 * reference, arranged again and run through the shipped command; each run is captured as an
 * Outcome and the first difference is named. The second arrangement is essential, since a run
 * changes both files and state. A block whose end is one less than its begin is empty.
 */
#include "commands/blocks.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <tuple>
#include <utility>

#include "asm/adjust.h"
#include "asm/instr_db.h"
#include "asm/late_key_backend.h"
#include "commands/prompt.h"
#include "core/document.h"
#include "core/line_index.h"
#include "core/name_list.h"
#include "core/screen.h"
#include "support/editor_fixture.h"
#include "support/reference_commands.h"

namespace quill::testing {
namespace {

using BlocksTest = EditorTest;

// The numbered document's lines in this order.
std::string Doc(std::initializer_list<int> lines) {
  std::string s;
  for (int n : lines) s += "line " + std::to_string(n) + "\r\n";
  return s;
}

class BlocksFileTest : public BlocksTest {
 protected:
  std::string BlockFile() const { return ReadFileBytes(dir + "block$$$.tmp"); }
  void Mark(LineNo begin, LineNo end) {
    ed.BlockBegin = begin;
    ed.BlockEnd = end;
    WriteBlockFile();
  }
};

TEST_F(BlocksFileTest, MarkingWritesTheBlockFileAndPaintsTheBlock) {
  SetDocument("a\r\nbb\r\n" + std::string(100, 'c') + "\r\nd\r\n\r\n");
  Ext(80);
  Ctrl(2);  // Ctrl+B on line 2
  Ext(80);
  Ext(80);
  Ctrl(11);  // Ctrl+K on line 4
  RunKeys();
  EXPECT_EQ(BlockFile(), "3\r\nbb\r\n" + std::string(80, 'c') + "\r\nd\r\n");
  // Line 4 is current (row 13); lines 1..3 stand on rows 10..12.
  EXPECT_EQ(Bg(1, 10), 0);
  EXPECT_EQ(Bg(1, 11), 1);
  EXPECT_EQ(Bg(2, 11), 1);
  EXPECT_EQ(Bg(3, 11), 0);  // blue only behind the characters
  EXPECT_EQ(Bg(80, 12), 1);
  EXPECT_EQ(Bg(1, 13), 7);
  EXPECT_EQ(Bg(2, 13), 7);

  Ext(80);
  Ctrl(2);  // Ctrl+B below the block's end: no block
  Ctrl(3);  // and Ctrl+C inserts nothing
  RunKeys();
  EXPECT_EQ(BlockFile(), "0\r\n");
  EXPECT_EQ(Bg(1, 11), 0);
  EXPECT_EQ(Bg(1, 12), 0);
  EXPECT_EQ(ed.LineCount, 5);
}

TEST_F(BlocksFileTest, PasteCopiesTheBlockAfterTheCurrentLineAndMarksTheCopy) {
  SetNumberedDocument(5);
  Mark(2, 3);
  ed.CurLine = 5;
  Ctrl(3);
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), Doc({1, 2, 3, 4, 5, 2, 3}));
  EXPECT_EQ(ed.CurLine, 7);
  EXPECT_EQ(ed.BlockBegin, 6);
  EXPECT_EQ(ed.BlockEnd, 7);
  Ctrl(3);  // again: a second copy after the first
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), Doc({1, 2, 3, 4, 5, 2, 3, 2, 3}));
  EXPECT_EQ(ed.CurLine, 9);
  EXPECT_EQ(ed.BlockBegin, 8);
  EXPECT_EQ(ed.BlockEnd, 9);
  EXPECT_EQ(ed.LineCount, 9);
  EXPECT_EQ(BlockFile(), "2\r\nline 2\r\nline 3\r\n");
  EXPECT_EQ(Bg(1, 12), 1);  // the copy above the bar is blue

  Mark(4, 4);  // a one-line block, pasted at the top
  ed.CurLine = 1;
  Ctrl(3);
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), Doc({1, 4, 2, 3, 4, 5, 2, 3, 2, 3}));
  EXPECT_EQ(ed.CurLine, 2);
  EXPECT_EQ(ed.BlockBegin, 2);
  EXPECT_EQ(ed.BlockEnd, 2);
}

TEST_F(BlocksFileTest, CopiesTakeTheBlockAsMarkedAndMovesAsItIsNow) {
  SetDocument("line 1\r\nline 2\r\n" + std::string(100, 'x') + "\r\nline 4\r\n");
  Mark(2, 3);
  ed.CurLine = 2;
  FetchLine();
  ed.EditBuf.Clear();
  for (int i = 1; i <= 7; ++i) ed.EditBuf[i] = "changed"[i - 1];
  StoreEditLine();  // line 2 is now «changed»
  ed.CurLine = 4;
  PasteBlock();
  // Lines in the block file are cut to 80 characters. The paste leaves the original line of 100
  // alone and adds a cut copy; the move further down carries the lines through a rewritten block
  // file, so the only one left is cut.
  const std::string cut(80, 'x');
  EXPECT_EQ(WorkFileBytes(), "line 1\r\nchanged\r\n" + std::string(100, 'x') +
                                 "\r\nline 4\r\nline 2\r\n" + cut + "\r\n");
  SetDocument("line 1\r\nline 2\r\n" + std::string(100, 'x') + "\r\nline 4\r\n");
  Mark(2, 3);
  ed.AdjustOn = false;
  ed.CurLine = 2;
  FetchLine();
  ed.EditBuf.Clear();
  for (int i = 1; i <= 7; ++i) ed.EditBuf[i] = "changed"[i - 1];
  StoreEditLine();
  ed.CurLine = 4;
  MoveBlock();
  EXPECT_EQ(WorkFileBytes(), "line 1\r\nline 4\r\nchanged\r\n" + cut + "\r\n");
  EXPECT_EQ(BlockFile(), "2\r\nchanged\r\n" + cut + "\r\n");
}

struct MoveCase {
  LineNo cursor, begin, end;
  std::string after;
  LineNo curLine, blockBegin, blockEnd;
};

TEST_F(BlocksFileTest, MoveBlockPutsTheBlockAfterTheCurrentLine) {
  const MoveCase cases[] = {
      {2, 4, 5, Doc({1, 2, 4, 5, 3, 6, 7}), 4, 3, 4},  // cursor above
      {7, 4, 5, Doc({1, 2, 3, 6, 7, 4, 5}), 7, 6, 7},  // below, at the end
      {3, 4, 5, Doc({1, 2, 3, 4, 5, 6, 7}), 5, 4, 5},  // just above
      {6, 4, 5, Doc({1, 2, 3, 6, 4, 5, 7}), 6, 5, 6},  // just below
      {1, 2, 7, Doc({1, 2, 3, 4, 5, 6, 7}), 7, 2, 7},
      {4, 4, 5, Doc({1, 2, 3, 4, 5, 6, 7}), 4, 4, 5},  // inside: nothing
      {5, 4, 5, Doc({1, 2, 3, 4, 5, 6, 7}), 5, 4, 5},
      {2, 1, 0, Doc({1, 2, 3, 4, 5, 6, 7}), 2, 1, 0},  // no block
  };
  for (const auto& tc : cases) {
    SetNumberedDocument(7);
    ed.CurLine = tc.cursor;
    // The marks are set without Mark, so the block file does not match them; the move has to write
    // it from the document itself.
    ed.BlockBegin = tc.begin;
    ed.BlockEnd = tc.end;
    Ctrl(24);
    RunKeys();
    EXPECT_EQ(WorkFileBytes(), tc.after) << tc.cursor << " " << tc.begin << ".." << tc.end;
    EXPECT_EQ(ed.CurLine, tc.curLine) << tc.cursor;
    EXPECT_EQ(ed.BlockBegin, tc.blockBegin) << tc.cursor;
    EXPECT_EQ(ed.BlockEnd, tc.blockEnd) << tc.cursor;
    EXPECT_EQ(ed.LineCount, 7);
  }
}

struct DeleteCase {
  LineNo cursor, begin, end;
  std::string after;
  LineNo curLine, blockBegin, blockEnd;
};

TEST_F(BlocksFileTest, DeleteBlockRemovesTheLinesAndKeepsTheCursorsText) {
  const DeleteCase cases[] = {
      {6, 3, 4, Doc({1, 2, 5, 6, 7}), 4, 3, 2},  // below: same text line
      {1, 3, 4, Doc({1, 2, 5, 6, 7}), 1, 3, 2},  // above
      {3, 3, 4, Doc({1, 2, 5, 6, 7}), 3, 3, 2},  // on the first line
      {4, 3, 4, Doc({1, 2, 5, 6, 7}), 3, 3, 2},  // inside: the line after it
      {6, 5, 7, Doc({1, 2, 3, 4}), 4, 5, 4},     // at the end: the new last line
      {2, 5, 7, Doc({1, 2, 3, 4}), 2, 5, 4},
      {7, 1, 6, Doc({7}), 1, 1, 0},
      {3, 1, 7, "\r\n", 1, 1, 0},  // every line: one empty line is left
  };
  for (const auto& tc : cases) {
    SetNumberedDocument(7);
    ed.CurLine = tc.cursor;
    Mark(tc.begin, tc.end);
    Ctrl(4);
    RunKeys();
    EXPECT_EQ(WorkFileBytes(), tc.after) << tc.cursor << " " << tc.begin << ".." << tc.end;
    EXPECT_EQ(ed.CurLine, tc.curLine) << tc.cursor;
    EXPECT_EQ(ed.BlockBegin, tc.blockBegin) << tc.cursor;
    EXPECT_EQ(ed.BlockEnd, tc.blockEnd) << tc.cursor;
    EXPECT_EQ(BlockFile(), "0\r\n");
  }
  // With no block nothing happens, the block file included.
  SetNumberedDocument(3);
  Mark(2, 3);
  // The marks are emptied but the file keeps its two lines, so a delete that rewrote it would
  // show.
  ed.BlockBegin = 3, ed.BlockEnd = 2;
  Ctrl(4);
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), Doc({1, 2, 3}));
  EXPECT_EQ(BlockFile(), "2\r\nline 2\r\nline 3\r\n");
}

TEST_F(BlocksFileTest, ABlockFileThatCannotBeWrittenChangesNothing) {
  SetNumberedDocument(5);
  Mark(2, 3);
  ed.CurLine = 5;
  const std::string blockPath = dir + "block$$$.tmp";
  ASSERT_EQ(unlink(blockPath.c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(blockPath));
  Ctrl(2);
  Type("z");  // closes the message
  Ctrl(24);
  Type("z");
  RunKeys();
  EXPECT_EQ(ed.BlockBegin, 2);
  EXPECT_EQ(ed.BlockEnd, 3);
  EXPECT_EQ(WorkFileBytes(), Doc({1, 2, 3, 4, 5}));
  EXPECT_EQ(keys.beeps, (std::vector<ScriptedBackend::BeepRec>{{880, 200}, {880, 200}}));
}

// ---------------------------------------------------------------------------
// The shipped commands against their line-by-line definitions.

struct Outcome {
  std::string work, block;
  LineNo lineCount, curLine, blockBegin, blockEnd;
  std::string commitText;
  LineBuf commitBuf, editBuf;
  int cursorCol, minCol, promptMode, lastKey;
  bool replaceMode, roomFlag;
  ScreenCells cells;
  int attr, x, y, winLeft, winTop, winRight, winBottom;
  // How often the command asked for a key, and below whether the scripted key is still queued. A
  // shipped command that polls more or less often than its reference fails even when the text
  // agrees.
  int polls;
  bool keyLeft;
  std::vector<std::string> files;
  // Where the line index puts lines near CurLine and the end, against
  // reading from the top: a pass that tells it line starts must be right.
  std::vector<int64_t> indexed, plain;
};

// The first difference, named; empty when there is none.
std::string Difference(const Outcome& a, const Outcome& b) {
  std::ostringstream d;
  auto cmp = [&d](const char* what, const auto& x, const auto& y) {
    // tellp() is 0 only while nothing has been written, so the first mismatch is the one reported.
    // The order of the calls below therefore decides which difference a failure names.
    if (d.tellp() == 0 && !(x == y)) d << what;
  };
  cmp("WorkFile", a.work, b.work);
  cmp("block file", a.block, b.block);
  // Each outcome is checked against itself here: its own index against its own reading from the
  // top.
  cmp("line index", a.indexed, a.plain);
  cmp("line index", b.indexed, b.plain);
  cmp("LineCount", a.lineCount, b.lineCount);
  cmp("CurLine", a.curLine, b.curLine);
  cmp("BlockBegin", a.blockBegin, b.blockBegin);
  cmp("BlockEnd", a.blockEnd, b.blockEnd);
  cmp("CommitText", a.commitText, b.commitText);
  cmp("CommitBuf", a.commitBuf.cell, b.commitBuf.cell);
  cmp("EditBuf", a.editBuf.cell, b.editBuf.cell);
  cmp("CursorCol", a.cursorCol, b.cursorCol);
  cmp("MinCol", a.minCol, b.minCol);
  cmp("PromptMode", a.promptMode, b.promptMode);
  cmp("LastKey", a.lastKey, b.lastKey);
  cmp("ReplaceMode", a.replaceMode, b.replaceMode);
  cmp("RoomFlag", a.roomFlag, b.roomFlag);
  for (int r = 0; r < kRows && d.tellp() == 0; ++r)
    for (int c = 0; c < kCols && d.tellp() == 0; ++c)
      if (!(a.cells[r * kCols + c] == b.cells[r * kCols + c]))
        d << "screen at column " << c + 1 << " row " << r + 1;
  cmp("attribute", a.attr, b.attr);
  cmp("cursor", std::pair(a.x, a.y), std::pair(b.x, b.y));
  cmp("window", std::tuple(a.winLeft, a.winTop, a.winRight, a.winBottom),
      std::tuple(b.winLeft, b.winTop, b.winRight, b.winBottom));
  cmp("key polls", a.polls, b.polls);
  cmp("key left", a.keyLeft, b.keyLeft);
  cmp("files", a.files, b.files);
  return d.str();
}

// The values index kOpNames and the run counters, and Place draws them with Pick(6). A new
// operation needs a name in the same position, larger counts in both places and a case in Run.
enum class Op { kConvertAll, kConvertBlock, kConvertRange, kPaste, kDelete, kMove };
const char* const kOpNames[] = {"ConvertAll", "ConvertBlock", "ConvertRange",
                                "Paste",      "Delete",       "Move"};

struct Case {
  std::string doc, blockFile;
  LineNo cur = 1, blockBegin = 1, blockEnd = 0, from = 1, to = 0;
  bool adjust = true, keepFile = false;
  int labelEnd = 10, instrEnd = 18, operandEnd = 40;
  Op op = Op::kConvertAll;
  int keyAfter = -1;  // polls before a key arrives; -1 none
};

std::string Show(const Case& c) {
  std::ostringstream s;
  s << kOpNames[static_cast<int>(c.op)] << " cur " << c.cur << " block " << c.blockBegin << ".."
    << c.blockEnd << " range " << c.from << ".." << c.to << " adjust " << c.adjust << " keep "
    << c.keepFile << " cols " << c.labelEnd << "," << c.instrEnd << "," << c.operandEnd
    << " key after " << c.keyAfter << "\ndoc: ";
  // Taken as unsigned, a high byte prints as \xe0; a negative char would print as \xffffffe0.
  for (unsigned char ch : c.doc) {
    if (ch >= 32 && ch < 127) {
      s << ch;
    } else {
      s << "\\x" << std::hex << int(ch) << std::dec;
    }
  }
  return s.str();
}

class Generator {
 public:
  // Numbers come from mt19937 and a plain remainder, not from a standard distribution, whose
  // results differ between libraries. The same seed thus gives the same cases, and a reported case
  // number can be found again. Adding or moving a Pick changes the cases after it.
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // A document; the positions come from Place once its lines are counted.
  Case Next() {
    Case c;
    const int lines = Pick(8) == 0 ? 0 : static_cast<int>(Pick(22)) + 1;
    for (int i = 0; i < lines; ++i) {
      c.doc += Line();
      const uint32_t end = Pick(20);
      if (i + 1 == lines && end < 4) break;  // no line end at the end
      c.doc += end < 16 ? "\r\n" : end < 18 ? "\n" : "\r";
    }
    // The literal is split because a hex escape takes in as many hex digits as follow: the "a" of
    // "after" would become part of the character code.
    if (Pick(10) == 0) c.doc += std::string("\x1a") + "after the end\r\n";
    return c;
  }

  void Place(Case& c, LineNo count) {
    c.cur = Between(1, count);
    switch (Pick(6)) {
      case 0:
        c.blockBegin = 1, c.blockEnd = 0;
        break;
      case 1:
        c.blockBegin = 1, c.blockEnd = count;
        break;
      case 2:
        // An empty block away from the top, such as 4..3; with begin at count + 1 it lies just
        // past the last line.
        c.blockBegin = Between(2, count + 1), c.blockEnd = c.blockBegin - 1;
        break;
      default:
        c.blockBegin = Between(1, count);
        c.blockEnd = Between(c.blockBegin, count);
    }
    c.from = Between(1, count);
    c.to = Between(c.from - 1, count);
    // The file's contents are chosen apart from the marks, since a paste takes its lines from the
    // file and not from the marked range.
    if (Pick(3) == 0) {
      c.blockFile = "0\r\n";
    } else {
      const int n = static_cast<int>(Pick(6)) + 1;
      c.blockFile = std::to_string(n) + "\r\n";
      for (int i = 0; i < n; ++i) c.blockFile += Line().substr(0, 80) + "\r\n";
    }
    c.adjust = Pick(5) != 0;
    c.keepFile = Pick(2) == 0;
    c.labelEnd = 10, c.instrEnd = 18, c.operandEnd = 40;
    if (Pick(3) == 0) {
      // The fields keep the least widths, 5, 4 and 6, and the last ends by column 79. With
      // labelEnd 30, instrEnd is 34 to 50; an instrEnd of 50 leaves 56 to 79 for operandEnd.
      c.labelEnd = Between(5, 30);
      c.instrEnd = Between(c.labelEnd + 4, c.labelEnd + 20);
      c.operandEnd = Between(c.instrEnd + 6, std::min(79, c.instrEnd + 40));
      if (c.operandEnd < c.instrEnd + 6) c.labelEnd = 10, c.instrEnd = 18, c.operandEnd = 40;
    }
    c.op = static_cast<Op>(Pick(6));
    // Half the cases have no key. In the others it shows after 0 to count polls, so it can be
    // there at the first poll, turn up midway or come too late to be noticed.
    c.keyAfter = Pick(2) == 0 ? -1 : static_cast<int>(Pick(static_cast<uint32_t>(count) + 1));
  }

 private:
  uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  LineNo Between(LineNo lo, LineNo hi) {
    return hi <= lo ? lo : lo + static_cast<LineNo>(Pick(static_cast<uint32_t>(hi - lo + 1)));
  }

  std::string Line() {
    // The pieces aim at the formatter's decisions: a semicolon inside quotes and outside, listed
    // words in both cases, and "rep" and "movsb", which can join into the two-word entry Arrange
    // inserts.
    static const std::string words[] = {"mov",   "nop", "db",  "x",   "start:", "ax,", "bx",
                                        "'a;b'", ";",   "; c", "rep", "movsb",  "lbl", "MOV"};
    const uint32_t kind = Pick(10);
    // Seven lines in ten have 0 to 44 characters, two have 70 to 109, on both sides of the
    // 80-character cut, and one has 240 to 279.
    const size_t len = kind < 7 ? Pick(45) : kind < 9 ? 70 + Pick(40) : 240 + Pick(40);
    std::string s;
    while (s.size() < len) {
      const uint32_t what = Pick(12);
      if (what < 4) {
        s += words[Pick(std::size(words))];
      } else if (what < 8) {
        s += std::string(Pick(4) + 1, ' ');
      } else if (what == 8) {
        s += '\t';
      } else if (what == 9) {
        // CR, LF and 0x1a are left out, so a generated line stays one line and the count written
        // at the top of a block file is right.
        static const char controls[] = {0, 1, 7, 8, 27, 31};
        s += controls[Pick(sizeof controls)];
      } else if (what == 10) {
        s += static_cast<char>(128 + Pick(128));
      } else {
        s += static_cast<char>('a' + Pick(26));
      }
    }
    // The loop ends at len or beyond, so this only shortens. It may cut a word in the middle and
    // leave a quote open.
    s.resize(len);
    return s;
  }

  std::mt19937 rng_;
};

class EquivalenceTest : public BlocksTest {
 protected:
  void SetUp() override {
    BlocksTest::SetUp();
    Con().SetBackend(&late);
  }

  void Arrange(const Case& c) {
    ed.AdjustOn = c.adjust;
    ed.LabelEnd = static_cast<uint8_t>(c.labelEnd);
    ed.InstrEnd = static_cast<uint8_t>(c.instrEnd);
    ed.OperandEnd = static_cast<uint8_t>(c.operandEnd);
    // Without this the names would be inserted again at each arrangement and the list would keep
    // growing.
    FreeNameList(ed.InstrList);
    for (const char* n : {"mov", "nop", "db", "rep movsb"}) InsertName(ed.InstrList, n);
    WriteFileBytes(dir + "block$$$.tmp", c.blockFile);
    SetDocument(c.doc);
    ed.CurLine = c.cur;
    ed.BlockBegin = c.blockBegin;
    ed.BlockEnd = c.blockEnd;
    ed.EditBuf.Clear();
    for (int i = 1; i <= 5; ++i) ed.EditBuf[i] = "typed"[i - 1];
    ed.CursorCol = 4;
    ed.ReplaceMode = true;
    // Recognisable values, unlike what an idle editor would hold, so that a command which resets
    // one of them in only one version is caught.
    ed.CommitText = "before";
    ed.LastKey = 'q';
    Con().Reset();
    RedrawText(1);
    DrawEditLine();
    while (late.HasKeys()) late.ReadKey();
    late.PushText("k");
    // Comes last because it also sets the poll count to 0; polls made while drawing or emptying
    // the queue must not count for the command.
    late.Hide(c.keyAfter);
  }

  Outcome Take() {
    Outcome o;
    o.work = WorkFileBytes();
    o.block = ReadFileBytes(dir + "block$$$.tmp");
    o.lineCount = ed.LineCount, o.curLine = ed.CurLine;
    o.blockBegin = ed.BlockBegin, o.blockEnd = ed.BlockEnd;
    o.commitText = ed.CommitText;
    o.commitBuf = ed.CommitBuf, o.editBuf = ed.EditBuf;
    o.cursorCol = ed.CursorCol, o.minCol = ed.MinCol, o.promptMode = ed.PromptMode;
    o.lastKey = ed.LastKey;
    o.replaceMode = ed.ReplaceMode, o.roomFlag = ed.RoomFlag;
    const Console& con = Con();
    o.cells = con.cells();
    o.attr = con.attr(), o.x = con.WhereX(), o.y = con.WhereY();
    o.winLeft = con.winLeft(), o.winTop = con.winTop();
    o.winRight = con.winRight(), o.winBottom = con.winBottom();
    o.polls = late.polls;
    o.keyLeft = late.HasKeys();
    for (const auto& e : std::filesystem::directory_iterator(dir))
      o.files.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before comparing. The list shows up
    // a temporary file that only one version leaves behind.
    std::sort(o.files.begin(), o.files.end());
    LineStarts starts =
        StartsOfLines({1, ed.CurLine - 12, ed.CurLine - 11, ed.CurLine, ed.CurLine + 1,
                       ed.LineCount / 2, ed.LineCount, ed.LineCount + 1});
    o.indexed = std::move(starts.indexed);
    o.plain = std::move(starts.plain);
    return o;
  }

  static void Run(const Case& c, bool reference) {
    switch (c.op) {
      case Op::kConvertAll:
        reference ? ConverTextReference(1, ed.LineCount) : ConverText(1, ed.LineCount);
        break;
      case Op::kConvertBlock:
        if (reference) {
          // ConvertBlock also renews the block file, so its reference is the conversion followed
          // by that write.
          ConverTextReference(ed.BlockBegin, ed.BlockEnd);
          WriteBlockFile();
        } else {
          ConvertBlock();
        }
        break;
      case Op::kConvertRange:
        reference ? ConverTextReference(c.from, c.to) : ConverText(c.from, c.to);
        break;
      case Op::kPaste:
        reference ? PasteBlockReference() : PasteBlock();
        break;
      case Op::kDelete:
        reference ? DeleteBlockReference(c.keepFile) : DeleteBlock(c.keepFile);
        break;
      case Op::kMove:
        reference ? MoveBlockReference() : MoveBlock();
        break;
    }
  }

  LateKeyBackend late;
};

TEST_F(EquivalenceTest, CommandsMatchTheirLineByLineDefinitions) {
  Generator gen(20240611);
  int runs[6] = {};
  for (int i = 0; i < 600; ++i) {
    Case c = gen.Next();
    // Loaded once just to learn the line count, which Place needs to keep its positions inside the
    // document; Arrange loads it again for each run.
    SetDocument(c.doc);
    gen.Place(c, ed.LineCount);
    Arrange(c);
    Run(c, true);
    const Outcome expected = Take();
    Arrange(c);
    Run(c, false);
    const Outcome got = Take();
    const std::string diff = Difference(expected, got);
    ASSERT_EQ(diff, "") << "case " << i << ": " << Show(c);
    ++runs[static_cast<int>(c.op)];
  }
  // About 100 runs of each operation are expected from 600 cases; this fails if a change to the
  // generator leaves one of them hardly tested.
  for (int n : runs) EXPECT_GT(n, 50);
}

}  // namespace
}  // namespace quill::testing
