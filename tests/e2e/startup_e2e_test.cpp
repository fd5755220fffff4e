// Start-up and exit of the real binary in a real terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gone, or a zombie that its parent (tmux) has not reaped yet.
bool Ended(pid_t pid) {
  // In the stat line the command name stands in parentheses and may itself hold a ')', so the last
  // one is searched for. The state letter is two characters after it: for "12 (quill) Z 1" that is
  // the Z. A text without a ')' or one that breaks off before the letter counts as ended too.
  std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

// Gives each test its own sample workspace. Paths in it are made by appending a name straight to
// ws, so ws has to end in a slash.
class StartupE2E : public ::testing::Test {
 protected:
  void SetUp() override { ws = MakeSampleWorkspace(); }
  void TearDown() override { RemoveTree(ws); }

  // The editor, started so that its process id lands in ws/pid.
  std::unique_ptr<TmuxSession> Start() {
    // The exec replaces the shell while keeping its process id, so the number written to ws/pid is
    // the editor's own and a signal sent to it reaches the editor, not a shell around it. The path
    // is quoted once for the inner shell and the whole command once more for the outer one.
    std::string inner =
        "echo $$ > " + ShellQuote(ws + "pid") + "; exec " + ShellQuote(QUILL_BINARY);
    return std::make_unique<TmuxSession>(ws, "sh -c " + ShellQuote(inner));
  }
  // Replaces the whole quill.cfg. The [INSDTB] section is always added, because a start without
  // the instruction database is a fatal stop. The section passed in must end with a line end, or
  // the header would not start a line of its own.
  void Config(const std::string& workdirSection) {
    WriteFileBytes(ws + "quill.cfg", workdirSection + "[INSDTB]\nx86.ins\n");
  }
  static bool Running(TmuxSession& t) { return t.WaitForText("NONAME##.ASM"); }
  // Leaves by Alt+X and y, whichever of the two questions comes up, and is true only for exit code
  // 0. If neither appears, the failure is recorded with the screen and y is never sent.
  static bool ExitConfirmed(TmuxSession& t) {
    t.Keys({"M-x"});
    // An edited document names what would be lost.
    if (!t.WaitFor([](const std::string& s) {
          return s.find("Are you sure? Exit?") != s.npos ||
                 s.find("Are you sure? Discard changes and exit?") != s.npos;
        })) {
      ADD_FAILURE() << "no question:\n" << t.Capture();
      return false;
    }
    t.Keys({"y"});
    return t.WaitExit() == 0;
  }
  // True only when all four are gone, so it is meant for after the exit: a running editor still
  // has its work and block files.
  bool TempFilesGone() const {
    return !Exists(ws + "newasm.as~") && !Exists(ws + "block$$$.tmp") &&
           !Exists(ws + "quill$$$.lck") && !Exists(ws + "undo$$$.tmp");
  }

  std::string ws;
};

TEST_F(StartupE2E, StartsInTheSampleWorkspaceAndExitsWithCodeZero) {
  auto t = Start();
  ASSERT_TRUE(Running(*t)) << t->Capture();
  EXPECT_TRUE(Exists(ws + "newasm.as~"));
  EXPECT_TRUE(Exists(ws + "block$$$.tmp"));

  t->Keys({"M-x"});
  ASSERT_TRUE(t->WaitForText("Are you sure? Exit?"));
  t->Keys({"n"});
  // Waiting for the question to vanish shows that the n was handled. Only then does a missing exit
  // status mean that the editor chose to go on.
  EXPECT_TRUE(t->WaitFor([](const std::string& s) { return s.find("Are you sure") == s.npos; }));
  EXPECT_FALSE(t->ExitStatus());
  EXPECT_TRUE(Exists(ws + "newasm.as~"));

  ASSERT_TRUE(ExitConfirmed(*t));
  EXPECT_TRUE(TempFilesGone());
  // The editor screen is gone; the console lines before it are still there.
  std::string screen = t->Capture();
  EXPECT_NE(screen.find("Starting Codequill 2.0b"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("NONAME##.ASM"), std::string::npos) << screen;
}

TEST_F(StartupE2E, FatalStopsEndWithCodeOne) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> lines;
  };
  // The lambdas capture this and read ws when they are called, so each one acts on the workspace
  // made for its own case. The last puts a directory where the work file belongs, which makes
  // creating the file fail.
  const Case cases[] = {
      {"no quill.cfg",
       [this] { fs::remove(ws + "quill.cfg"); },
       {"FATAL: Config file \"quill.cfg\" missing.", "\"quill --init\" writes a ready one"}},
      {"no database",
       [this] { fs::remove(ws + "x86.ins"); },
       {"FATAL: Cannot open instruction set database: x86.ins",
        "     : No such file or directory"}},
      {"no WorkFile",
       [this] { fs::create_directory(ws + "newasm.as~"); },
       // The path may wrap in the pane.
       {"FATAL: Cannot make temp file: /", "newasm.as~"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture has already made a workspace, and SetUp overwrites ws with a new one. The old
    // tree has to go first, while its path is still known.
    RemoveTree(ws);
    SetUp();
    c.prepare();
    auto t = Start();
    EXPECT_EQ(t->WaitExit(), 1);
    std::string screen = t->Capture();
    EXPECT_NE(screen.find("Starting Codequill 2.0b"), std::string::npos) << screen;
    for (const std::string& line : c.lines)
      EXPECT_NE(screen.find(line), std::string::npos) << screen;
    // A fatal stop must leave neither of these behind, however far the start had got.
    EXPECT_FALSE(Exists(ws + "block$$$.tmp"));
    EXPECT_FALSE(Exists(ws + "quill$$$.lck"));
  }
}

TEST_F(StartupE2E, MissingWorkDirQuestion) {
  // Only y makes the directory; any other key tried here counts as no. The arrow is included
  // because a terminal sends it as several bytes, and the rest of them must not turn up as typed
  // text.
  const std::tuple<const char*, std::string, bool> cases[] = {
      {"y", "y", true}, {"n", "n", false}, {"an arrow key", "Up", false}};
  for (const auto& [what, key, made] : cases) {
    SCOPED_TRACE(what);
    RemoveTree(ws);
    SetUp();
    Config("[WORKDIR]\nnewsrc\n");
    auto t = Start();
    ASSERT_TRUE(t->WaitForText("Make it?")) << t->Capture();
    std::string screen = t->Capture();
    EXPECT_NE(screen.find("There is not [WORKDIR] \"newsrc\" directory. Make it?"), screen.npos);
    EXPECT_NE(screen.find("Current:" + ws), screen.npos) << screen;
    t->Keys({key});
    ASSERT_TRUE(Running(*t)) << t->Capture();
    EXPECT_EQ(Exists(ws + "newsrc"), made);
    // Nothing of the answer reached the editor: an empty edit line at column 1.
    auto rows = t->Lines();
    // Row 25, the last, is the edit line and has to be blank. Row 1 shows the position, which
    // would differ from 1:1 if the answer had entered a line.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[24].find_first_not_of(' '), std::string::npos) << rows[24];
    EXPECT_NE(rows[0].find("1:1 "), std::string::npos) << rows[0];
    EXPECT_TRUE(ExitConfirmed(*t));
  }
}

TEST_F(StartupE2E, SecondEditorInTheSameDirectoryStops) {
  auto first = Start();
  ASSERT_TRUE(Running(*first));
  first->Text("unsaved");
  first->Keys({"Enter"});
  // The snapshot below is taken only once the typed line is in the work file. Otherwise the first
  // editor could still write it later, and the comparison would blame the second one.
  ASSERT_TRUE(first->WaitFor([&](const std::string&) {
    return ReadFileBytes(ws + "newasm.as~").find("unsaved") != std::string::npos;
  }));
  const std::string work = ReadFileBytes(ws + "newasm.as~");

  TmuxSession second(ws, ShellQuote(QUILL_BINARY));
  EXPECT_EQ(second.WaitExit(), 1);
  EXPECT_TRUE(second.WaitForText("FATAL: Another Codequill is running in this directory."))
      << second.Capture();
  // The refused start must not have emptied or changed the work file that the first editor is
  // using.
  EXPECT_EQ(ReadFileBytes(ws + "newasm.as~"), work);

  ASSERT_TRUE(ExitConfirmed(*first));
  EXPECT_TRUE(TempFilesGone());
}

TEST_F(StartupE2E, EndingSignalsRestoreTheTerminalAndKeepTheDocument) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    RemoveTree(ws);
    SetUp();
    auto t = Start();
    ASSERT_TRUE(Running(*t));
    t->Text(";keep me");
    t->Keys({"Enter"});
    // The line has to be in the work file before the signal is sent, or its absence afterwards
    // would prove nothing about the signal.
    ASSERT_TRUE(t->WaitFor([&](const std::string&) {
      return ReadFileBytes(ws + "newasm.as~").find(";keep me") != std::string::npos;
    }));
    pid_t pid = std::stoi(ReadFileBytes(ws + "pid"));
    ASSERT_EQ(kill(pid, sig), 0);
    // The screen text is ignored here: WaitFor serves only to repeat the check of the process
    // until it holds or time runs out.
    EXPECT_TRUE(t->WaitFor([&](const std::string&) { return Ended(pid); }));
    // Unlike an exit confirmed with y, which removes the work file, an ending signal has to leave
    // it with the document inside.
    EXPECT_NE(ReadFileBytes(ws + "newasm.as~").find(";keep me"), std::string::npos);
    // Back on the normal screen, where the console lines are.
    EXPECT_TRUE(t->WaitForText("Starting Codequill 2.0b")) << t->Capture();
  }
}

TEST(QuillArguments, OnlyHelpAndVersion) {
  const std::pair<std::string, int> cases[] = {
      {"--version", 0}, {"--help", 0}, {"--bogus", 2}, {"a b", 2}, {"--init x", 2}};
  for (const auto& [args, code] : cases) {
    // The arguments are put in unquoted, so the shell splits "a b" and "--init x" into two each.
    // Error output is merged in, and the exit code is added as a last line such as "rc=2", so one
    // captured text serves for all checks.
    std::string out = RunCapture(ShellQuote(QUILL_BINARY) + " " + args + " 2>&1; echo \"rc=$?\"");
    EXPECT_NE(out.find("rc=" + std::to_string(code)), std::string::npos) << args << ": " << out;
    if (code == 2) {
      EXPECT_NE(out.find("usage: quill"), std::string::npos) << out;
    }
    if (args == "--help") {
      EXPECT_NE(out.find("--init"), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace quill::testing
