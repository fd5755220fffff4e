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
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

struct Key {
  enum Kind { kText, kEnter, kUp, kDown, kFetch, kDelete, kBlockBegin, kBlockEnd } kind;
  std::string text;
};

struct Outcome {
  std::string work, block;
  LineNo lines, cur, begin, end;
  bool modified;
  ScreenCells cells;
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
    StartUndoJournal(false);
    Con().Reset();
    RedrawText(1);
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
  static const char* const kTexts[] = {"mov ax,bx", "lbl: jmp lbl ; loop", "", "  db 'a;b'", "x",
                                       "inc  cx"};
  for (int round = 0; round < 60; ++round) {
    std::string doc;
    for (int i = 0, n = 1 + pick(30); i < n; ++i) doc += "line " + std::to_string(i) + "\r\n";
    if (pick(4) == 0) doc += "open end";
    std::vector<Key> script;
    for (int i = 0, n = 5 + pick(60); i < n; ++i) {
      const int r = pick(20);
      if (r < 8) {
        script.push_back({Key::kText, kTexts[pick(6)]});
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
      } else {
        script.push_back({pick(2) ? Key::kBlockBegin : Key::kBlockEnd, ""});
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

}  // namespace
}  // namespace quill::testing
