// Every command that writes, on a real small tmpfs that is full, out of
// inodes or read-only: the error is shown, the document and the user's files
// stay as they were, and the editor goes on working once there is room.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "commands/blocks.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/screen.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

// Failure messages print the value as a number, so "under fault 1" in a test log means kNoInodes.
enum class Fault { kNoSpace, kNoInodes, kReadOnly };

// Puts the editor's start directory, work directory and work file on a tmpfs of its own, so that a
// fault made there hits the editor's files and nothing else on the machine. Break() makes one
// fault and Mend() takes back what the last Break() did, so the two must be called in pairs.
class DiskFaultTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    fs = dir + "fs/";
    ASSERT_EQ(mkdir(fs.c_str(), 0755), 0);
    // The small limits keep Break() quick: at most 2 MB to fill, or fewer than 400 empty files to
    // create.
    if (mount("tmpfs", fs.c_str(), "tmpfs", 0, "size=2m,nr_inodes=400") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Set only once the mount has succeeded. TearDown also runs after a skip, and must not unmount
    // what was never mounted.
    mounted = true;
    ASSERT_EQ(mkdir((fs + "src").c_str(), 0755), 0);
    ed.StartDir = fs;
    ed.WorkDir = fs + "src/";
    ed.WorkFilePath = fs + "newasm.as~";
    WriteFileBytes(fs + "src/prog.asm", "old\r\nsource\r\n");
    std::string doc;
    // 300 lines come to 2892 bytes, so the document itself fits in a single 4096-byte page of the
    // tmpfs.
    for (int i = 1; i <= 300; ++i) doc += "line " + std::to_string(i) + "\r\n";
    SetDocument(doc);
    ed.AdjustOn = false;
    ed.CurLine = 10;
    ed.BlockBegin = 3;
    ed.BlockEnd = 5;
    WriteBlockFile();
    RedrawText(1);
  }
  void TearDown() override {
    if (mounted) {
      ReleaseWorkFile();
      // A lazy unmount takes the directory out of the tree at once, even if some descriptor on it
      // is still open. It comes before the base TearDown, so that one no longer meets a mount
      // point.
      umount2(fs.c_str(), MNT_DETACH);
    }
    EditorTest::TearDown();
  }

  void Break(Fault f) {
    fault = f;
    if (f == Fault::kReadOnly) {
      // The kernel refuses a read-only remount with EBUSY while a file on the mount is open for
      // writing, so this also needs the editor to hold no such descriptor between commands.
      ASSERT_EQ(mount("tmpfs", fs.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else if (f == Fault::kNoInodes) {
      // Empty files use up inodes but no data pages. The loop ends at the first create that fails,
      // and each name is kept so that Mend() can delete it.
      for (int i = 0;; ++i) {
        int fd = open((fs + "i" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) break;
        close(fd);
        fillers.push_back(fs + "i" + std::to_string(i));
      }
    } else {
      int fd = open((fs + "filler").c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      fillers.push_back(fs + "filler");
      const std::string chunk(4096, 'f');
      // A short write still returns more than 0, so the loop goes on until a write stores nothing
      // at all.
      while (write(fd, chunk.data(), chunk.size()) > 0) {
      }
      // The last page may have room for a few bytes more.
      while (write(fd, "f", 1) > 0) {
      }
      close(fd);
    }
  }
  // Ends the fault made last. The remount has to come before any unlink, which a read-only mount
  // would refuse; clearing the list keeps the next Mend() from working through old names.
  void Mend() {
    if (fault == Fault::kReadOnly) {
      ASSERT_EQ(mount("tmpfs", fs.c_str(), "tmpfs", MS_REMOUNT, nullptr), 0);
    }
    for (const auto& f : fillers) unlink(f.c_str());
    fillers.clear();
  }
  // Names in src/ besides the user's own file: a temporary left behind.
  std::vector<std::string> Strays() const {
    std::vector<std::string> names;
    // Both directories are searched, because a temporary may be made beside the work file as well
    // as beside the saved file. The block file and the work file also live in fs and are not
    // counted.
    for (const std::string& d : {fs, fs + "src/"}) {
      DIR* dp = opendir(d.c_str());
      while (dirent* e = readdir(dp)) {
        std::string n = e->d_name;
        if (n == "quilt$$$.tmp" || n.starts_with("quisave.")) names.push_back(d + n);
      }
      closedir(dp);
    }
    return names;
  }
  // Looks through every recorded screen, not just the last, since the message is gone again once a
  // key has dismissed it. The text is exactly 18 characters, read from the first cells of the top
  // row.
  bool ErrorWasShown() const {
    for (const auto& screen : keys.seen) {
      std::string row;
      for (int c = 0; c < 18; ++c) row += static_cast<char>(screen[c].ch);
      if (row == "Disk writing error") return true;
    }
    return false;
  }

  std::string fs;
  bool mounted = false;
  Fault fault = Fault::kNoSpace;
  std::vector<std::string> fillers;
};

// The name is more than a label: the test compares it with "new" and "commit" to treat those two
// differently, so renaming an entry changes what is run.
struct Command {
  const char* name;
  std::function<void(ScriptedBackend&)> keys;
};

TEST_F(DiskFaultTest, EveryWritePathKeepsTheDocumentAndGoesOn) {
  const Command commands[] = {
      {"commit", [](ScriptedBackend& k) { k.PushText("new line\r"); }},
      {"replace", [](ScriptedBackend& k) { k.PushExt(120), k.PushText("X\r"); }},
      {"Ctrl+Y", [](ScriptedBackend& k) { k.PushCtrl(25); }},
      {"save over a file", [](ScriptedBackend& k) { k.PushExt(31), k.PushText("prog\ry"); }},
      {"save to a new name", [](ScriptedBackend& k) { k.PushExt(31), k.PushText("fresh\r"); }},
      {"block begin", [](ScriptedBackend& k) { k.PushCtrl(2); }},
      {"block end", [](ScriptedBackend& k) { k.PushCtrl(11); }},
      {"paste", [](ScriptedBackend& k) { k.PushCtrl(3); }},
      {"move block", [](ScriptedBackend& k) { k.PushCtrl(24); }},
      {"delete block", [](ScriptedBackend& k) { k.PushCtrl(4); }},
      {"ConverText", [](ScriptedBackend& k) { k.PushExt(22); }},
      {"convert block", [](ScriptedBackend& k) { k.PushCtrl(21); }},
      {"load", [](ScriptedBackend& k) { k.PushExt(38), k.PushText("prog\r"); }},
      {"new", [](ScriptedBackend& k) { k.PushExt(49), k.PushText("y"); }},
  };
  // Taken once, before the first fault. The editor is not set up again between cases, so damage
  // done by one command also shows in those after it.
  const std::string doc = WorkFileBytes(), block = ReadFileBytes(fs + "block$$$.tmp");
  const std::string prog = ReadFileBytes(fs + "src/prog.asm");
  for (Fault f : {Fault::kNoSpace, Fault::kNoInodes, Fault::kReadOnly}) {
    for (const Command& c : commands) {
      // An empty WorkFile takes no room: New works on a full disk.
      if (f == Fault::kNoSpace && std::string(c.name) == "new") continue;
      const std::string what = std::string(c.name) + " under fault " + std::to_string(int(f));
      // ErrorWasShown() and the beep count must see this case alone.
      keys.seen.clear();
      keys.beeps.clear();
      Break(f);
      c.keys(keys);
      // An Enter with keys behind it joins a burst, which is written (and
      // fails) once they are used up; alone it is written at once.
      if (std::string(c.name) == "commit") RunKeys();
      // For "commit" this is queued only after the first RunKeys(); queued earlier, it would be
      // one of the keys behind the Enter and join the burst.
      Type("k");  // dismisses the error
      RunKeys();
      Mend();
      EXPECT_TRUE(ErrorWasShown()) << what;
      EXPECT_EQ(
          std::count(keys.beeps.begin(), keys.beeps.end(), ScriptedBackend::BeepRec{880, 200}), 1)
          << what << ": one error, once";
      EXPECT_EQ(WorkFileBytes(), doc) << what;
      EXPECT_EQ(ed.LineCount, 300) << what;
      EXPECT_EQ(ed.CurLine, 10) << what;
      EXPECT_EQ(ed.BlockBegin, 3) << what;
      EXPECT_EQ(ed.BlockEnd, 5) << what;
      EXPECT_EQ(ReadFileBytes(fs + "block$$$.tmp"), block) << what;
      EXPECT_EQ(ReadFileBytes(fs + "src/prog.asm"), prog) << what;
      EXPECT_EQ(access((fs + "src/fresh.asm").c_str(), F_OK), -1) << what;
      EXPECT_EQ(Strays(), std::vector<std::string>{}) << what;
      // Text left on the edit line, or replace mode left on, would change what the next command's
      // keys do.
      ClearEditLine();
      ed.ReplaceMode = false;
    }
  }
  // With room again the same commands work.
  Type("after\r");
  // The "y" answers the overwrite question, as prog.asm is already there.
  Ext(31), Type("prog\ry");
  RunKeys();
  EXPECT_EQ(ed.LineCount, 301);
  EXPECT_EQ(ReadFileBytes(fs + "src/prog.asm").substr(0, 7), "line 1\n");  // never loaded: LF
  EXPECT_NE(WorkFileBytes().find("line 10\r\nafter\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quill::testing
