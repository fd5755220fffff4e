/*
 * Runs real programs through the editor's tool keys, RunProgram and DosShell, and checks what they
 * received and what the screen showed. A shell script in the place of the tool records its name
 * and arguments in a file; Recorded reads that back for comparison with a list built by Expect.
 * ToolBackend supplies the keys and keeps the screens at key reads, at pauses and at the handoff
 * of the terminal. Keys have to be queued in full before the call that reads them, including those
 * that dismiss "Press any key..." and the error messages.
 */
#include "external/tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "external/run_program.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

std::string RowOf(const ScreenCells& s, int row) {
  std::string r;
  // The row counts from 1 and the cells lie row after row, kCols to each, so row 3 starts at 2 *
  // kCols.
  for (int c = 0; c < kCols; ++c) r += static_cast<char>(s[(row - 1) * kCols + c].ch);
  return r;
}

std::string Trim(std::string s) {
  // Trailing blanks alone go, as rows are padded to full width; a row of blanks gives an empty
  // string.
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// Scripted keys, and what the screen held at each pause and at the handoff.
class ToolBackend : public ScriptedBackend {
 public:
  void Pause(int ms) override {
    paused.push_back(flushed);
    ScriptedBackend::Pause(ms);
  }
  void Suspend() override {
    atSuspend = flushed;
    attrAtSuspend = Con().attr();
    ScriptedBackend::Suspend();
  }
  std::vector<ScreenCells> paused;
  ScreenCells atSuspend{};
  uint8_t attrAtSuspend = 0;
};

constexpr uint8_t kAltT = 20, kAltI = 23, kAltD = 32, kAltE = 18;

void MakeExecutable(const std::string& path, const std::string& body) {
  WriteFileBytes(path, body);
  chmod(path.c_str(), 0755);
}

class ToolsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Con().SetBackend(&dev);
    rec = dir + "rec";
    out = dir + "argv.txt";
    mkdir((dir + "src").c_str(), 0755);
    ed.WorkDir = dir + "src/";
    MakeRecorder(rec);
    // One recorder serves as assembler, linker and debugger, so what differs between them in a
    // test is the composed arguments.
    WriteFileBytes(dir + "quill.cfg",
                   "[ASM]\r\n" + rec + "\r\n[LINK]\r\n" + rec + "\r\n[DEBUG]\r\n" + rec + "\r\n");
  }

  // A program that writes $0 and then each argument in brackets to out.
  void MakeRecorder(const std::string& path) {
    // The brackets make blanks and empty arguments visible, and > truncates, so the file holds the
    // latest run alone. The script has out's path built in and must be made again when dir
    // changes.
    MakeExecutable(path,
                   "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a do printf '[%s]\\n' \"$a\"; "
                   "done; } > '" +
                       out + "'\n");
  }
  std::vector<std::string> Recorded() {
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  static std::vector<std::string> Expect(const std::string& program,
                                         const std::vector<std::string>& args) {
    std::vector<std::string> lines{program};
    for (const auto& a : args) lines.push_back("[" + a + "]");
    return lines;
  }

  // A tool's hot key, the typed arguments, Enter, and a key for "Press any key...".
  void RunTool(uint8_t scan, const std::string& typed) {
    dev.PushExt(scan);
    dev.PushText(typed);
    // The Enter ends the prompt; the blank after it is read by "Press any key...".
    dev.PushText("\r ");
    RunKeys();
  }

  // The first screen that a key was read from with text somewhere on it.
  std::optional<ScreenCells> SeenWith(const std::string& text) const {
    // dev.seen has a screen per key read, so text that was overwritten before a key was asked for
    // is not found.
    for (const auto& s : dev.seen)
      for (int r = 1; r <= kRows; ++r)
        if (RowOf(s, r).find(text) != std::string::npos) return s;
    return std::nullopt;
  }
  // The command line shown under "Exec:", wrapped over as many rows as it takes.
  static std::string EchoLine(const ScreenCells& s) {
    std::string line;
    // Row 1 holds "Exec:". Full rows are joined untrimmed, so a path wrapped at the last column
    // comes out whole; the final Trim also removes blanks that belonged to the command, so the
    // expected text has to be trimmed too.
    for (int r = 2; r <= kRows && RowOf(s, r).rfind("Press any key...", 0) != 0; ++r)
      line += RowOf(s, r);
    return Trim(line);
  }

  ToolBackend dev;
  std::string rec, out;
};

TEST_F(ToolsTest, CompositionOfEachTool) {
  struct Case {
    const char* what;
    uint8_t scan;
    bool tasm;
    // File names are 12 places wide, padded with blanks or zero bytes. What follows the dot gives
    // way to obj or exe: "PROG.ASM    " becomes PROG.obj. With no dot, assembling keeps all 12
    // places and appends obj, while debugging keeps 11, because it drops one more character, the
    // place of the dot.
    std::string fileName, typed;
    std::string program;            // {w}: WorkDir, {rec}: the configured program
    std::vector<std::string> args;  // {wf}: WorkFilePath
    // The text shown is glued together and not rebuilt from the arguments: nothing typed leaves
    // two blanks before the file name, and exec puts no blank between PROG.exe and "x y", though
    // the program still gets two separate arguments.
    std::string echo;
    std::string nextPrompt;
  };
  const Case cases[] = {
      {"asm, nothing typed",
       kAltT,
       true,
       "NONAME##.ASM",
       "",
       "{rec}",
       {"{wf}", "{w}NONAME##.obj"},
       "{rec}  {wf} {w}NONAME##.obj",
       "ASM:"},
      {"asm, options",
       kAltT,
       true,
       "PROG.ASM    ",
       "-g -F dwarf",
       "{rec}",
       {"-g", "-F", "dwarf", "{wf}", "{w}PROG.obj"},
       "{rec} -g -F dwarf {wf} {w}PROG.obj",
       "ASM:-g -F dwarf"},
      {"asm, trailing blanks kept in memory",
       kAltT,
       true,
       "PROG.ASM    ",
       "-g  ",
       "{rec}",
       {"-g", "{wf}", "{w}PROG.obj"},
       "{rec} -g   {wf} {w}PROG.obj",
       "ASM:-g  "},
      {"asm, no dot: all 12 characters",
       kAltT,
       true,
       "ABCDEFGH    ",
       "",
       "{rec}",
       {"{wf}", "{w}ABCDEFGH    obj"},
       "{rec}  {wf} {w}ABCDEFGH    obj",
       "ASM:"},
      {"asm, Norm dialect",
       kAltT,
       false,
       "PROG.ASM    ",
       "a b",
       "{rec}",
       {"a", "b"},
       "{rec} a b",
       "ASM:a b"},
      {"link",
       kAltI,
       true,
       "PROG.ASM    ",
       "-s",
       "{rec}",
       {"-s", "{w}PROG.obj"},
       "{rec} -s {w}PROG.obj",
       "LINK:-s"},
      {"link, Norm, nothing typed",
       kAltI,
       false,
       "PROG.ASM    ",
       "",
       "{rec}",
       {},
       "{rec}",
       "LINK:"},
      {"debug drops the dot",
       kAltD,
       true,
       "NONAME##.ASM",
       "",
       "{rec}",
       {"{w}NONAME##"},
       "{rec}  {w}NONAME##",
       "DEBUG:"},
      {"debug, no dot: 11 characters",
       kAltD,
       true,
       "ABCDEFGH    ",
       "-q",
       "{rec}",
       {"-q", "{w}ABCDEFGH   "},
       "{rec} -q {w}ABCDEFGH",
       "DEBUG:-q"},
      {"exec",
       kAltE,
       true,
       "PROG.ASM    ",
       "x y",
       "{w}PROG.exe",
       {"x", "y"},
       "{w}PROG.exex y",
       "Exec (PROG.ASM    ):"},
      {"exec, Norm, nothing typed",
       kAltE,
       false,
       "PROG.ASM    ",
       "",
       "{w}PROG.exe",
       {},
       "{w}PROG.exe",
       "Exec (PROG.ASM    ):"},
      {"exec, a short extension's empty places shown as blanks",
       kAltE,
       true,
       std::string("P.A\0\0       ", 12),
       " q",
       "{w}P.exe",
       {"q"},
       "{w}P.exe q",
       "Exec (P.A         ):"},
      {"exec, a colon in the name",
       kAltE,
       true,
       "A:B.ASM     ",
       " z",
       "{w}A:B.exe",
       {"z"},
       "{w}A:B.exe z",
       "Exec (A:B.ASM     ):"},
      {"a line filled to column 80",
       kAltT,
       false,
       "PROG.ASM    ",
       std::string(76, 'x'),
       "{rec}",
       {std::string(76, 'x')},
       "{rec} " + std::string(76, 'x'),
       "ASM:" + std::string(76, 'x')},
  };
  auto expand = [&](std::string s) {
    // The inner loop ends because no replacement contains a key; {w} does not match inside {wf},
    // as the closing brace comes later there.
    for (auto [key, value] : {std::pair<std::string, std::string>{"{wf}", ed.WorkFilePath},
                              {"{w}", ed.WorkDir},
                              {"{rec}", rec}})
      for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called by hand to give each case a fresh directory and editor, and paired with the
    // framework's own SetUp before and TearDown after. The paths change here, so expand may be
    // called only afterwards. Assigning to dev empties its records but keeps its address, which
    // the console holds.
    TearDown();
    dev = ToolBackend{};
    SetUp();
    ed.TasmType = c.tasm;
    ed.FileName = c.fileName;
    const std::string program = expand(c.program);
    if (program != rec) MakeRecorder(program);

    RunTool(c.scan, c.typed);

    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(expand(a));
    EXPECT_EQ(Recorded(), Expect(program, args));
    auto shown = SeenWith("Press any key...");
    ASSERT_TRUE(shown);
    EXPECT_EQ(RowOf(*shown, 1).substr(0, 5), "Exec:");
    EXPECT_EQ(EchoLine(*shown), Trim(expand(c.echo)));
    ASSERT_EQ(dev.paused.size(), 1u);
    EXPECT_EQ(RowOf(dev.paused[0], 1).substr(0, 16), "Exec successful.");
    EXPECT_EQ(ed.PromptMode, 0);
    EXPECT_EQ(EditText(), "");
    EXPECT_EQ(dev.suspends, 1);
    EXPECT_EQ(dev.resumes, 1);

    dev.PushExt(c.scan);  // the same prompt again shows what was typed, no more
    RunKeys();
    EXPECT_EQ(EditText(), c.nextPrompt);
  }
}

TEST_F(ToolsTest, EachToolRemembersItsOwnArgumentsAndTheDialectIsReadAtEveryRun) {
  ed.TasmType = true;
  RunTool(kAltT, "-g");
  EXPECT_EQ(Recorded().size(), 4u);  // $0, -g and the two file names
  ed.TasmType = false;               // EdType switched while the editor runs
  RunTool(kAltI, "-s");
  EXPECT_EQ(Recorded(), Expect(rec, {"-s"}));
  ed.TasmType = true;
  RunTool(kAltD, "");
  EXPECT_EQ(Recorded(), Expect(rec, {ed.WorkDir + "NONAME##"}));
  EXPECT_EQ(ed.AsmArgs, "-g");
  EXPECT_EQ(ed.LinkArgs, "-s");
  EXPECT_EQ(ed.DebugArgs, "");
  // The linker's prompt gets its own text back, although the debugger ran last with none.
  dev.PushExt(kAltI);
  RunKeys();
  EXPECT_EQ(EditText(), "LINK:-s");
}

TEST_F(ToolsTest, ArgumentTextReachesTheProgramAsBytesNotAsShellSyntax) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"\"\" x", {"", "x"}},
      {"  lead   trail  ", {"lead", "trail"}},
      {"pre\"mid dle\"post", {"premid dlepost"}},
      {"\"open to the end", {"open to the end"}},
      {"x;touch pwned", {"x;touch", "pwned"}},
      {"$(touch pwned) `touch pwned`", {"$(touch", "pwned)", "`touch", "pwned`"}},
      {"a|b >out <in 2>&1 &", {"a|b", ">out", "<in", "2>&1", "&"}},
      {"'q w' \\\" $HOME *", {"'q", "w'", "\\ $HOME *"}},
  };
  ed.FileName = "PROG.ASM    ";
  MakeRecorder(ed.WorkDir + "PROG.exe");
  for (const auto& [typed, words] : cases) {
    SCOPED_TRACE(typed);
    RunTool(kAltE, typed);
    EXPECT_EQ(Recorded(), Expect(ed.WorkDir + "PROG.exe", words));
  }
  // A shell would have created these two names, one by touch and one by the redirection.
  EXPECT_NE(access((dir + "pwned").c_str(), F_OK), 0);
  EXPECT_NE(access((dir + "out").c_str(), F_OK), 0);
}

TEST_F(ToolsTest, StartFailuresShowTheirErrorAfterPressAnyKey) {
  const std::string plain = dir + "plain.txt", junk = dir + "junk", loop = dir + "loop";
  WriteFileBytes(plain, "text\n");
  // The literal is split because \x takes in as many hex digits as follow, and E is one. The
  // length is 1 + 3 + 2 + 7 = 13. The X in place of F spoils the ELF signature, so the system
  // refuses the file although its mode allows execution.
  MakeExecutable(junk, std::string("\x7f"
                                   "ELX\x01\x02garbage",
                                   13));
  // A link to itself cannot be resolved, which gives an error outside the four that have a text of
  // their own here.
  symlink(loop.c_str(), loop.c_str());
  mkdir((dir + "bin").c_str(), 0755);
  WriteFileBytes(dir + "bin/quilltool", "not executable\n");
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (dir + "bin").c_str(), 1);

  // The program is named after the error, without its directories.
  const std::string dirName = fs::path(dir).parent_path().filename().string();
  // plain + "/x" uses a file as a directory, which is a path error, while dir and plain.txt exist
  // but cannot be executed. dirName goes through parent_path because dir ends in a slash.
  const std::pair<std::string, std::string> cases[] = {
      {dir + "missing", "File not found: missing"},
      {"no-such-program-anywhere", "File not found: no-such-program-anywhere"},
      {"", "File not found"},
      {plain + "/x", "Path not found: x"},
      {dir, "Acces denied: " + dirName},
      {plain, "Acces denied: plain.txt"},
      {"quilltool", "Acces denied: quilltool"},  // found on PATH, but not executable
      {junk, "Invalid format: junk"},
      {loop, "Unknown error!: loop"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    dev = ToolBackend{};
    dev.PushText("  ");  // "Press any key...", then the error
    RunProgram(path + " ", "");
    ASSERT_EQ(dev.seen.size(), 2u);
    EXPECT_EQ(RowOf(dev.seen[0], 3), "Press any key..." + std::string(64, ' '));
    EXPECT_EQ(Trim(RowOf(dev.seen[1], 1).substr(0, 60)), message);
    EXPECT_EQ(dev.beeps, (std::vector<ScriptedBackend::BeepRec>{{880, 200}}));
    EXPECT_TRUE(dev.paused.empty());  // no "Exec successful."
  }
  setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(ToolsTest, OutcomeOfARunIsHowTheProgramEnded) {
  // A program that writes to address 0.
  const std::string fault = dir + "fault";
  WriteFileBytes(fault + ".asm", "global _start\n_start: mov [0], eax\n");
  // nasm and ld must be on PATH. The result is a real program with no shell in it, so the signal
  // comes from the fault itself.
  ASSERT_EQ(std::system(("nasm -f elf64 -o '" + fault + ".o' '" + fault + ".asm' && ld -o '" +
                         fault + "' '" + fault + ".o'")
                            .c_str()),
            0);
  struct Case {
    const char* what;
    std::string body;    // of NONAME##.exe; empty: there is none
    std::string status;  // the status line once the editor is back
    bool success;        // "Exec successful." on the cleared screen
  };
  // exec replaces the shell, so the editor sees the program's own end; a shell in between could
  // report a signal as an exit code. The stop case passes only if a stop is not taken for the end
  // of the run.
  const Case cases[] = {
      {"exit 0", "exit 0", "", true},
      {"exit 1", "exit 1", "Exit code 1", false},
      {"exit 2, the wrapper's usage error",
       "exec '" + std::string(QUILL_SOURCE_DIR) + "/data/tools/quill-asm'", "Exit code 2", false},
      {"SIGSEGV, a real fault", "exec '" + fault + "'", "Ended by signal 11 (SIGSEGV)", false},
      {"SIGKILL", "kill -KILL $$", "Ended by signal 9 (SIGKILL)", false},
      {"stopped, then continued", "kill -STOP $$; exit 0", "", true},
      {"missing program", "", "File not found: NONAME##.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dev = ToolBackend{};
    const std::string prog = ed.WorkDir + "NONAME##.exe";
    unlink(prog.c_str());
    if (!c.body.empty()) MakeExecutable(prog, "#!/bin/sh\n" + c.body + "\n");
    dev.PushExt(kAltE);
    dev.PushText(c.body.empty() ? "\r  " : "\r ");  // a missing one's error waits for a key
    RunKeys();
    EXPECT_EQ(dev.paused.size(), c.success ? 1u : 0u);
    if (c.success) {
      EXPECT_EQ(RowOf(dev.paused[0], 1).substr(0, 16), "Exec successful.");
      EXPECT_TRUE(dev.beeps.empty());
      EXPECT_EQ(Row(1).substr(0, 40), std::string(40, ' '));
    } else if (c.body.empty()) {
      // With no program to start, the error was shown while waiting for a key, so it is looked for
      // on the last screen seen and not on the present one.
      EXPECT_EQ(Trim(RowOf(dev.seen.back(), 1).substr(0, 40)), c.status);
    } else {
      // Row 1 also carries the document's name further right, hence the cut.
      EXPECT_EQ(Trim(Row(1).substr(0, 43)), c.status);
      EXPECT_EQ(dev.beeps, (std::vector<ScriptedBackend::BeepRec>{{880, 200}}));
    }
    EXPECT_NE(Row(1).find("NONAME##.ASM"), std::string::npos);  // the editor is back
  }
}

TEST_F(ToolsTest, RunShowsTheCommandDimmedWhileTheProgramRuns) {
  dev.PushText(" ");
  RunProgram(rec + " ", "one two");
  EXPECT_EQ(Trim(RowOf(dev.atSuspend, 1)), "Exec:");
  EXPECT_EQ(Trim(RowOf(dev.atSuspend, 2)), rec + " one two");
  EXPECT_EQ(dev.attrAtSuspend, 0x07);  // the program's output in the dim colour
  EXPECT_EQ(Con().attr(), 0x0F);       // bright again afterwards
  auto shown = SeenWith("Press any key...");
  ASSERT_TRUE(shown);
  EXPECT_EQ((*shown)[2 * kCols].attr, 0x0F);  // "Press any key..." in bright white
  EXPECT_EQ((*shown)[kCols].attr, 0x0F);      // the command line, written before Dim
  EXPECT_EQ(Recorded(), Expect(rec, {"one", "two"}));
}

TEST_F(ToolsTest, ConfigurationProblems) {
  // A missing section: its error, then the run of the one-blank value fails.
  WriteFileBytes(dir + "quill.cfg", "[LINK]\r\n" + rec + "\r\n[ASM]\r\n");
  dev.PushExt(kAltT);
  dev.PushText("\r   ");  // keys for error 41, "Press any key..." and error 2
  RunKeys();
  ASSERT_TRUE(SeenWith("[ASM] section in config \"quill.cfg\" missing"));
  auto after = SeenWith("File not found");
  ASSERT_TRUE(after);
  // The run is still tried after the missing section was reported, so the terminal was handed over
  // once.
  EXPECT_EQ(dev.suspends, 1);

  // An empty value line runs nothing and says nothing.
  WriteFileBytes(dir + "quill.cfg", "[DEBUG]\r\n\r\n");
  dev = ToolBackend{};
  // A section with an empty line as its value differs from a missing one: no error and no run,
  // though the typed text is still remembered.
  RunTool(kAltD, "-q");
  EXPECT_EQ(dev.suspends, 0);
  EXPECT_TRUE(dev.beeps.empty());
  EXPECT_EQ(ed.DebugArgs, "-q");
  EXPECT_EQ(ed.PromptMode, 0);
}

TEST_F(ToolsTest, ARelativeProgramPathIsTakenFromTheStartDirWhereverTheWalkEnded) {
  mkdir((dir + "tools").c_str(), 0755);
  MakeRecorder(dir + "tools/rec");
  WriteFileBytes(dir + "quill.cfg", "[ASM]\r\ntools/rec\r\n");
  // With a null buffer glibc allocates the string, which is why it is freed below.
  char* home = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(ed.WorkDir.c_str()), 0);  // as the directory picker leaves it
  ed.TasmType = false;
  RunTool(kAltT, "-x");
  // Goes back before the ASSERT further down, which could otherwise end the test with the
  // directory still changed.
  EXPECT_EQ(chdir(home), 0);
  free(home);
  EXPECT_EQ(Recorded(), Expect(dir + "tools/rec", {"-x"}));
  auto shown = SeenWith("Press any key...");
  ASSERT_TRUE(shown);
  EXPECT_EQ(EchoLine(*shown), "tools/rec -x");  // the command as configured
}

class DosShellTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (const char* name : {"COMSPEC", "SHELL"}) {
      const char* v = std::getenv(name);
      // Unset and empty are kept apart, since the cases set both and TearDown must restore
      // whichever it was.
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    ToolsTest::TearDown();
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DosShellTest, ShellFromComspecElseShellRunWithoutArguments) {
  const std::string other = dir + "other";
  // Writes to the same file as the recorder, so starting the wrong shell shows as a wrong record.
  MakeExecutable(other, "#!/bin/sh\necho other > '" + out + "'\n");
  struct Case {
    std::optional<std::string> comspec, shell;
    std::vector<std::string> recorded;
  };
  // COMSPEC wins when it has a value; an empty one counts as unset, and SHELL is then used.
  const Case cases[] = {
      {rec, other, Expect(rec, {})},
      {"", rec, Expect(rec, {})},
      {std::nullopt, rec, Expect(rec, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec.value_or("(unset)"));
    // A record from the round before would otherwise pass for this one's, as the expected lists
    // are equal.
    unlink(out.c_str());
    dev = ToolBackend{};
    Set("COMSPEC", c.comspec);
    Set("SHELL", c.shell);
    DosShell();
    EXPECT_EQ(Recorded(), c.recorded);
    EXPECT_EQ(Trim(RowOf(dev.atSuspend, 1)), "Type EXIT to return to Codequill...");
    EXPECT_EQ(dev.atSuspend[0].attr, 0x07);
    EXPECT_EQ(dev.resumes, 1);
    EXPECT_NE(Row(1).find("NONAME##.ASM"), std::string::npos);  // the editor painted again
  }
}

TEST_F(DosShellTest, NoShellOrOneThatCannotStart) {
  Set("COMSPEC", std::nullopt);
  Set("SHELL", "");
  dev.PushText(" ");
  DosShell();
  ASSERT_EQ(dev.seen.size(), 1u);
  EXPECT_EQ(Trim(RowOf(dev.seen[0], 1).substr(0, 40)), "Can't find shell!");
  // With no shell named, the terminal is not handed over at all.
  EXPECT_EQ(dev.suspends, 0);

  Set("COMSPEC", dir + "no-shell");
  dev = ToolBackend{};
  dev.PushText(" ");
  DosShell();
  // The error is the one screen that waits for a key; no "Press any key..." comes before it, as it
  // does after a tool.
  ASSERT_EQ(dev.seen.size(), 1u);
  EXPECT_EQ(Trim(RowOf(dev.seen[0], 1).substr(0, 40)), "File not found: no-shell");
}

TEST(SplitArgs, WordsAtBlanksWithQuotesGrouping) {
  // A quoted part joins what touches it, so "a b"c is the one word a bc; an empty pair of quotes
  // is a word, while the unclosed quote after x adds nothing.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}}, {"   ", {}}, {"a\tb", {"a", "b"}}, {"\"a b\"c \"\"", {"a bc", ""}}, {"x\"", {"x"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(SplitArgs(text), words) << text;
}

}  // namespace
}  // namespace quill::testing
