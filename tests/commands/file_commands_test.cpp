/*
 * Runs the load, save, change-directory and new-document commands by scripted keys and compares
 * the edit line, the editor's state and the bytes on disk with what is expected. Command() and the
 * other key helpers only queue keys; nothing happens until RunKeys() uses them up, so a test may
 * still create files after queuing the command that reads them. The editor's state is the global
 * ed, which lives on from one table row to the next, so the loops set back whatever a row depends
 * on. Only the file-name parser is called directly, on an edit buffer filled by hand.
 */
#include "commands/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "core/edit_line.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

// Gives each test a src/ directory as WorkDir, inside a scratch directory that is also the
// process's current one. Relative paths typed in a test are therefore relative to dir.
class FileCommandsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_EQ(mkdir((dir + "src").c_str(), 0755), 0);
    ed.WorkDir = dir + "src/";
    // The content of an empty block; the load and clear tests expect to find just these bytes
    // again.
    WriteFileBytes(dir + "block$$$.tmp", "0\r\n");
    // With a null buffer getcwd allocates the result, which the caller has to free.
    char* cwd = getcwd(nullptr, 0);
    oldCwd = cwd;
    free(cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    EditorTest::TearDown();
  }
  std::string Cwd() const {
    char* cwd = getcwd(nullptr, 0);
    // The slash makes the result comparable with dir, which ends in one.
    std::string s = std::string(cwd) + "/";
    free(cwd);
    return s;
  }
  // The status-line message shown while the last key was awaited.
  std::string Shown() const {
    // Reads the first 40 cells of the last recorded screen, so longer messages come back cut. On a
    // blank row find_last_not_of gives npos, and npos + 1 is 0, which yields an empty string.
    std::string row;
    for (int c = 0; c < 40; ++c) row += static_cast<char>(keys.seen.back()[c].ch);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  // A prompt command typed in full: its hot key, the answer, Enter.
  void Command(uint8_t scan, const std::string& answer) {
    Ext(scan);
    Type(answer + "\r");
  }
  std::string Src(const std::string& name) const { return ReadFileBytes(dir + "src/" + name); }
  void PutSrc(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir + "src/" + name, bytes);
  }

  std::string oldCwd;
};

TEST_F(FileCommandsTest, ParseFileName) {
  using namespace std::string_literals;
  // fileName is the whole 12-character field after parsing, and error is what is left in
  // PendingError, 0 for an accepted name.
  struct Case {
    std::string typed, fileName;
    int error;
  };
  // A name without a dot gets ".asm" and blanks up to 12: "hello" gives 5 + 4 + 3. A one-letter
  // extension is filled up to three with NULs, so "a.b" becomes 3 characters, 2 NULs and 7 blanks;
  // the s suffix keeps std::string from stopping at the first NUL. An overlong name without a
  // fitting extension is stored and still reports 4, while the other refusals leave the field
  // alone.
  const Case cases[] = {
      {"hello", "hello.asm   ", 0},     {"abcdefgh", "abcdefgh.asm", 0},
      {"abcdefghi", "abcdefghi   ", 4}, {"abcdefghi.asm", "abcdefghi   ", 4},
      {"abcdefgh.", "abcdefgh.   ", 0}, {"abcdefgh.inc", "abcdefgh.inc", 0},
      {"a.b", "a.b\0\0       "s, 0},    {"a.abcd", "NONAME##.ASM", 4},
      {"prog.", "prog.       ", 0},     {".x", ".x\0\0        "s, 0},
      {".", ".           ", 0},         {"my file", "my file.asm ", 0},
      {" x ", " x .asm     ", 0},       {"a:b", "a:b.asm     ", 0},
      {"HELLO.ASM", "HELLO.ASM   ", 0}, {"", "NONAME##.ASM", 0},
      // Names that would be cut into another file's name, or lead out of
      // WorkDir, are refused as typed.
      {"exit.asm.bak", "NONAME##.ASM", 4}, {"keep.asm.old", "NONAME##.ASM", 4},
      {"a..", "NONAME##.ASM", 23},         {"../up", "NONAME##.ASM", 23},
      {"..", "NONAME##.ASM", 23},          {"sub/x.asm", "NONAME##.ASM", 23},
      {"/etc/passwd", "NONAME##.ASM", 23},
  };
  for (const Case& c : cases) {
    // A known name in the field shows which answers leave it untouched, the empty one included.
    ed.FileName = "NONAME##.ASM";
    ed.PendingError = 0;
    LoadPrompt();
    // "LOAD (NONAME##.ASM):" takes columns 1 to 20, so the answer begins in column 21.
    for (size_t i = 0; i < c.typed.size(); ++i) ed.EditBuf[21 + int(i)] = uint8_t(c.typed[i]);
    ParseFileName();
    EXPECT_EQ(ed.FileName, c.fileName) << c.typed;
    EXPECT_EQ(ed.PendingError, c.error) << c.typed;
  }
}

// The name in the parentheses has a colon itself. Reading from the first colon of the line would
// take "b.asm" out of the prompt text, and b.asm exists here with other content to show that up.
TEST_F(FileCommandsTest, AnswerIsReadAfterThePromptsOwnColon) {
  PutSrc("b.asm", "from b");
  ed.FileName = "a:b.asm     ";
  Command(38, "");  // Enter alone: the name in the parentheses again
  PutSrc("a:b.asm", "from a:b");
  RunKeys();
  EXPECT_EQ(ed.FileName, "a:b.asm     ");
  EXPECT_EQ(WorkFileBytes(), "from a:b\r\n\x1a");
}

// A short extension leaves NULs in FileName; painting stops at a NUL, so
// they must not reach the prompt, or the answer typed after it is hidden.
TEST_F(FileCommandsTest, AShortExtensionDoesNotHideTheTypedAnswer) {
  using namespace std::string_literals;
  PutSrc("x.asm", "from x");
  for (const uint8_t scan : {38, 31}) {
    ed.FileName = "a.b\0\0       "s;
    // No Enter follows, so the prompt is still on the screen when Row(25) is read.
    Ext(scan);
    Type("x");
    RunKeys();
    // 6 characters up to the parenthesis, the 12 of the name with its NULs shown as blanks, 2
    // more, then the "x" in column 21.
    EXPECT_EQ(Row(25).substr(0, 21),
              std::string(scan == 38 ? "LOAD" : "SAVE") + " (a.b         ):x");
    ClearEditLine();
  }
  // x.asm exists too, so the text loaded proves that neither the earlier "x" nor a padded name was
  // used.
  Command(38, "");  // Enter alone: the name shown
  PutSrc("a.b", "from a.b");
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), "from a.b\r\n\x1a");
}

// Checks the form a source takes in WorkFile: every line end becomes CR LF, a Ctrl-Z closes the
// file, and lines are cut at 255 characters. A last line with text gets no line end of its own,
// unless it is the only line; an empty last line does get one, so "A\n\n" gives two CR LF pairs
// and counts as 2 lines.
TEST_F(FileCommandsTest, ImportLayouts) {
  struct Case {
    const char* what;
    std::string source, workFile;
    int lines;
  };
  const std::string l300(300, 'x');
  // Some literals are split after \x1a because a hex escape takes in all hex digits that follow,
  // and "C" is one. Sources with a NUL need an explicit length.
  const Case cases[] = {
      {"empty", "", "\r\n\x1a", 1},
      {"one line", "A", "A\r\n\x1a", 1},
      {"CR LF", "A\r\nB", "A\r\nB\x1a", 2},
      {"final CR LF", "A\r\nB\r\n", "A\r\nB\x1a", 2},
      {"empty last line", "A\n\n", "A\r\n\r\n\x1a", 2},
      {"lone LF", "A\nB\n", "A\r\nB\x1a", 2},
      {"Ctrl-Z in the middle",
       "A\r\nB\x1a"
       "C\r\nD",
       "A\r\nB\x1a", 2},
      {"NULs and high bytes", std::string("a\0b\r\n\xff\t\x01", 8),
       std::string("a\0b\r\n\xff\t\x01\x1a", 9), 2},
      {"300 characters", l300 + "\r\nz", l300.substr(0, 255) + "\r\nz\x1a", 2},
  };
  for (const Case& c : cases) {
    PutSrc("t.asm", c.source);
    ed.CurLine = 1;
    Command(38, "t");
    RunKeys();
    EXPECT_EQ(WorkFileBytes(), c.workFile) << c.what;
    EXPECT_EQ(ed.LineCount, c.lines) << c.what;
    EXPECT_EQ(ed.FileName, "t.asm       ");
    EXPECT_EQ(ed.PromptMode, 0);
  }
}

TEST_F(FileCommandsTest, LoadResetsPositionAndBlock) {
  SetNumberedDocument(30);
  ed.CurLine = 20;
  ed.BlockBegin = 3;
  ed.BlockEnd = 5;
  PutSrc("t.asm", "one\r\ntwo\r\n");
  Command(38, "t");
  RunKeys();
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(ed.CursorCol, 1);
  // A block whose end lies before its beginning is empty, and the block file agrees with it.
  EXPECT_EQ(ed.BlockBegin, 1);
  EXPECT_EQ(ed.BlockEnd, 0);
  EXPECT_EQ(ReadFileBytes(dir + "block$$$.tmp"), "0\r\n");
  EXPECT_EQ(RowTrim(13), "one");
  EXPECT_EQ(EditText(), "");
}

// A document that was never loaded is saved as a Linux text file.
TEST_F(FileCommandsTest, SaveLayouts) {
  // Each entry holds a label, the document as WorkFile has it, and the bytes expected in the saved
  // file. The last line gets its LF even where WorkFile has none, and the Ctrl-Z is not written.
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"one empty line", "", "\n"},
      {"two lines", "A\r\nB\r\n", "A\nB\n"},
      {"last line empty", "A\r\n\r\n", "A\n\n"},
      {"Ctrl-Z in WorkFile", "A\r\nB\x1a", "A\nB\n"},
  };
  int n = 0;
  for (const auto& [what, doc, saved] : cases) {
    SetDocument(doc);
    // A new name each time, so that no overwrite question interrupts the queued keys.
    std::string name = "s" + std::to_string(n++);
    Command(31, name);
    RunKeys();
    EXPECT_EQ(Src(name + ".asm"), saved) << what;
    EXPECT_EQ(ed.PromptMode, 0);
    EXPECT_EQ(EditText(), "");
  }
}

// Load then Save gives back every source in the form it came, within the
// reading limits (lines cut at 255, nothing after a Ctrl-Z).
TEST_F(FileCommandsTest, LoadThenSaveGivesTheSameBytes) {
  std::string big;
  // Makes 31890 bytes, so one case is far longer than the others.
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\r\n";
  big += "end\x1a";
  // Many entries differ only in the kind of line end, in whether the last line has one, or in a
  // closing Ctrl-Z. Load must remember these three things separately for Save to give the same
  // bytes back.
  const std::string files[] = {
      "",
      "\n",
      "\x1a",
      "A",
      "A\x1a",
      "A\n",
      "A\nB",
      "A\nB\n",
      "A\nB\n\x1a",
      "A\n\n",
      "\n\n",
      "A\r\nB",
      "A\r\nB\r\n",
      "A\r\nB\r\n\x1a",
      "A\r\n\r\n\x1a",
      "A\rB\r",
      "start:    MOV     ax, 1\r\n\r\n  ; note\r\nend\x1a",
      "section .text\nglobal _start\n_start: mov eax, 60 ; exit\n\tsyscall\n",
      std::string("\0\t\x01\x7f\x80\xfe\xff\r\nx\x1a", 11),
      std::string(255, 'w') + "\r\n" + std::string(80, 'v') + "\x1a",
      std::string(255, 'w') + "\n" + std::string(80, 'v') + "\n",
      big,
  };
  for (const std::string& bytes : files) {
    // out.asm is deleted before each pass, since an existing target would make Save ask and the
    // queue holds no answer.
    PutSrc("in.asm", bytes);
    ::unlink((dir + "src/out.asm").c_str());
    Command(38, "in");
    Command(31, "out");
    RunKeys();
    EXPECT_EQ(Src("out.asm"), bytes) << ::testing::PrintToString(bytes.substr(0, 30));
  }
}

TEST_F(FileCommandsTest, SavedLinesTakeTheLineEndOfTheSourcesFirstLine) {
  // The end of the first line is used for all of them: CR LF, LF, CR, CR LF come out as four CR
  // LF. Whether the last line had an end is kept apart from that, so "C" in the second case stays
  // without one.
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"A\r\nB\nC\rD\r\n", "A\r\nB\r\nC\r\nD\r\n", false},
      {"A\nB\r\nC", "A\nB\nC", false},
      // Past the reading limits: a long line is cut, nothing after Ctrl-Z,
      // and the Load says so (a key closes its note).
      {std::string(300, 'x') + "\nB\x1a"
                               "C\n",
       std::string(255, 'x') + "\nB\x1a", true},
  };
  for (const auto& [source, saved, noted] : cases) {
    PutSrc("in.asm", source);
    ::unlink((dir + "src/out.asm").c_str());
    Command(38, "in");
    // The note takes one key. Without this one it would swallow the hot key of the Save.
    if (noted) Type(" ");
    Command(31, "out");
    RunKeys();
    EXPECT_EQ(Src("out.asm"), saved) << ::testing::PrintToString(source.substr(0, 12));
  }
  // Lines typed into a loaded CR LF file get CR LF too; New starts over as a
  // Linux text file.
  PutSrc("dos.asm", "A\r\nB\x1a");
  Command(38, "dos");
  Type("C\r");
  Command(31, "dos");
  // Answers the overwrite question, as dos.asm is the file just loaded.
  Type("y");
  RunKeys();
  EXPECT_EQ(Src("dos.asm"), "A\r\nC\r\nB\x1a");
  Ext(49);
  Type("y");
  Type("x\r");
  Command(31, "new");
  RunKeys();
  // A new document is one empty line, and "x" goes in after it. The LF ends show that the CR LF of
  // dos.asm was forgotten.
  EXPECT_EQ(Src("new.asm"), "\nx\n");
}

// A command that fails must leave the document, the current name and the current directory as they
// were. A failed load keeps its prompt open with the typed name for correction, while a failed
// save closes its prompt.
TEST_F(FileCommandsTest, Failures) {
  SetDocument("keep 1\r\nkeep 2\r\n");
  ed.CurLine = 2;
  ASSERT_EQ(mkdir((dir + "src/d.asm").c_str(), 0755), 0);
  // Opening a FIFO in blocking mode waits for the other end, so a command that opened it without
  // checking could hang the test here.
  ASSERT_EQ(mkfifo((dir + "src/fifo.asm").c_str(), 0644), 0);
  const std::string before = WorkFileBytes();
  struct Case {
    const char* what;
    uint8_t scan;
    std::string typed, workDir, message;
    uint8_t promptAfter;
  };
  const std::string src = dir + "src/";
  // The last two rows set WorkDir to dir, where the typed names are the editor's own work file and
  // block file; a save must refuse to replace either.
  const Case cases[] = {
      {"load, name too long", 38, "abcdefghi", src, "File name too long", 2},
      {"load, name too long with extension", 38, "abcdefghij.a", src, "File name too long", 2},
      {"load, no such file", 38, "nothere", src, "File not found", 2},
      {"load, a directory", 38, "d", src, "File not found", 2},
      {"load, a FIFO", 38, "fifo", src, "File not found", 2},
      {"load, a lone dot", 38, ".", src, "File not found", 2},
      {"save, name too long", 31, "abcdefghi", src, "File name too long", 0},
      {"save, no such directory", 31, "x", dir + "gone/", "Disk writing error", 0},
      {"save, a directory", 31, "d", src, "Disk writing error", 0},
      {"save, a FIFO", 31, "fifo", src, "Disk writing error", 0},
      {"save over WorkFile itself", 31, "newasm.as~", dir, "Disk writing error", 0},
      {"save over the block file", 31, "block$$$.tmp", dir, "Disk writing error", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ed.WorkDir = c.workDir;
    // Parsing may already have put the typed name into FileName, as "nothere" is well formed, so a
    // failure has to bring this one back.
    ed.FileName = "OLD.ASM     ";
    Command(c.scan, c.typed);
    Type("k");  // dismisses the message
    RunKeys();
    // The last key awaited was the "k", so the last recorded screen is the one with the message.
    EXPECT_EQ(Shown(), c.message);
    EXPECT_EQ(ed.FileName, "OLD.ASM     ");
    EXPECT_EQ(ed.PendingError, 0);
    EXPECT_EQ(ed.PromptMode, c.promptAfter);
    if (c.promptAfter != 0) {
      EXPECT_EQ(EditText(), "LOAD (OLD.ASM     ):" + c.typed);  // for a correction
    } else {
      EXPECT_EQ(EditText(), "");
    }
    EXPECT_EQ(WorkFileBytes(), before);
    EXPECT_EQ(ed.LineCount, 2);
    EXPECT_EQ(ed.CurLine, 2);
    EXPECT_EQ(Cwd(), dir);
    // The prompt left by a failed load would otherwise still be there for the next row.
    ClearEditLine();
  }
}

TEST_F(FileCommandsTest, SaveIntoAReadOnlyDirectory) {
  // Root is not held back by permission bits, so the save would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  ASSERT_EQ(chmod((dir + "src").c_str(), 0555), 0);
  SetDocument("keep\r\n");
  Command(31, "x");
  Type("k");
  RunKeys();
  // Write permission comes back before the checks, as files in the directory cannot be deleted
  // without it.
  chmod((dir + "src").c_str(), 0755);
  EXPECT_EQ(Shown(), "Disk writing error");
  EXPECT_EQ(WorkFileBytes(), "keep\r\n");
}

// Source and destination are the same file here. If the load emptied WorkFile before it had read
// the source, nothing would be left to read.
TEST_F(FileCommandsTest, LoadingWorkFileItselfKeepsTheDocument) {
  SetDocument("A\r\nB\r\n");
  ed.WorkDir = dir;
  Command(38, "newasm.as~");
  RunKeys();
  EXPECT_EQ(ed.LineCount, 2);
  // Two lines as before, now in the form an import gives: no line end after the last line, and a
  // closing Ctrl-Z.
  EXPECT_EQ(WorkFileBytes(), "A\r\nB\x1a");
}

// Answering "n" goes back to the prompt instead of leaving it, so one more Enter repeats the save
// with the same name.
TEST_F(FileCommandsTest, SaveOverAnExistingFileAsks) {
  SetDocument("new\r\n");
  PutSrc("old.asm", "old");
  Command(31, "old");
  Type("n");
  RunKeys();
  EXPECT_EQ(Src("old.asm"), "old");
  EXPECT_EQ(Shown().substr(0, 30), "Are you sure? Overwrite?");
  EXPECT_EQ(ed.PromptMode, 3);  // still in the prompt, the typed name kept
  // The prompt text still has the name it was opened with, though FileName below already holds the
  // typed one.
  EXPECT_EQ(EditText(), "SAVE (NONAME##.ASM):old");
  EXPECT_EQ(ed.FileName, "old.asm     ");

  Type("\ry");  // Enter again, and yes
  RunKeys();
  EXPECT_EQ(Src("old.asm"), "new\n");
  EXPECT_EQ(ed.PromptMode, 0);
}

TEST_F(FileCommandsTest, SaveWithNothingTypedUsesTheCurrentName) {
  SetDocument("x\r\n");
  // The blanks that fill the field are not part of the name on disk: the file is CUR.ASM.
  ed.FileName = "CUR.ASM     ";
  Command(31, "");
  RunKeys();
  EXPECT_EQ(Src("CUR.ASM"), "x\n");
}

TEST_F(FileCommandsTest, ChangeDir) {
  ASSERT_EQ(mkdir((dir + "src/sub").c_str(), 0755), 0);
  struct Case {
    std::string typed, workDir;
    bool error;
  };
  // A missing final slash is added and several become one. A trailing blank counts as part of the
  // name, so "src " is not found, and a regular file is refused. An empty answer changes nothing
  // and is no error.
  const Case cases[] = {
      {"src", "src/", false},
      {"src/", "src/", false},
      {"src/sub//", "src/sub/", false},
      {"/", "/", false},
      {dir + "src/sub", dir + "src/sub/", false},
      {"", "<unchanged>", false},
      {"nowhere", "<unchanged>", true},
      {"src ", "<unchanged>", true},
      {"block$$$.tmp", "<unchanged>", true},
  };
  for (const Case& c : cases) {
    // A value that no answer in the table can produce, so "<unchanged>" can be told from a
    // directory that was set.
    ed.WorkDir = "before/";
    keys.seen.clear();
    Command(30, c.typed);
    if (c.error) Type("k");
    RunKeys();
    EXPECT_EQ(ed.WorkDir, c.workDir == "<unchanged>" ? "before/" : c.workDir) << c.typed;
    EXPECT_EQ(Cwd(), dir) << c.typed;
    EXPECT_EQ(ed.PromptMode, 0) << c.typed;
    if (c.error) {
      EXPECT_EQ(Shown(), "Cannot change directory") << c.typed;
    }
  }
}

// The directory picker leaves its directory current; a relative path typed
// then must name the directory that later loads and saves use.
TEST_F(FileCommandsTest, ChangeDirAfterThePickerLeftAnotherDirectoryCurrent) {
  ASSERT_EQ(mkdir((dir + "src/sub").c_str(), 0755), 0);
  PutSrc("sub/t.asm", "in sub");
  // Stands in for the picker: the process is now in src/ while WorkDir is given as a full path.
  ASSERT_EQ(chdir((dir + "src").c_str()), 0);
  ed.WorkDir = dir + "src/";
  Command(30, "sub");
  Command(38, "t");
  RunKeys();
  // "sub" was taken relative to src/ and stored as a full path. Kept as "sub/" it would name dir +
  // "sub/" once the current directory is dir again, as the next check requires.
  EXPECT_EQ(ed.WorkDir, dir + "src/sub/");
  EXPECT_EQ(Cwd(), dir);
  EXPECT_EQ(WorkFileBytes(), "in sub\r\n\x1a");
}

// Asks for a new document twice, with "n" and then "y". The text on the edit line is not part of
// the document and survives both.
TEST_F(FileCommandsTest, ClearText) {
  SetDocument("a\r\nb\r\nc\r\n");
  ed.CurLine = 3;
  ed.BlockBegin = 1;
  ed.BlockEnd = 2;
  ed.FileName = "PROG.ASM    ";
  Type("typed");
  Ext(49);
  Type("n");
  RunKeys();
  EXPECT_EQ(ed.LineCount, 3);
  EXPECT_EQ(ed.FileName, "PROG.ASM    ");

  Ext(49);
  Type("y");
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), "");
  // An empty WorkFile still counts as one line, so the cursor has a line to stand on.
  EXPECT_EQ(ed.LineCount, 1);
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(ed.BlockEnd, 0);
  EXPECT_EQ(ed.FileName, "NONAME##.ASM");
  EXPECT_EQ(EditText(), "typed");
  EXPECT_EQ(ReadFileBytes(dir + "block$$$.tmp"), "0\r\n");
}

}  // namespace
}  // namespace quill::testing

namespace quill::testing {
namespace {

// What the reading rules cannot keep is named, so that a Save does not
// overwrite the original unawares; what they keep raises no note.
TEST_F(FileCommandsTest, LoadSaysWhatItCouldNotKeep) {
  const std::string wide(300, 'w');
  struct Case {
    std::string bytes, note;
  };
  // 256 characters is the shortest line that is cut and 255 the longest that is kept. A lone CR
  // ends a line too, which makes three cut lines in the second case. A Ctrl-Z as the very last
  // byte loses nothing and gives no note.
  const Case cases[] = {
      {"A\r\n" + wide + "\r\nB\r\n", "1 line cut to 255 characters"},
      {wide + "\n" + wide + "\r" + std::string(256, 'x'), "3 lines cut to 255 characters"},
      {"A\r\nB\x1a" "C\r\n", "Text after a Ctrl-Z not loaded"},
      {wide + "\r\n\x1a" "tail", "1 line cut to 255 characters; text after a Ctrl-Z not loaded"},
      {"A\r\n" + std::string(255, 'x') + "\r\nB\x1a", ""},
      {std::string("NUL\0kept\nLF\r\n", 13), ""},
  };
  for (const Case& c : cases) {
    PutSrc("in.asm", c.bytes);
    keys.beeps.clear();
    keys.seen.clear();
    Command(38, "in");
    // Queued only when a note is expected; otherwise the "k" would be typed into the document's
    // edit line.
    if (!c.note.empty()) Type("k");
    RunKeys();
    EXPECT_EQ(keys.beeps.size(), c.note.empty() ? 0u : 1u) << c.note;
    if (!c.note.empty()) {
      // Shown() returns 40 characters at most, so the longest note is compared up to "text after".
      EXPECT_EQ(Shown(), c.note.substr(0, 40));
    }
    EXPECT_EQ(ed.PromptMode, 0);
  }
}

// The target is replaced in one step by a file with its permission bits; a
// new file gets the umask's. No temporary stays behind.
TEST_F(FileCommandsTest, SaveReplacesTheTargetInOneStepKeepingItsMode) {
  SetDocument("new\r\ntext\r\n");
  PutSrc("old.asm", "old");
  // 0604 could not come from the umask set below, so finding it again means that it was copied
  // from the old file.
  ASSERT_EQ(chmod((dir + "src/old.asm").c_str(), 0604), 0);
  struct stat before {};
  ASSERT_EQ(stat((dir + "src/old.asm").c_str(), &before), 0);
  int oldFd = open((dir + "src/old.asm").c_str(), O_RDONLY);  // a reader during the save
  // The umask belongs to the whole process and is restored right after the run. A new file gets
  // 0666 without the bits of 027, which is 0640.
  const mode_t mask = umask(027);
  Command(31, "old");
  Type("y");
  Command(31, "fresh");
  RunKeys();
  umask(mask);
  struct stat after {}, fresh {};
  ASSERT_EQ(stat((dir + "src/old.asm").c_str(), &after), 0);
  ASSERT_EQ(stat((dir + "src/fresh.asm").c_str(), &fresh), 0);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  // A different inode means the name now points to another file, not that the old one was
  // rewritten. The open descriptor keeps the old inode in use, so its number cannot be given out
  // again meanwhile.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(fresh.st_mode & 07777, 0640u);
  EXPECT_EQ(Src("old.asm"), "new\ntext\n");  // a new document: a Linux text file
  char buf[8] = {};
  // Exactly the 3 bytes of "old", read after the save through the descriptor opened before it.
  EXPECT_EQ(read(oldFd, buf, sizeof buf), 3);  // the old file stayed whole for its reader
  close(oldFd);
  for (const auto& e : std::filesystem::directory_iterator(dir + "src"))
    EXPECT_FALSE(e.path().filename().string().starts_with("quisave.")) << e.path();
}

}  // namespace
}  // namespace quill::testing
