// A paste into the real binary: its Enters arrive together and are written
// in one go, yet the document and undo come out as for lines typed one by
// one.
#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

TEST(PasteE2eTest, PastedLinesLandWholeAndUndoOneByOne) {
  const std::string ws = MakeSampleWorkspace();
  {
    TmuxSession t(ws, ShellQuote(QUILL_BINARY));
    ASSERT_TRUE(t.WaitForText("NONAME##.ASM"));
    std::string paste, expect = "\r\n";
    for (int i = 1; i <= 400; ++i) {
      paste += "p" + std::to_string(i) + "\r";
      expect += "p" + std::to_string(i) + "\r\n";
    }
    t.Text(paste);
    ASSERT_TRUE(t.WaitForText("401:1"));
    // Waiting for a key: the working copy has every line.
    EXPECT_EQ(ReadFileBytes(ws + "newasm.as~"), expect);
    t.Keys({"C-z", "C-z"});
    ASSERT_TRUE(t.WaitForText("399:1"));
    expect.resize(expect.size() - std::string("p399\r\np400\r\n").size());
    EXPECT_EQ(ReadFileBytes(ws + "newasm.as~"), expect);
  }
  RemoveTree(ws);
}

}  // namespace
}  // namespace quill::testing
