/*
 * Drives undo and redo with the keys a user would press and compares the whole document before and
 * after. Start loads text and begins a journal, keys are queued and run, and Take reads the lines
 * back from WorkFile together with cursor, block, file name and the modified mark. Refused keys
 * show up as beeps of 330, which Beeps330 counts. The ResumeTest cases act out a kill:
 * AbandonUndoJournal leaves the journal on disk, Restart rebuilds the state from WorkFile, and
 * StartUndoJournal is told whether to go on with the journal it finds.
 */
#include "core/undo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "commands/blocks.h"
#include "core/document.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kCtrlZKey = 26, kCtrlR = 18;

// All that one undo has to bring back. The comparison covers each member, so a test that expects a
// different mark has to level it before comparing.
struct Snapshot {
  std::vector<std::string> lines;
  LineNo cur, count, blockBegin, blockEnd;
  std::string fileName;
  char mark;
  bool operator==(const Snapshot&) const = default;
};

// GoogleTest finds this by its name and argument type, and prints readable lines instead of raw
// bytes when two snapshots differ.
void PrintTo(const Snapshot& s, std::ostream* os) {
  *os << "cur " << s.cur << " count " << s.count << " block " << s.blockBegin << ".." << s.blockEnd
      << " name '" << s.fileName << "' mark '" << s.mark << "' lines:";
  for (const auto& l : s.lines) *os << " [" << l << "]";
}

class UndoTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ed.AdjustOn = false;  // committed lines stay as typed
    home = fs::current_path();
  }
  void TearDown() override {
    EndUndoJournal();
    fs::current_path(home);  // the file picker leaves StartDir current
    EditorTest::TearDown();
  }
  fs::path home;
  // The document as loaded and unchanged, with the journal started on it.
  void Start(const std::string& bytes) {
    SetDocument(bytes);
    StartUndoJournal(false);
  }
  // Reads the lines from WorkFile and not from the screen, but the mark from row 1, so the status
  // row must have been repainted since the last change.
  Snapshot Take() const {
    Snapshot s;
    TextReader wf;
    OpenWorkFile(wf);
    for (LineNo i = 0; i < ed.LineCount; ++i) s.lines.push_back(wf.ReadLine(kLineMax));
    // With the loop above this ties LineCount to the file: a count that is too low leaves text
    // unread and fails here.
    EXPECT_TRUE(wf.Eof()) << "WorkFile holds more than LineCount lines";
    s.cur = ed.CurLine, s.count = ed.LineCount;
    s.blockBegin = ed.BlockBegin, s.blockEnd = ed.BlockEnd;
    s.fileName = ed.FileName;
    // Column 58 of the status row, '*' for a modified document and blank otherwise.
    s.mark = Row(1)[57];
    return s;
  }
  void Keys(const std::function<void(ScriptedBackend&)>& push) {
    push(keys);
    RunKeys();
  }
  void Press(uint8_t ctrlCode) {
    keys.PushCtrl(ctrlCode);
    RunKeys();
  }
  // Counts since keys.beeps was last cleared, so the numbers expected within one test add up.
  size_t Beeps330() const {
    size_t n = 0;
    for (const auto& b : keys.beeps) n += b == ScriptedBackend::BeepRec{330, 50};
    return n;
  }
  // The question on row 1 as the key that answered it was read.
  std::string Asked() const {
    for (const ScreenCells& s : keys.seen) {
      std::string row;
      for (int c = 0; c < kCols; ++c) row.push_back(static_cast<char>(s[c].ch));
      // The search starts at index 14, behind "Are you sure? ", and so finds the second question
      // mark. For "Are you sure? Exit?" that is index 18, and 19 characters are returned. Without
      // a second one, npos + 1 wraps to 0 and the result is empty.
      if (row.starts_with("Are you sure?")) return row.substr(0, row.find('?', 14) + 1);
    }
    return "";
  }
};

// One row of the table below. prepare runs before the first snapshot and may be null; keys only
// queues the keys that make the change.
struct ChangeCase {
  const char* name;
  const char* document;
  std::function<void()> prepare;  // cursor and marks
  std::function<void(ScriptedBackend&)> keys;
  // Edits make the document differ from its file; Load and New leave it as
  // its file is, and their undo brings back a document no file holds. An
  // empty new document is unmodified.
  char markAfter = '*', markUndone = ' ';
};

const char* const kFive = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n";

TEST_F(UndoTest, EveryKindOfChangeIsUndoneAndRedone) {
  fs::create_directory(dir + "src");
  WriteFileBytes(dir + "other.asm", "alpha\nbeta\n");
  const ChangeCase cases[] = {
      {"commit insert", kFive, [] { ed.CurLine = 2; },
       [](ScriptedBackend& t) {
         t.PushText("new");
         t.PushText("\r");
       }},
      {"commit replace", kFive, [] { ed.CurLine = 3; },
       [](ScriptedBackend& t) {
         t.PushExt(120);  // Alt+1 fetches the line
         t.PushExt(79);   // End
         t.PushText("!\r");
       }},
      {"commit into the empty document", "", nullptr,
       [](ScriptedBackend& t) { t.PushText("first\r"); }},
      {"Ctrl+Y", kFive,
       [] {
         ed.CurLine = 2;
         // The block lies below the line that goes, so undo has to restore its marks as well as
         // the text.
         ed.BlockBegin = 3, ed.BlockEnd = 4;
       },
       [](ScriptedBackend& t) { t.PushCtrl(25); }},
      {"Ctrl+Y on line 1", kFive, nullptr, [](ScriptedBackend& t) { t.PushCtrl(25); }},
      {"block paste", kFive,
       [] {
         ed.BlockBegin = 1, ed.BlockEnd = 2;
         WriteBlockFile();
         ed.CurLine = 4;
       },
       [](ScriptedBackend& t) { t.PushCtrl(3); }},
      {"block move", kFive,
       [] {
         ed.CurLine = 4;
         ed.BlockBegin = 1, ed.BlockEnd = 2;
       },
       [](ScriptedBackend& t) { t.PushCtrl(24); }},
      {"block delete", kFive,
       [] {
         ed.CurLine = 4;
         ed.BlockBegin = 2, ed.BlockEnd = 3;
       },
       [](ScriptedBackend& t) { t.PushCtrl(4); }},
      {"block delete of everything", kFive,
       [] {
         // The block covers all five lines, so nothing is left of the text, and the mark expected
         // after the change is a blank.
         ed.CurLine = 2;
         ed.BlockBegin = 1, ed.BlockEnd = 5;
       },
       [](ScriptedBackend& t) { t.PushCtrl(4); }, ' '},
      {"ConverText of the document", "start: mov ax,bx\r\n\tint 21h\r\nok\r\n",
       [] { ed.AdjustOn = true; }, [](ScriptedBackend& t) { t.PushExt(22); }},
      {"ConverText of the block", "a: mov ax,bx\r\nb: mov bx,ax\r\nc: nop\r\n",
       [] {
         ed.AdjustOn = true;
         ed.BlockBegin = 2, ed.BlockEnd = 3;
       },
       [](ScriptedBackend& t) { t.PushCtrl(21); }},
      {"Load", kFive, [] { ed.CurLine = 3; },
       [](ScriptedBackend& t) {
         t.PushExt(38);
         // The name is typed without its extension and still has to find other.asm, written at the
         // top of the test.
         t.PushText("other\r");
       },
       ' ', '*'},
      {"New", kFive,
       [] {
         ed.CurLine = 3;
         ed.BlockBegin = 2, ed.BlockEnd = 4;
       },
       [](ScriptedBackend& t) {
         t.PushExt(49);
         t.PushText("y");
       },
       ' ', '*'},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The journal of the case before is ended before the state under it is reset. The paths and
    // AdjustOn are set after the reset, and before Start, which needs them to load the document.
    EndUndoJournal();
    ResetEditorState();
    ed.StartDir = ed.WorkDir = dir;
    ed.WorkFilePath = dir + "newasm.as~";
    ed.AdjustOn = false;
    Start(tc.document);
    // Runs after Start, so a case can turn AdjustOn back on, and before the snapshot, so the
    // cursor and marks it sets are what undo must bring back.
    if (tc.prepare) tc.prepare();
    RedrawText(1);
    const Snapshot before = Take();
    EXPECT_EQ(before.mark, ' ');
    Keys(tc.keys);
    const Snapshot after = Take();
    // Guards against a case whose keys did nothing, for which undo and redo would seem to work.
    ASSERT_NE(after.lines, before.lines);
    EXPECT_EQ(after.mark, tc.markAfter);

    keys.beeps.clear();
    // One press has to take back the whole change, however many keys or lines it took.
    Press(kCtrlZKey);
    Snapshot undone = Take();
    EXPECT_EQ(undone.mark, tc.markUndone);
    // The mark was checked on its own just above and may rightly differ from the one before, as
    // after undoing Load or New. It is levelled so that the comparison covers the rest.
    undone.mark = before.mark;
    EXPECT_EQ(undone, before);
    // The screen shows the result at once.
    const std::string& curText = before.lines[before.cur - 1];
    // A tab is painted as one blank, so a line holding one would not match its own text on the
    // screen.
    if (curText.find('\t') == std::string::npos) {
      EXPECT_EQ(Row(kBarRow).substr(0, curText.size()), curText);
    }

    Press(kCtrlR);
    // Here the mark is compared too: redo must bring back the modified state along with the text.
    EXPECT_EQ(Take(), after);
    EXPECT_EQ(Beeps330(), 0u);
    Press(kCtrlR);  // nothing more to redo
    EXPECT_EQ(Beeps330(), 1u);
  }
}

TEST_F(UndoTest, NothingToUndoOrRedoBeeps) {
  Start(kFive);
  Press(kCtrlZKey);
  Press(kCtrlR);
  EXPECT_EQ(Beeps330(), 2u);
  EXPECT_EQ(Take().lines.size(), 5u);
}

TEST_F(UndoTest, UndoAcrossASaveMakesTheDocumentModifiedAgain) {
  Start(kFive);
  Type("added\r");
  RunKeys();
  EXPECT_TRUE(ed.Modified);
  Ext(31);  // Alt+S
  Type("saved\r");
  RunKeys();
  ASSERT_TRUE(fs::exists(dir + "saved.asm"));
  EXPECT_FALSE(ed.Modified);
  EXPECT_EQ(Row(1)[57], ' ');
  // The flag depends on where the saved state lies in the history, not on whether a change was
  // just made: one step back from it is modified, one step forward again is not.
  Press(kCtrlZKey);
  EXPECT_TRUE(ed.Modified);
  EXPECT_EQ(Row(1)[57], '*');
  EXPECT_EQ(ed.FileName, "saved.asm   ");  // the document still belongs to the file saved
  Press(kCtrlR);                           // back where it was saved
  EXPECT_FALSE(ed.Modified);
  EXPECT_EQ(Row(1)[57], ' ');
}

// The form a source was loaded in belongs to its text: undoing the Load of a
// CR LF file must not save the LF file it replaced with CR LF line ends.
TEST_F(UndoTest, UndoingALoadBringsBackTheOldSourcesForm) {
  Start("");
  WriteFileBytes(dir + "lf.asm", "one\ntwo\n");
  WriteFileBytes(dir + "crlf.asm", "three\r\nfour");
  Ext(38);  // Alt+L
  Type("lf\r");
  Ext(38);
  Type("crlf\r");
  RunKeys();
  // Makes sure the second Load took effect, since otherwise the file saved below would have LF
  // line ends without any undo.
  ASSERT_EQ(ed.SourceLineEnd, "\r\n");
  Press(kCtrlZKey);
  EXPECT_EQ(ed.FileName, "lf.asm      ");
  Ext(31);  // Alt+S, the file shown, y to overwrite
  Type("\ry");
  RunKeys();
  EXPECT_EQ(ReadFileBytes(dir + "lf.asm"), "one\ntwo\n");
}

TEST_F(UndoTest, ANewDocumentIsModifiedOnlyWhileItHoldsText) {
  Start("");
  Type("x\r");
  RunKeys();
  EXPECT_EQ(Row(1)[57], '*');
  Ctrl(25);  // the line goes again
  RunKeys();
  // An empty document still counts one line.
  EXPECT_EQ(ed.LineCount, 1);
  EXPECT_EQ(Row(1)[57], ' ');
}

TEST_F(UndoTest, ANewChangeAfterUndoDropsTheRedoPart) {
  Start("base\r\n");
  Type("a\r");
  Type("b\r");
  RunKeys();
  // Takes back "b", which is then waiting for redo until "c" is committed.
  Press(kCtrlZKey);
  Type("c\r");
  RunKeys();
  EXPECT_EQ(Take().lines, (std::vector<std::string>{"base", "a", "c"}));
  Press(kCtrlR);
  EXPECT_EQ(Beeps330(), 1u);
  EXPECT_EQ(Take().lines, (std::vector<std::string>{"base", "a", "c"}));
  // Two presses take back "c" and "a"; "b" is no longer part of the history. The third finds
  // nothing and adds the second beep.
  Press(kCtrlZKey);
  Press(kCtrlZKey);
  EXPECT_EQ(Take().lines, (std::vector<std::string>{"base"}));
  EXPECT_FALSE(ed.Modified);
  Press(kCtrlZKey);
  EXPECT_EQ(Beeps330(), 2u);
}

TEST_F(UndoTest, TheJournalStaysBoundedOverManyChanges) {
  Start("");
  constexpr int kChanges = 5000;
  uintmax_t largest = 0;
  for (int i = 1; i <= kChanges; ++i) {
    ed.CommitText = std::to_string(i);
    RewriteDocument(2);
    // The change is made without the key loop, so the end of the command has to be signalled by
    // hand for each line to become an undo step of its own.
    EndOfCommand();
    // Measured after each change, because the file can shrink when old records go and its final
    // size would hide a peak. The limit below is 2001 * 128 = 256,128 bytes.
    largest = std::max(largest, fs::file_size(UndoJournalPath()));
  }
  // A record of this size is about a hundred bytes; the oldest go once
  // 2,000 are kept.
  EXPECT_LT(largest, 2001u * 128u);
  int undone = 0;
  while (CanUndo()) {
    Undo();
    ++undone;
  }
  EXPECT_GE(undone, 1000);
  EXPECT_LE(undone, 2000);
  // The document began with one line and gained one for each change. If 2,000 were undone, 3,001
  // lines remain and the last one reads "3000".
  EXPECT_EQ(ed.LineCount, 1 + kChanges - undone);
  EXPECT_EQ(Take().lines.back(), std::to_string(kChanges - undone));
}

class ResumeTest : public UndoTest {
 protected:
  // As start-up finds things after a kill: the state gone, WorkFile and the
  // journal left on disk.
  void Restart() {
    // The reset comes first, then the paths, because OpenWorkFile needs them. The lines are then
    // counted from the file, as nothing else still knows their number.
    ResetEditorState();
    ed.StartDir = ed.WorkDir = dir;
    ed.WorkFilePath = dir + "newasm.as~";
    ed.AdjustOn = false;
    TextReader wf;
    OpenWorkFile(wf);
    CountLines(wf);
    wf.Close();
    RedrawText(1);
  }
};

TEST_F(ResumeTest, AResumedJournalUndoesTheRecoveredDocument) {
  Start(kFive);
  ed.CurLine = 2;
  Ctrl(25);  // two goes
  Type("new\r");
  RunKeys();
  const std::vector<std::string> edited = Take().lines;
  // Unlike EndUndoJournal, which removes the file, this leaves the journal on disk for the restart
  // to find.
  AbandonUndoJournal();
  Restart();
  StartUndoJournal(true);
  EXPECT_EQ(Row(1)[57], '*');  // a recovered document differs from any file
  Press(kCtrlZKey);
  Press(kCtrlZKey);
  EXPECT_EQ(Take().lines, (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  EXPECT_EQ(ed.CurLine, 2);
  Press(kCtrlR);
  Press(kCtrlR);
  EXPECT_EQ(Take().lines, edited);
  EXPECT_EQ(Beeps330(), 0u);
}

TEST_F(ResumeTest, AJournalThatDoesNotFitWorkFileIsNotUsed) {
  struct Case {
    const char* name;
    std::function<void()> afterKill;
    bool keep;
  };
  // The first two cases ask to keep the journal, but it no longer matches WorkFile or cannot be
  // read. In the third both files are intact and only the false passed to StartUndoJournal rules
  // it out.
  const Case cases[] = {
      {"WorkFile changed after the kill", [this] { WriteFileBytes(ed.WorkFilePath, "x\r\n"); },
       true},
      {"journal damaged", [] { WriteFileBytes(UndoJournalPath(), "garbage"); }, true},
      {"a fresh start", nullptr, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Start(kFive);
    Type("new\r");
    RunKeys();
    AbandonUndoJournal();
    if (tc.afterKill) tc.afterKill();
    Restart();
    // Read after the restart, since the first case has replaced WorkFile; the refused undo must
    // leave exactly these lines.
    const std::vector<std::string> lines = Take().lines;
    keys.beeps.clear();
    StartUndoJournal(tc.keep);
    Press(kCtrlZKey);
    EXPECT_EQ(Beeps330(), 1u);
    EXPECT_EQ(Take().lines, lines);
    EndUndoJournal();
  }
}

TEST_F(UndoTest, ADamagedRecordIsNotAppliedAndANewJournalTakesOver) {
  Start(kFive);
  Type("x\r");
  RunKeys();
  const std::vector<std::string> edited = Take().lines;
  {
    // The record's trailer, the journal's last bytes, no longer fits it.
    std::string bytes = ReadFileBytes(UndoJournalPath());
    // Same length, only the last eight bytes are changed, so the file's size gives no hint of the
    // damage.
    bytes.replace(bytes.size() - 8, 8, std::string(8, '\0'));
    WriteFileBytes(UndoJournalPath(), bytes);
  }
  Press(kCtrlZKey);
  EXPECT_EQ(Beeps330(), 1u);
  EXPECT_EQ(Take().lines, edited);
  Type("y\r");
  RunKeys();
  // "y" was recorded after the failed undo and can be taken back, which leads to the text that
  // still holds "x".
  Press(kCtrlZKey);
  EXPECT_EQ(Take().lines, edited);
  Press(kCtrlZKey);  // the damaged change is gone for good
  EXPECT_EQ(Beeps330(), 2u);
}

TEST_F(UndoTest, TheJournalIsCreatedFreshAndNeverThroughALink) {
  const std::string outside = dir + "outside";
  WriteFileBytes(outside, "precious");
  // A link already waits under the journal's name. Starting the journal has to replace the link
  // and not write to the file it points to.
  fs::create_symlink(outside, UndoJournalPath());
  Start(kFive);
  Type("x\r");
  RunKeys();
  EXPECT_EQ(ReadFileBytes(outside), "precious");
  EXPECT_FALSE(fs::is_symlink(UndoJournalPath()));
  Press(kCtrlZKey);
  EXPECT_EQ(Take().lines.size(), 5u);
  EndUndoJournal();
  // Ending the journal removes its file.
  EXPECT_FALSE(fs::exists(UndoJournalPath()));
}

// The questions for Exit, New and Load, with and without unsaved changes,
// answered no: nothing happens.
TEST_F(UndoTest, QuestionsNameUnsavedChanges) {
  WriteFileBytes(dir + "other.asm", "alpha\n");
  struct Case {
    const char* name;
    bool edited;
    std::function<void(ScriptedBackend&)> keys;
    const char* question;  // "" for none
  };
  // In each of these the last "n" answers the question. It must be asked, or the n would be typed
  // into the edit line; that is why Load without changes is tried separately below.
  auto exitKey = [](ScriptedBackend& t) {
    t.PushExt(45);
    t.PushText("n");
  };
  auto newKey = [](ScriptedBackend& t) {
    t.PushExt(49);
    t.PushText("n");
  };
  auto loadKey = [](ScriptedBackend& t) {
    t.PushExt(38);
    t.PushText("other\rn");
  };
  auto menuNew = [](ScriptedBackend& t) {
    t.PushExt(68);  // F10, File, New
    t.PushText("\r\r");
    t.PushText("n");
  };
  auto pickerLoad = [](ScriptedBackend& t) {
    t.PushExt(68);  // F10, File, Load: the picker's first file
    t.PushText("\r");
    // Down moves from New, the menu's first entry, to Load. Of the two Enters that follow, one
    // chooses Load and the other the file.
    t.PushExt(80);
    t.PushText("\r\r");
    t.PushText("n");
  };
  const Case cases[] = {
      {"exit", false, exitKey, "Are you sure? Exit?"},
      {"exit", true, exitKey, "Are you sure? Discard changes and exit?"},
      {"new", false, newKey, "Are you sure? Clear text?"},
      {"new", true, newKey, "Are you sure? Discard changes and clear text?"},
      {"menu new", true, menuNew, "Are you sure? Discard changes and clear text?"},
      {"load", true, loadKey, "Are you sure? Discard changes and load?"},
      {"picker load", true, pickerLoad, "Are you sure? Discard changes and load?"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.name) + (tc.edited ? " edited" : ""));
    EndUndoJournal();
    ed.FileName = "NONAME##.ASM";
    Start("keep\r\n");
    if (tc.edited) {
      Type("edit\r");
      RunKeys();
    }
    const Snapshot before = Take();
    // Asked returns the first question it finds, so screens from earlier cases have to go.
    keys.seen.clear();
    Keys(tc.keys);
    EXPECT_EQ(Asked(), tc.question);
    EXPECT_EQ(Take().lines, before.lines);
    EXPECT_EQ(ed.FileName, before.fileName);
    EXPECT_EQ(ed.Modified, tc.edited);
  }
  // Unchanged, Load asks nothing.
  EndUndoJournal();
  Start("keep\r\n");
  keys.seen.clear();
  Ext(38);
  Type("other\r");
  RunKeys();
  EXPECT_EQ(Asked(), "");
  EXPECT_EQ(Take().lines, (std::vector<std::string>{"alpha"}));
}

TEST_F(UndoTest, ATooSmallWindowRefusesKeysButAltX) {
  Start(kFive);
  keys.tooSmall = true;
  Type("abc\r");
  Ctrl(25);
  Ext(49);
  keys.PushCtrl(kCtrlZKey);
  RunKeys();
  // Seven keys, seven beeps: a, b, c, Enter, Ctrl+Y, Alt+N and Ctrl+Z.
  EXPECT_EQ(Beeps330(), 7u);
  EXPECT_EQ(EditText(), "");
  EXPECT_EQ(Take().lines.size(), 5u);
  keys.seen.clear();
  Ext(45);
  Type("n");  // the question is asked; no leaves it running
  RunKeys();
  // The wording for an unchanged document, so none of the refused keys got through as an edit.
  EXPECT_EQ(Asked(), "Are you sure? Exit?");
}

}  // namespace
}  // namespace quill::testing
