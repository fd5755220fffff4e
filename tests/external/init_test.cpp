/*
 * Checks the making of a new workspace from both ends: InitWorkspace writes the files into a
 * temporary directory, and the real StartUp or ConfigValue reads them back. Failure is tested as
 * all or nothing, so a name already taken or a full disk must leave no new file behind.
 * ChooseTools is tried apart from this, against directories filled with stub tools. The tests
 * change state of the whole process, namely the current directory, the output and exit hooks and a
 * mount, which TearDown has to undo.
 */
#include "external/init.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "asm/instr_db.h"
#include "core/name_list.h"
#include "external/config.h"
#include "external/startup.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

void MakeTool(const std::string& path, mode_t mode = 0755) {
  WriteFileBytes(path, "#!/bin/sh\n");
  // Set explicitly, since the mode a new file gets depends on the umask; the executable bits
  // decide whether ChooseTools accepts the stub.
  chmod(path.c_str(), mode);
}

class InitTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    oldCwd = fs::current_path();
    ws = MakeTempDir();
  }
  void TearDown() override {
    // The order matters: the hooks must not outlive the test whose locals they capture, and the
    // process has to leave ws before it is unmounted and removed.
    ReleaseStartLock();
    SetProgramExit(nullptr);
    SetPlainOutput(nullptr);
    fs::current_path(oldCwd);
    umount2(ws.c_str(), MNT_DETACH);  // after the full-disk case; harmless otherwise
    RemoveTree(ws);
    EditorTest::TearDown();
  }
  int Init(const ToolChoice& tools = {true, "quill-asm", "quill-link", "quill-debug"}) {
    // Cleared first, so that a test sees the messages of the latest call alone.
    out.clear();
    err.clear();
    return InitWorkspace(ws, tools, out, err);
  }
  std::string ws, out, err;
  fs::path oldCwd;
};

// What --init writes is read back by the real start-up: the editor starts
// there with the values chosen.
TEST_F(InitTest, WrittenWorkspaceStartsTheEditor) {
  ASSERT_EQ(Init(), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("Wrote quill.cfg, x86.ins and quidoc.hlp in " + ws), std::string::npos);
  EXPECT_EQ(ReadFileBytes(ws + "x86.ins"), ReadFileBytes(QUILL_SOURCE_DIR "/data/x86.ins"));
  EXPECT_EQ(ReadFileBytes(ws + "quidoc.hlp"), ReadFileBytes(QUILL_SOURCE_DIR "/data/quidoc.hlp"));

  // StartUp takes no directory: it works in the current one, so the test must move there first.
  ASSERT_EQ(chdir(ws.c_str()), 0);
  std::string lines;
  SetPlainOutput([&](std::string_view s) { lines += s; });
  SetProgramExit(ThrowEnded);
  try {
    StartUp();
  } catch (const ProgramEnded& e) {
    FAIL() << "start-up stopped with " << e.code << ":\n" << lines;
  }
  // The question about a missing [WORKDIR] begins with these words; their absence shows that the
  // written value named a real directory.
  EXPECT_EQ(lines.find("There is not"), std::string::npos) << lines;
  EXPECT_EQ(ed.WorkDir, ws);
  EXPECT_TRUE(ed.TasmType);
  EXPECT_TRUE(IsInstruction("          mov", 13));
  EXPECT_EQ(ConfigValue("[ASM]"), "quill-asm");
  EXPECT_EQ(ConfigValue("[LINK]"), "quill-link");
  EXPECT_EQ(ConfigValue("[DEBUG]"), "quill-debug");
}

TEST_F(InitTest, ConfigValuesWithoutTheWrappers) {
  const std::string text = InitConfigText("/", {false, "nasm", "ld", "gdb"});
  WriteFileBytes(ws + "quill.cfg", text);
  // No start-up runs here, so the directory ConfigValue reads quill.cfg from is set by hand.
  ed.StartDir = ws;
  const std::pair<const char*, const char*> want[] = {
      {"[TYPE]", "Norm"}, {"[WORKDIR]", "/"}, {"[INSDTB]", "x86.ins"},
      {"[ASM]", "nasm"},  {"[LINK]", "ld"},   {"[DEBUG]", "gdb"},
  };
  for (const auto& [section, value] : want) EXPECT_EQ(ConfigValue(section), value) << section;
}

// A directory name the reader could not take back whole becomes ".", which
// is the start-up directory all the same.
TEST_F(InitTest, UnreadableWorkDirNamesBecomeDot) {
  // LF and CR would end the value line early, and the last name is 302 bytes long with its
  // slashes.
  const std::string dirs[] = {"/tmp/a\nb/", "/tmp/a\rb/", "/tmp/\x1a/",
                              "/" + std::string(300, 'x') + "/"};
  for (const std::string& d : dirs) {
    WriteFileBytes(ws + "quill.cfg", InitConfigText(d, {true, "a", "b", "c"}));
    ed.StartDir = ws;
    EXPECT_EQ(ConfigValue("[WORKDIR]"), ".");
  }
}

TEST_F(InitTest, RefusesWhenAnyFileExists) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  // The dangling link is the subtle kind: a check that follows links finds nothing there, though
  // the name is taken.
  const Case kinds[] = {
      {"a file", [](const std::string& p) { WriteFileBytes(p, "mine"); }},
      {"a dangling link", [](const std::string& p) { symlink("/nonexistent/x", p.c_str()); }},
      {"a directory", [](const std::string& p) { mkdir(p.c_str(), 0755); }},
  };
  for (const char* name : {"quill.cfg", "x86.ins", "quidoc.hlp"}) {
    for (const Case& k : kinds) {
      SCOPED_TRACE(std::string(name) + " as " + k.what);
      // Emptying ws gives each of the nine rounds a single planted entry, on which the count below
      // relies.
      RemoveTree(ws);
      ASSERT_EQ(mkdir(ws.c_str(), 0700), 0);
      k.make(ws + name);
      EXPECT_EQ(Init(), 1);
      EXPECT_EQ(err, std::string("quill: ") + name +
                         " exists; not overwritten\nquill: nothing written\n");
      EXPECT_EQ(out, "");
      size_t entries = 0;
      for (auto it = fs::directory_iterator(ws); it != fs::directory_iterator(); ++it) ++entries;
      EXPECT_EQ(entries, 1u);  // nothing else written
      if (std::string(k.what) == "a file") {
        EXPECT_EQ(ReadFileBytes(ws + name), "mine");
      }
    }
  }
}

// A disk that fills up half-way leaves no partial workspace behind.
TEST_F(InitTest, FullDiskLeavesNothing) {
  // Mounting needs privileges, hence the skip. Eight kilobytes are too few for the three files, so
  // a write runs out of space.
  if (mount("tmpfs", ws.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(Init(), 1);
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  EXPECT_FALSE(Exists(ws + "quill.cfg"));
  EXPECT_FALSE(Exists(ws + "x86.ins"));
  EXPECT_FALSE(Exists(ws + "quidoc.hlp"));
}

// The order of preference is PATH, beside the program, then the source tree, and PATH counts only
// with all three tools there and executable. With two on PATH, the source tree's three are taken
// together; with no full set, the plain nasm, ld and gdb.
TEST_F(InitTest, ToolChoice) {
  const std::string onPath = ws + "bin/", self = ws + "self/", src = ws + "src/";
  for (const std::string& d : {onPath, self, src}) fs::create_directories(d);
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string path;
    ToolChoice want;
  };
  auto all = [](const std::string& d) {
    for (const char* n : {"quill-asm", "quill-link", "quill-debug"}) MakeTool(d + n);
  };
  const ToolChoice plain{false, "nasm", "ld", "gdb"};
  const Case cases[] = {
      {"none anywhere", [] {}, onPath, plain},
      {"on PATH: bare names",
       [&] { all(onPath); },
       "/nonexistent:" + onPath,
       {true, "quill-asm", "quill-link", "quill-debug"}},
      {"beside the program",
       [&] {
         all(self);
         all(src);
       },
       onPath,
       {true, self + "quill-asm", self + "quill-link", self + "quill-debug"}},
      {"in the source tree",
       [&] { all(src); },
       onPath,
       {true, src + "quill-asm", src + "quill-link", src + "quill-debug"}},
      {"two of three on PATH",
       [&] {
         MakeTool(onPath + "quill-asm");
         MakeTool(onPath + "quill-link");
         all(src);
       },
       onPath,
       {true, src + "quill-asm", src + "quill-link", src + "quill-debug"}},
      {"not executable",
       [&] {
         all(onPath);
         chmod((onPath + "quill-link").c_str(), 0644);
       },
       onPath, plain},
      {"only the empty PATH entry",
       [&] {
         // A PATH of ":" is two empty entries, which by custom mean the current directory. The
         // tools are there and executable, yet they are not to be picked.
         ASSERT_EQ(chdir(onPath.c_str()), 0);
         all(onPath);
       },
       ":", plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& d : {onPath, self, src}) {
      // Tools left by an earlier case would be found by the next one.
      RemoveTree(d);
      fs::create_directories(d);
    }
    c.prepare();
    ToolChoice got = ChooseTools(c.path, self, src);
    EXPECT_EQ(got.tasm, c.want.tasm);
    EXPECT_EQ(got.asmTool, c.want.asmTool);
    EXPECT_EQ(got.linkTool, c.want.linkTool);
    EXPECT_EQ(got.debugTool, c.want.debugTool);
  }
}

}  // namespace
}  // namespace quill::testing
