// Keys that arrive together, as a paste brings them, gather their commits
// into one pass; everything they leave must be what the same keys typed one
// at a time leave, undo included.
#include "core/commit_burst.h"

#include <random>
#include <tuple>

#include "app/main_loop.h"
#include "commands/file_commands.h"
#include "core/document.h"
#include "core/screen.h"
#include "core/undo.h"
#include "platform/files.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

struct Key {
  enum Kind {
    kText,
    kEnter,
    kUp,
    kDown,
    kFetch,
    kDelete,
    kBlockBegin,
    kBlockEnd,
    kTab,
    kBackspace,
    kLeft,
    kHome,
    kEnd,
    kToggle,
    kCtrlEnter,
  } kind;
  std::string text;
};

struct Outcome {
  std::string work, block;
  LineNo lines, cur, begin, end;
  bool modified;
  ScreenCells cells;
  std::vector<ScriptedBackend::BeepRec> beeps;
  std::string edit;  // the edit line's cells, the cursor column and the flags after it

  std::vector<std::string> undone;  // WorkFile after each undo in turn
  bool operator==(const Outcome&) const = default;
};

class CommitBurstTest : public EditorTest {
 protected:
  void Push(const Key& k) {
    switch (k.kind) {
      case Key::kText:
        keys.PushText(k.text);
        break;
      case Key::kEnter:
        keys.PushText("\r");
        break;
      case Key::kUp:
        keys.PushExt(72);
        break;
      case Key::kDown:
        keys.PushExt(80);
        break;
      case Key::kFetch:
        keys.PushExt(120);  // the line into the edit line, to be replaced by Enter
        break;
      case Key::kDelete:
        keys.PushCtrl(25);
        break;
      case Key::kBlockBegin:
        keys.PushCtrl(2);
        break;
      case Key::kBlockEnd:
        keys.PushCtrl(11);
        break;
      case Key::kTab:
        keys.PushText("\t");
        break;
      case Key::kBackspace:
        keys.PushText("\b");
        break;
      case Key::kLeft:
        keys.PushExt(75);
        break;
      case Key::kHome:
        keys.PushExt(71);
        break;
      case Key::kEnd:
        keys.PushExt(79);
        break;
      case Key::kToggle:
        keys.PushExt(17);  // Alt+W: the next Enter replaces the current line
        break;
      case Key::kCtrlEnter:
        keys.PushCtrl(13);
        break;
    }
  }

  Outcome Run(const std::string& doc, bool adjust, const std::vector<Key>& script, bool together) {
    SetDocument(doc);
    if (doc.size() % 3 == 0) {
      // As a Load leaves it: the last line open, a Ctrl-Z after it.
      WriteFileBytes(dir + "src.asm", doc);
      TextReader in;
      EXPECT_TRUE(in.Open(dir + "src.asm"));
      ed.Modified = false;
      ImportSource(in);
    }
    WriteFileBytes(dir + "block$$$.tmp", "0\r\n");
    ed.AdjustOn = adjust;
    ed.CurLine =
        doc.size() % 4 == 0 ? ed.LineCount : 1 + static_cast<LineNo>(doc.size() % 7) % ed.LineCount;
    // Both runs start from the same edit line: the last one may have left text in it.
    ed.EditBuf.Clear();
    ed.CursorCol = 1;
    ed.RoomFlag = true;
    ed.ReplaceMode = false;
    StartUndoJournal(false);
    Con().Reset();
    RedrawText(1);
    keys.beeps.clear();
    int commits = 0;
    for (const Key& k : script) {
      commits += k.kind == Key::kEnter || k.kind == Key::kDelete;
      Push(k);
      if (!together) RunKeys();  // each key finds no other waiting
    }
    RunKeys();
    EXPECT_FALSE(BurstPending());
    Outcome o{WorkFileBytes(),
              ReadFileBytes(dir + "block$$$.tmp"),
              ed.LineCount,
              ed.CurLine,
              ed.BlockBegin,
              ed.BlockEnd,
              ed.Modified,
              Con().cells(),
              keys.beeps,
              ed.EditBuf.All() + char(ed.CursorCol) + char(ed.RoomFlag) + char(ed.ReplaceMode),
              {}};
    for (int i = 0; i <= commits; ++i) {
      keys.PushCtrl(26);
      RunKeys();
      o.undone.push_back(WorkFileBytes());
    }
    EndUndoJournal();
    return o;
  }
};

TEST_F(CommitBurstTest, GatheredCommitsMatchOneByOne) {
  std::mt19937 rng(7031);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Plain code, comments and strings (the column-aware typing rules), a
  // line that runs into column 80 and on past it.
  static const char* const kTexts[] = {
      "mov ax,bx",
      "lbl: jmp lbl ; loop",
      "",
      "  db 'a;b'",
      "x",
      "inc  cx",
      "s \"q;\" `e\\`;c",
      "        mov     ax, 1234567890 ; a comment that runs on past the last column of the line"};
  for (int round = 0; round < 80; ++round) {
    std::string doc;
    for (int i = 0, n = 1 + pick(30); i < n; ++i) doc += "line " + std::to_string(i) + "\r\n";
    if (pick(4) == 0) doc += "open end";
    std::vector<Key> script;
    for (int i = 0, n = 5 + pick(60); i < n; ++i) {
      const int r = pick(32);
      if (r < 8) {
        script.push_back({Key::kText, kTexts[pick(8)]});
        script.push_back({Key::kEnter, ""});
      } else if (r < 11) {
        script.push_back({Key::kEnter, ""});
      } else if (r < 13) {
        script.push_back({Key::kUp, ""});
      } else if (r < 15) {
        script.push_back({Key::kDown, ""});
      } else if (r < 16) {
        script.push_back({Key::kFetch, ""});
        script.push_back({Key::kText, "!"});
        script.push_back({Key::kEnter, ""});
      } else if (r < 18) {
        script.push_back({Key::kDelete, ""});
      } else if (r < 20) {
        script.push_back({pick(2) ? Key::kBlockBegin : Key::kBlockEnd, ""});
      } else if (r < 25) {
        // Editing keys in the middle of a line that is being typed.
        script.push_back({Key::kText, kTexts[pick(8)]});
        static const Key::Kind kEdits[] = {Key::kTab,  Key::kBackspace, Key::kLeft,
                                           Key::kHome, Key::kEnd,       Key::kTab};
        script.push_back({kEdits[pick(6)], ""});
        script.push_back({Key::kText, kTexts[pick(8)]});
      } else if (r < 26) {
        script.push_back({Key::kToggle, ""});
      } else if (r < 27) {
        script.push_back({Key::kCtrlEnter, ""});
      } else {
        script.push_back({Key::kText, kTexts[pick(8)]});
      }
    }
    const bool adjust = pick(2) == 0;
    const Outcome one = Run(doc, adjust, script, false);
    const Outcome burst = Run(doc, adjust, script, true);
    ASSERT_EQ(one.work, burst.work) << "round " << round;
    ASSERT_EQ(one.block, burst.block) << "round " << round;
    ASSERT_EQ(std::tie(one.lines, one.cur, one.begin, one.end, one.modified),
              std::tie(burst.lines, burst.cur, burst.begin, burst.end, burst.modified))
        << "round " << round;
    ASSERT_EQ(DiffScreens(one.cells, burst.cells), "") << "round " << round;
    ASSERT_EQ(one.beeps, burst.beeps) << "round " << round;
    ASSERT_EQ(one.edit, burst.edit) << "round " << round;
    ASSERT_EQ(one.undone, burst.undone) << "round " << round;
  }
}

// A long paste goes in as more than one pass: at most 1,000 lines each.
TEST_F(CommitBurstTest, LongPasteIsWrittenInPassesOfAtMostAThousandLines) {
  SetNumberedDocument(10);
  ed.CurLine = 5;
  std::string expect;
  for (int i = 1; i <= 10; ++i) {
    expect += "line " + std::to_string(i) + "\r\n";
    if (i == 5)
      for (int j = 0; j < 2500; ++j) expect += "p" + std::to_string(j) + "\r\n";
  }
  for (int j = 0; j < 2500; ++j) Type("p" + std::to_string(j) + "\r");
  const int64_t before = WriteGeneration();
  RunKeys();
  EXPECT_EQ(WorkFileBytes(), expect);
  EXPECT_EQ(ed.LineCount, 2510);
  EXPECT_EQ(ed.CurLine, 2505);
  // Each pass creates one scratch file; one by one would be 2,500.
  EXPECT_LE(WriteGeneration() - before, 10u);
}

// A terminal answers KeyWaiting from the input it has read so far; the rest
// of a paste may still stand in the kernel's buffer, and only reading finds it.
class UnreadKeys : public ScriptedBackend {
 public:
  bool KeyWaiting() override { return false; }
};

TEST_F(CommitBurstTest, APasteNotYetReadIsStillWrittenInOnePass) {
  UnreadKeys late;
  Con().SetBackend(&late);
  SetNumberedDocument(3);
  std::string expect = "line 1\r\n";
  for (int i = 0; i < 50; ++i) {
    late.PushText("p" + std::to_string(i) + "\r");
    expect += "p" + std::to_string(i) + "\r\n";
  }
  expect += "line 2\r\nline 3\r\n";
  const uint64_t before = WriteGeneration();
  RunKeys();
  Con().SetBackend(&keys);
  EXPECT_EQ(WorkFileBytes(), expect);
  EXPECT_EQ(ed.CurLine, 51);
  EXPECT_EQ(WriteGeneration() - before, 1u);
}

}  // namespace
}  // namespace quill::testing
