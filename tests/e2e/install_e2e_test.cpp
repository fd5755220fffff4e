// The installed program: cmake --install into a staging directory, then
// --init and a whole build loop in a project directory that holds nothing
// of the source tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

// The build directory is the one holding the editor binary.
std::string BuildDir() {
  return fs::path(QUILL_BINARY).parent_path().string();
}

std::string InstallPrefix() {
  std::ifstream cache(BuildDir() + "/CMakeCache.txt");
  std::string line;
  const std::string key = "CMAKE_INSTALL_PREFIX:PATH=";
  while (std::getline(cache, line))
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  return "/usr/local";
}

bool Executable(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

class InstallE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    stage = MakeTempDir();
    project = MakeTempDir();
    std::string out = RunCapture("DESTDIR=" + ShellQuote(stage) + " cmake --install " +
                                 ShellQuote(BuildDir()) + " >/dev/null 2>&1; echo rc=$?");
    ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
    root = stage + InstallPrefix().substr(1) + "/";
    path = root + "bin:/usr/bin:/bin";
  }
  void TearDown() override {
    RemoveTree(stage);
    RemoveTree(project);
  }
  // A command run in the project directory with the installed bin/ on PATH.
  std::string InProject(const std::string& cmd) {
    return RunCapture("cd " + ShellQuote(project) + " && PATH=" + ShellQuote(path) + " " + cmd +
                      " 2>&1; echo rc=$?");
  }

  std::string stage, project, root, path;
};

TEST_F(InstallE2E, InstalledTree) {
  for (const char* bin : {"quill", "quill-asm", "quill-link", "quill-debug"})
    EXPECT_TRUE(Executable(root + "bin/" + bin)) << bin;
  for (const char* data : {"quill.cfg", "x86.ins", "quidoc.hlp", "src/hello.asm"}) {
    EXPECT_EQ(ReadFileBytes(root + "share/quill/" + data),
              ReadFileBytes(std::string(QUILL_SOURCE_DIR) + "/data/" + data))
        << data;
  }
  const std::string man = root + "share/man/man1/quill.1";
  ASSERT_TRUE(fs::exists(man));
  const std::string page = ReadFileBytes(man);
  EXPECT_EQ(page.find('@'), std::string::npos);  // every placeholder filled in
  EXPECT_NE(page.find(InstallPrefix() + "/share/quill/quidoc.hlp"), std::string::npos);
  if (fs::exists("/usr/bin/groff")) {
    EXPECT_EQ(RunCapture("groff -man -Tutf8 -ww -z " + ShellQuote(man) + " 2>&1"), "");
  }
}

// quill --init in an empty directory, then the installed editor starts there
// and assembles, links and runs a program with the installed wrappers.
TEST_F(InstallE2E, InitThenBuildLoopInAnEmptyProject) {
  std::string out = InProject("quill --init");
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
  const std::string cfg = ReadFileBytes(project + "quill.cfg");
  EXPECT_NE(cfg.find("[WORKDIR]\n" + project.substr(0, project.size() - 1) + "\n"),
            std::string::npos)
      << cfg;
  EXPECT_NE(cfg.find("[ASM]\nquill-asm\n[LINK]\nquill-link\n[DEBUG]\nquill-debug\n"),
            std::string::npos)
      << cfg;
  // A second run refuses and changes nothing.
  out = InProject("quill --init");
  EXPECT_NE(out.find("quill.cfg exists; not overwritten"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
  EXPECT_EQ(ReadFileBytes(project + "quill.cfg"), cfg);

  fs::copy_file(std::string(QUILL_SOURCE_DIR) + "/data/src/hello.asm", project + "hello.asm");
  TmuxSession t(project, "env PATH=" + ShellQuote(path) + " quill");
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();
  EXPECT_EQ(t.Capture().find("There is not"), std::string::npos);

  t.Keys({"F1"});
  ASSERT_TRUE(t.WaitForText("CODEQUILL 2.0b HELP")) << t.Capture();
  t.Keys({"Space"});
  ASSERT_TRUE(t.WaitForText("NONAME##.ASM")) << t.Capture();

  t.Keys({"M-l"});
  t.Text("hello");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForText("hello.asm")) << t.Capture();
  for (const char* key : {"M-t", "M-i", "M-e"}) {
    SCOPED_TRACE(key);
    t.Keys({key, "Enter"});
    ASSERT_TRUE(t.WaitForText("Press any key...")) << t.Capture();
    if (std::string(key) == "M-e") {
      EXPECT_NE(t.Capture().find("Hello, world!"), std::string::npos);
    }
    t.Keys({"Space"});
    ASSERT_TRUE(t.WaitFor([](const std::string& s) {
      return s.find("hello.asm") != std::string::npos &&
             s.find("Press any key") == std::string::npos;
    })) << t.Capture();
  }
  EXPECT_TRUE(fs::exists(project + "hello.exe"));
  t.Keys({"M-x", "y"});
  EXPECT_EQ(t.WaitExit(), 0) << t.Capture();
}

}  // namespace
}  // namespace quill::testing
