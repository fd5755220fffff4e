// From a tool's output back to the document: the diagnostics walked with F8
// and F7, real nasm runs through the shipped wrapper, the kept output and
// its view.
#include <sys/stat.h>

#include "external/tools.h"
#include "support/editor_fixture.h"
#include "ui/output_view.h"

namespace quill::testing {
namespace {

// The key codes are what Ext queues for an extended key. kRefusal is the complete beep list left
// by one refused key, so comparing with it also rules out a second beep.
constexpr uint8_t kF7 = 65, kF8 = 66, kAltT = 20, kAltO = 24, kPgUp = 73, kPgDn = 81;
const std::vector<ScriptedBackend::BeepRec> kRefusal{{330, 50}};

// The last tool run is kept outside the fixture and would outlive a test, so it is forgotten both
// before and after each one.
class BuildLoopTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ForgetLastRun();
  }
  void TearDown() override {
    ForgetLastRun();
    EditorTest::TearDown();
  }
  // The left 43 columns of row 1 without trailing blanks. A blank part gives an empty string,
  // since npos + 1 wraps round to 0. Longer messages are cut there, which is why the expected
  // texts below end in mid-word.
  std::string Status() const {
    std::string s = Row(1).substr(0, 43);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(BuildLoopTest, F8AndF7WalkTheDiagnostics) {
  SetNumberedDocument(30);
  const std::string out =
      "newasm.as~:5: warning: byte data exceeds bounds [-w+number-overflow]\n"
      "src/defs.inc:2: error: parser: instruction expected\n"
      "newasm.as~:40: error: symbol `a_rather_long_name_for_a_label' not defined\n";
  // The first error is another file's: shown, but the cursor stays.
  EXPECT_TRUE(TakeToolOutput(out, false, dir));
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(Status(), "2/3 src/defs.inc:2: error: parser: instruct");

  const struct {
    uint8_t key;
    int line;
    std::string status;
    bool refused;
  } steps[] = {
      {kF8, 30, "3/3 error: symbol `a_rather_long_name_for_a", false},  // 40 clamped
      {kF8, 30, "3/3 error: symbol `a_rather_long_name_for_a", true},
      {kF7, 30, "2/3 src/defs.inc:2: error: parser: instruct", false},
      {kF7, 5, "1/3 warning: byte data exceeds bounds [-w+n", false},
      {kF7, 5, "1/3 warning: byte data exceeds bounds [-w+n", true},
  };
  for (const auto& s : steps) {
    // Emptied before each step, so the comparison at the end sees only what this key caused.
    keys.beeps.clear();
    Ext(s.key);
    RunKeys();
    EXPECT_EQ(ed.CurLine, s.line);
    EXPECT_EQ(RowTrim(13), "line " + std::to_string(s.line));
    if (!s.refused) {
      EXPECT_EQ(Status(), s.status);
    }
    EXPECT_EQ(keys.beeps, s.refused ? kRefusal : std::vector<ScriptedBackend::BeepRec>{});
  }
}

// Another document loaded since the run: its lines are not the ones the
// diagnostics name, so F8 shows them without moving.
TEST_F(BuildLoopTest, AfterALoadTheDiagnosticsNoLongerMoveTheCursor) {
  SetNumberedDocument(30);
  ASSERT_TRUE(TakeToolOutput("newasm.as~:5: error: one\nnewasm.as~:9: error: two\n", false, dir));
  ASSERT_EQ(ed.CurLine, 5);
  WriteFileBytes(dir + "other.asm", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
  Ext(38);  // Alt+L
  Type("other\r");
  Ext(kF8);
  RunKeys();
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(Status(), "2/2 error: two");
}

TEST_F(BuildLoopTest, WithoutErrorsThePositionStays) {
  SetNumberedDocument(30);
  ed.CurLine = 7;
  // Notes alone (and nothing at all) are no reason to move.
  EXPECT_FALSE(TakeToolOutput("newasm.as~:3: ... from macro `m' defined here\n", false, dir));
  EXPECT_EQ(ed.CurLine, 7);
  Ext(kF8);  // but F8 reaches them
  RunKeys();
  EXPECT_EQ(ed.CurLine, 3);
  // An empty output still replaces the earlier diagnostics. Nothing is left to walk, so F8 and F7
  // are both refused, which gives the two beeps.
  EXPECT_FALSE(TakeToolOutput("", false, dir));
  EXPECT_EQ(ed.CurLine, 3);
  Ext(kF8);
  Ext(kF7);
  RunKeys();
  EXPECT_EQ(keys.beeps, (std::vector<ScriptedBackend::BeepRec>{{330, 50}, {330, 50}}));
}

// Runs the real assembler through the wrapper in the source tree, named by its full path in [ASM],
// with a src directory made as the work directory.
class RealAssemblerTest : public BuildLoopTest {
 protected:
  void SetUp() override {
    BuildLoopTest::SetUp();
    mkdir((dir + "src").c_str(), 0755);
    ed.WorkDir = dir + "src/";
    ed.TasmType = true;
    WriteFileBytes(dir + "quill.cfg",
                   std::string("[ASM]\r\n") + QUILL_SOURCE_DIR + "/data/tools/quill-asm\r\n");
  }
};

TEST_F(RealAssemblerTest, AltTGoesToTheFirstErrorAndAltOShowsTheOutput) {
  SetDocument(" global _start\r\n_start: jmp nxt\r\n mov al, 300\r\n mov ebx, nosuch\r\n");
  Ext(kAltT);
  // Enter accepts the tool's command line and the blank answers "Press any key...". Both are
  // queued beforehand, as RunKeys works through scripted keys only.
  Type("\r ");
  RunKeys();
  EXPECT_EQ(ed.CurLine, 2);
  EXPECT_EQ(Status(), "1/3 error: symbol `nxt' not defined");
  const LastRun& run = LastToolRun();
  ASSERT_EQ(run.diagnostics.size(), 3u);
  EXPECT_TRUE(run.diagnostics[0].belongsToDocument);
  EXPECT_NE(run.output.find(dir + "newasm.as~:4: error: symbol `nosuch' not defined"),
            std::string::npos)
      << run.output;

  // The output view, and the editor screen back after it.
  keys.seen.clear();
  Ext(kAltO);
  Type("x");
  RunKeys();
  ASSERT_GE(keys.seen.size(), 2u);  // the editor as Alt+O was read, then the view
  std::string viewRow2;
  // Cells lie row after row, so row 2 starts at index kCols. The 13 compared below is the length
  // of "newasm.as~:2:".
  for (int col = 0; col < kCols; ++col) viewRow2 += static_cast<char>(keys.seen[1][kCols + col].ch);
  EXPECT_EQ(viewRow2.substr(0, dir.size() + 13), dir + "newasm.as~:2:");
  EXPECT_NE(Row(1).find("NONAME##.ASM"), std::string::npos);
  EXPECT_EQ(RowTrim(13), "_start: jmp nxt");

  // Mended, the same key finds nothing and leaves the cursor.
  SetDocument(" global _start\r\n_start: jmp _start\r\n");
  ed.CurLine = 2;
  Ext(kAltT);
  Type("\r ");
  RunKeys();
  EXPECT_TRUE(LastToolRun().diagnostics.empty());
  EXPECT_EQ(ed.CurLine, 2);
}

TEST_F(RealAssemblerTest, OnlyTheLast64KBAreKeptFromTheLineWhereTheyBegin) {
  const std::string noisy = dir + "noisy";
  // 200,000 bytes of numbered lines, then an error at the end.
  WriteFileBytes(noisy,
                 "#!/bin/sh\ni=0\nwhile [ $i -lt 20000 ]; do printf 'line %04d\\n' $((i % 10000)); "
                 "i=$((i+1)); done\necho '" +
                     ed.WorkFilePath + ":1: error: last'\nexit 1\n");
  chmod(noisy.c_str(), 0755);
  WriteFileBytes(dir + "quill.cfg", "[ASM]\r\n" + noisy + "\r\n");
  SetNumberedDocument(3);
  ed.CurLine = 3;
  Ext(kAltT);
  Type("\r ");
  RunKeys();
  const LastRun& run = LastToolRun();
  EXPECT_TRUE(run.truncated);
  EXPECT_LE(run.output.size(), 64u * 1024);
  EXPECT_GT(run.output.size(), 60u * 1024);
  EXPECT_EQ(run.output.substr(0, 5), "line ");
  const std::string last = ed.WorkFilePath + ":1: error: last\n";
  EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
  EXPECT_EQ(ed.CurLine, 1);  // the diagnostic's line rather than "Exit code 1"
}

TEST(OutputView, Lines) {
  // A lone CR starts the line over, so only "done" survives, while a CR before LF is just part of
  // the line end. The tab after "ab" fills up to column 8 with six blanks. Escape sequences and
  // other control bytes vanish, and 90 characters are cut to 80, not wrapped. The literal with
  // \x7f is split because a following b would be read as another hex digit.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"\x1b[1;31merror\x1b[0m: x\n", {"error: x"}},
      {"\x1b]0;title\x07t\n", {"t"}},
      {"ab\tc\n", {"ab      c"}},
      {"10%\r20%\rdone\n", {"done"}},
      {"a\x01\x7f"
       "b\n",
       {"ab"}},
      {std::string(90, 'x') + "\n", {std::string(80, 'x')}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(OutputLines(text), lines) << text;
}

TEST_F(BuildLoopTest, OutputViewPagesAndAnyOtherKeyGoesBack) {
  std::string out;
  for (int i = 1; i <= 60; ++i) out += "out " + std::to_string(i) + "\n";
  TakeToolOutput(out, false, dir);
  // Takes rows counted from 1, as on the screen, and drops trailing blanks.
  auto rowOf = [](const ScreenCells& s, int row) {
    std::string r;
    for (int c = 0; c < kCols; ++c) r += static_cast<char>(s[(row - 1) * kCols + c].ch);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  };
  keys.seen.clear();
  Ext(kAltO);
  Ext(kPgDn);
  Ext(kPgDn);
  Ext(kPgDn);  // stays on the last page
  Ext(kPgUp);
  Ext(72);  // an arrow: back
  RunKeys();
  ASSERT_GE(keys.seen.size(), 6u);  // [0]: the editor as Alt+O was read
  const std::pair<std::string, std::string> firstAndLast[] = {
      {"out 1", "out 24"},  {"out 25", "out 48"}, {"out 37", "out 60"},
      {"out 37", "out 60"}, {"out 13", "out 36"},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rowOf(keys.seen[i + 1], 2), firstAndLast[i].first);
    EXPECT_EQ(rowOf(keys.seen[i + 1], 25), firstAndLast[i].second);
  }
  EXPECT_NE(rowOf(keys.seen[2], 1).find("25-48/60"), std::string::npos);
  EXPECT_NE(Row(1).find("NONAME##.ASM"), std::string::npos);
  EXPECT_EQ(ed.CurLine, 1);

  // With no run to show, the view still opens, says so in row 1 and waits for a key.
  ForgetLastRun();
  keys.seen.clear();
  Ext(kAltO);
  Type(" ");
  RunKeys();
  ASSERT_GE(keys.seen.size(), 2u);
  EXPECT_EQ(rowOf(keys.seen[1], 1).substr(0, 30), "No assembler or linker run yet");
}

}  // namespace
}  // namespace quill::testing
