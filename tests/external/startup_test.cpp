/*
 * Drives the real StartUp in a temporary directory and judges it by the console text, the editor's
 * state and the files it leaves. Start turns the end of the program into a return value: a hook
 * throws ProgramEnded in place of exiting, and -1 means that the editor came up. Answers are
 * queued as scripted keys before the call that asks for them. A successful start keeps the
 * directory's lock, so a test that starts the editor repeatedly calls ReleaseStartLock in between.
 * ExitTest builds on this and begins with a running editor.
 */
#include "external/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "asm/instr_db.h"
#include "core/document.h"
#include "core/name_list.h"
#include "core/screen.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;

// Start-up in an empty temporary directory made current, the console lines
// caught in `out`, and the program's end caught as ProgramEnded.
class StartupTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    oldCwd = fs::current_path();
    // The move must come before any Start, because StartUp takes no path and works in the current
    // directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ::unlink((dir + "newasm.as~").c_str());
    SetPlainOutput([this](std::string_view s) { out += s; });
    SetProgramExit(ThrowEnded);
  }
  void TearDown() override {
    ReleaseStartLock();
    SetProgramExit(nullptr);
    SetPlainOutput(nullptr);
    fs::current_path(oldCwd);
    EditorTest::TearDown();
  }
  void WriteConfig(const std::string& text) { WriteFileBytes(dir + "quill.cfg", text); }
  // The default names a src directory that is not made here, so a start asks the question about
  // it; an empty argument leaves the section out, which means the start-up directory and no
  // question.
  void WriteMinimalWorkspace(const std::string& workdir = "[WORKDIR]\nsrc\n") {
    WriteConfig("[TYPE]\nTasm\n" + workdir + "[INSDTB]\nx.ins\n");
    WriteFileBytes(dir + "x.ins", "mov\nadd\n");
  }
  // The exit code of a start-up that stopped, or -1 when it went through.
  int Start() {
    try {
      // Relies on ThrowEnded installed by SetUp; a real exit would take the test program with it.
      StartUp();
    } catch (const ProgramEnded& e) {
      return e.code;
    }
    return -1;
  }
  // The lines written after the banner.
  std::string AfterBanner() const {
    size_t banner = out.find("Starting Codequill 2.0b");
    // Returned in place of an assertion, so that the caller's comparison fails and prints the
    // output.
    if (banner == std::string::npos) return "no banner: " + out;
    size_t eol = out.find("\r\n", banner);
    return out.substr(eol + 2);
  }

  std::string out;
  fs::path oldCwd;
};

TEST_F(StartupTest, ReadyEditorFromTheSampleWorkspace) {
  fs::copy(fs::path(QUILL_SOURCE_DIR) / "data", dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_EQ(Start(), -1) << out;

  // The cursor hidden first, an empty line, then the banner, in CR LF lines.
  EXPECT_EQ(out.rfind("\x1b[?25l\r\nStarting Codequill 2.0b", 0), 0u) << out;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(AfterBanner(), "");
  // Pauses are added up in pausedMs: the exit test finds these 500 ms and 400 more.
  EXPECT_EQ(keys.pausedMs, 500);
  // Nothing reached the device yet: the editor screen appears at the first
  // wait for a key, after the console lines.
  EXPECT_EQ(keys.flushes, 0);

  EXPECT_EQ(ed.StartDir, dir);
  EXPECT_EQ(fs::current_path().string() + "/", dir);
  // Stays relative as configured and ends in a slash, whereas StartDir is absolute.
  EXPECT_EQ(ed.WorkDir, "src/");
  EXPECT_EQ(ed.InsDbPath, "x86.ins");
  EXPECT_TRUE(ed.TasmType);
  EXPECT_EQ(ed.WorkFilePath, dir + "newasm.as~");
  EXPECT_EQ(ReadFileBytes(dir + "newasm.as~"), "");
  EXPECT_TRUE(Exists(dir + "block$$$.tmp"));
  EXPECT_TRUE(Exists(LockFilePath()));
  EXPECT_EQ(ed.FileName, "NONAME##.ASM");
  EXPECT_EQ(ed.LineCount, 1);
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_EQ(ed.CursorCol, 1);
  EXPECT_FALSE(ed.ReplaceMode);
  EXPECT_TRUE(ed.AdjustOn);
  EXPECT_EQ(EditText(), "");
  EXPECT_TRUE(ed.SearchText.empty());
  EXPECT_NE(RowTrim(1).find("NONAME##.ASM"), std::string::npos);

  // The shipped database: short lower-case names, the directives among them.
  int names = 0;
  for (NameNode* n = ed.InstrList; n; n = n->Next, ++names) {
    EXPECT_LE(n->Name.size(), 10u);
    for (char c : n->Name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << n->Name;
  }
  // A lower bound and not the exact count: it catches a list that broke off early and lets the
  // database grow.
  EXPECT_GT(names, 300);
  for (const char* word : {"mov", "syscall", "cpuid", "section", "global", "db", "resb", "equ"})
    EXPECT_TRUE(IsInstruction(std::string("          ") + word, 11 + int(strlen(word)))) << word;
}

TEST_F(StartupTest, FatalStopsWriteTheirLinesAndTouchNoFile) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string lines;
  };
  const std::string noDb =
      "FATAL: Cannot open instruction set database.\r\n"
      "     : Section [INSDTB] in configfile missing?\r\n";
  const std::string noCfg =
      "FATAL: Config file \"quill.cfg\" missing.\r\n"
      "     : \"quill --init\" writes a ready one here.\r\n";
  // Each case spoils one thing. The lower-case [insdtb] shows that section names are matched
  // exactly, and the directories stand for names that exist but cannot be used as files.
  const Case cases[] = {
      {"no quill.cfg", [] {}, noCfg},
      {"quill.cfg a directory", [this] { mkdir((dir + "quill.cfg").c_str(), 0755); }, noCfg},
      {"no [INSDTB]", [this] { WriteConfig("[WORKDIR]\n.\n"); }, noDb},
      {"[INSDTB] lower case", [this] { WriteConfig("[insdtb]\nx.ins\n"); }, noDb},
      {"database missing", [this] { WriteConfig("[INSDTB]\nsub/x86.ins\n"); },
       "FATAL: Cannot open instruction set database: sub/x86.ins\r\n"
       "     : No such file or directory\r\n"},
      {"database a directory",
       [this] {
         WriteConfig("[INSDTB]\ndb\n");
         mkdir((dir + "db").c_str(), 0755);
       },
       "FATAL: Cannot open instruction set database: db\r\n"
       "     : Is a directory\r\n"},
      {"WorkFile cannot be made",
       [this] {
         // Without [WORKDIR] no question is asked, so the start gets as far as the work file.
         WriteMinimalWorkspace("");
         mkdir((dir + "newasm.as~").c_str(), 0755);
       },
       "FATAL: Cannot make temp file: " + dir + "newasm.as~\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // The old current directory has just been deleted, and a new one with the same name is not the
    // same directory; without this move the start would run in the deleted one.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    out.clear();
    keys.suspends = 0;
    c.prepare();
    EXPECT_EQ(Start(), 1);
    // The last bytes show the cursor again, which the start-up hid before its banner.
    EXPECT_EQ(AfterBanner(), c.lines + "\x1b[?25h");
    EXPECT_EQ(keys.suspends, 1);  // the terminal given back
    EXPECT_EQ(keys.flushes, 0);   // and the lines not covered by the editor screen
    EXPECT_FALSE(Exists(dir + "block$$$.tmp"));
    EXPECT_FALSE(Exists(dir + "quill$$$.lck"));
    // The last case puts a directory under this name; a regular file here would mean that a failed
    // start had made one.
    struct stat st {};
    if (stat((dir + "newasm.as~").c_str(), &st) == 0) {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
  }
}

TEST_F(StartupTest, MissingWorkDirQuestion) {
  struct Case {
    const char* what;
    std::string workdir;  // the value line
    // The first member marks an extended key, whose second member is then a scan code and not a
    // character; the third marks Ctrl. {true, 'y'} and {false, 25, true} must therefore not pass
    // for the letter y.
    KeyEvent answer;
    int code;  // -1: the editor starts
    // The mark "<StartDir>" stands for dir, whose name differs from run to run; the value is empty
    // where the start fails.
    std::string workDirAfter;
    bool made;
  };
  const Case cases[] = {
      {"y makes it", "newsrc", {false, 'y'}, -1, "newsrc/", true},
      {"Y makes it", "newsrc/", {false, 'Y'}, -1, "newsrc/", true},
      {"n refuses", "newsrc", {false, 'n'}, -1, "<StartDir>", false},
      {"an arrow refuses", "newsrc", {true, 72}, -1, "<StartDir>", false},
      {"the scan code of y is no y", "newsrc", {true, 'y'}, -1, "<StartDir>", false},
      {"Ctrl+Y is no y", "newsrc", {false, 25, true}, -1, "<StartDir>", false},
      {"a file in the way", "afile", {false, 'y'}, 1, "", false},
      {"a parent missing", "no/such", {false, 'y'}, 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The previous case may have started the editor, and its lock does not go away with the
    // deleted directory.
    ReleaseStartLock();
    out.clear();
    WriteMinimalWorkspace("[WORKDIR]\n" + c.workdir + "\n");
    WriteFileBytes(dir + "afile", "x");
    keys.Push(c.answer);
    EXPECT_EQ(Start(), c.code);
    EXPECT_FALSE(keys.HasKeys());  // the whole key taken, nothing left over
    // The question quotes the configured value as written: "newsrc" has no slash here, though
    // WorkDir becomes "newsrc/".
    std::string asked = "There is not [WORKDIR] \"" + c.workdir +
                        "\" directory. Make it?\r\nCurrent:" + dir + "\r\n";
    if (c.code == 1) {
      EXPECT_EQ(AfterBanner(), asked + "Cannot make work directory.\r\n\x1b[?25h");
      EXPECT_FALSE(Exists(dir + "newasm.as~"));
      continue;
    }
    EXPECT_EQ(AfterBanner(), asked);
    EXPECT_EQ(ed.WorkDir, c.workDirAfter == "<StartDir>" ? dir : c.workDirAfter);
    EXPECT_EQ(Exists(dir + "newsrc"), c.made);
    EXPECT_EQ(fs::current_path().string() + "/", dir);
    EXPECT_EQ(keys.flushes, 0);
  }
}

TEST_F(StartupTest, WorkDirValues) {
  ASSERT_EQ(mkdir((dir + "src").c_str(), 0755), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"[WORKDIR]\nsrc\n", "src/"}, {"[WORKDIR]\nsrc/\n", "src/"},
      {"[WORKDIR]\n/\n", "/"},      {"[WORKDIR]\n" + dir + "src\n", dir + "src/"},
      {"", "<StartDir>"},  // no section: no question, the start-up directory
  };
  for (const auto& [section, workDir] : cases) {
    SCOPED_TRACE(section);
    ReleaseStartLock();
    out.clear();
    WriteMinimalWorkspace(section);
    ASSERT_EQ(Start(), -1) << out;
    EXPECT_EQ(AfterBanner(), "");
    EXPECT_EQ(ed.WorkDir, workDir == "<StartDir>" ? dir : workDir);
    EXPECT_EQ(fs::current_path().string() + "/", dir);
  }
}

TEST_F(StartupTest, TypeMustBeExactlyTasm) {
  // The value is compared whole, so "Tasm " with one trailing blank is not Tasm.
  const std::pair<const char*, bool> cases[] = {
      {"[TYPE]\nTasm\n", true},
      {"[TYPE]\nTasm \n", false},
      {"[TYPE]\ntasm\n", false},
      {"[TYPE]\nNasm\n", false},
      {"", false},
  };
  for (auto [section, tasm] : cases) {
    // The work file the previous round left is empty, so it is not offered for recovery and no key
    // is needed.
    ReleaseStartLock();
    WriteConfig(std::string(section) + "[INSDTB]\nx.ins\n");
    WriteFileBytes(dir + "x.ins", "mov\n");
    ASSERT_EQ(Start(), -1) << out;
    EXPECT_EQ(ed.TasmType, tasm) << section;
  }
}

TEST_F(StartupTest, SecondEditorInTheSameDirectoryStopsAndLeavesTheFirstOnesFiles) {
  WriteMinimalWorkspace("[WORKDIR]\nsrc\n");
  // The first editor: its lock and its document.
  int first = open((dir + "quill$$$.lck").c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(first, 0);
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  WriteFileBytes(dir + "newasm.as~", "unsaved work\r\n");
  WriteFileBytes(dir + "block$$$.tmp", "0\r\n");

  EXPECT_EQ(Start(), 1);
  EXPECT_EQ(AfterBanner(), "FATAL: Another Codequill is running in this directory.\r\n\x1b[?25h");
  EXPECT_EQ(ReadFileBytes(dir + "newasm.as~"), "unsaved work\r\n");
  EXPECT_TRUE(Exists(dir + "quill$$$.lck"));
  EXPECT_FALSE(Exists(dir + "src"));  // not even the question was asked
  // Closing drops the lock but leaves the file, which is the stale state tried next.
  close(first);

  // Once the first has gone, a stale lock file is no obstacle, and the
  // first one's text is offered back.
  out.clear();
  // Two questions come now: one y makes the missing src, the other takes the text back.
  keys.PushText("yy");
  EXPECT_EQ(Start(), -1) << out;
  EXPECT_EQ(ReadFileBytes(dir + "newasm.as~"), "unsaved work\r\n");
}

class ExitTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    // No [WORKDIR], so the start asks nothing and the key queue is left to the tests.
    WriteMinimalWorkspace("");
    ASSERT_EQ(Start(), -1) << out;
  }
};

TEST_F(ExitTest, DeclinedExitChangesNothing) {
  Type("abc");
  Ext(45);
  Type("n");
  RunKeys();
  EXPECT_EQ(EditText(), "abc");
  EXPECT_TRUE(Exists(ed.WorkFilePath));
  EXPECT_TRUE(Exists(dir + "block$$$.tmp"));
  EXPECT_TRUE(Exists(dir + "quill$$$.lck"));
  EXPECT_EQ(keys.suspends, 0);
}

TEST_F(ExitTest, ConfirmedExitErasesTheTemporaryFilesAndEndsWithCodeZero) {
  Type("abc\r");
  Ext(45);
  Type("y");
  try {
    RunKeys();
    // Reached only if RunKeys returns, that is, if the confirmed exit came back to the editor.
    FAIL() << "did not end";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(keys.seen.back()[0].ch, 'A');  // "Are you sure? Exit?" was asked
  EXPECT_EQ(Con().RowText(1).substr(0, 20), std::string(20, ' '));
  EXPECT_EQ(At(1, 1).attr, 0x07);  // cleared in light grey on black
  // 500 come from the start-up in SetUp and 400 from leaving.
  EXPECT_EQ(keys.pausedMs, 500 + 400);
  EXPECT_FALSE(Exists(ed.WorkFilePath));
  EXPECT_FALSE(Exists(dir + "block$$$.tmp"));
  EXPECT_FALSE(Exists(dir + "quill$$$.lck"));
  EXPECT_EQ(keys.suspends, 1);
  // The show-cursor sequence is six bytes and must be the last thing written, or the user's shell
  // is left without a cursor.
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25h");
}

TEST_F(ExitTest, ExitWhenTheTemporaryFilesAreAlreadyGone) {
  ::unlink(ed.WorkFilePath.c_str());
  ::unlink((dir + "block$$$.tmp").c_str());
  // Both files were removed behind the editor's back; erasing them must not keep the program from
  // ending.
  Ext(45);
  Type("y");
  EXPECT_THROW(RunKeys(), ProgramEnded);
}

}  // namespace
}  // namespace quill::testing

namespace quill::testing {
namespace {

// A WorkFile left by a kill or a signal: offered back before anything else.
TEST_F(StartupTest, UnsavedTextIsOfferedForRecovery) {
  WriteMinimalWorkspace("");
  WriteFileBytes(dir + "newasm.as~", "kept\r\ntext\r\nhere\r\n");
  // The leftover of an interrupted rewrite is dropped, and the text offered comes from the work
  // file.
  WriteFileBytes(dir + "quilt$$$.tmp", "half a rewrite");
  keys.PushText("y");
  ASSERT_EQ(Start(), -1) << out;
  EXPECT_NE(out.find("newasm.as~ holds unsaved text. Recover it? (y/n)\r\n"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir + "newasm.as~"), "kept\r\ntext\r\nhere\r\n");
  // Three CR LF endings make three lines, with no empty fourth.
  EXPECT_EQ(ed.LineCount, 3);
  EXPECT_EQ(ed.CurLine, 1);
  EXPECT_FALSE(Exists(dir + "quilt$$$.tmp"));
  EXPECT_FALSE(Exists(dir + "newasm.bak"));
}

// Declined, the text goes to the first free backup name, never over an
// older backup, and the name is shown.
TEST_F(StartupTest, DeclinedRecoveryKeepsTheTextInANewBackupEachTime) {
  WriteMinimalWorkspace("");
  // The names in the order they are taken. The earlier rounds' backups stay, so the third round
  // finds two of them in use.
  const char* names[] = {"newasm.bak", "newasm.b01", "newasm.b02"};
  for (int run = 0; run < 3; ++run) {
    const std::string text = "run " + std::to_string(run) + "\r\n";
    WriteFileBytes(dir + "newasm.as~", text);
    keys.seen.clear();
    keys.PushText("nk");  // declines, then dismisses the note
    ASSERT_EQ(Start(), -1) << out;
    RunKeys();
    EXPECT_EQ(ReadFileBytes(dir + "newasm.as~"), "") << run;
    EXPECT_EQ(ed.LineCount, 1);
    EXPECT_EQ(ReadFileBytes(dir + names[run]), text) << run;
    const std::string note = std::string("Old text kept in ") + names[run];
    bool shown = false;
    for (const auto& screen : keys.seen) {
      std::string row;
      // The note stands at the start of row 1, so its cells are the first ones of the screen.
      for (size_t c = 0; c < note.size(); ++c) row += static_cast<char>(screen[c].ch);
      shown = shown || row == note;
    }
    EXPECT_TRUE(shown) << note;
    ReleaseStartLock();
  }
  EXPECT_EQ(ReadFileBytes(dir + "newasm.bak"), "run 0\r\n");
}

TEST_F(StartupTest, NothingToRecoverAsksNothing) {
  WriteMinimalWorkspace("");
  // A lone line end, a 0x1A byte or both count as no text, as the empty file does; a question
  // would need a key, and none is queued.
  for (const char* bytes : {"", "\r\n", "\x1a", "\r\n\x1a"}) {
    WriteFileBytes(dir + "newasm.as~", bytes);
    out.clear();
    ASSERT_EQ(Start(), -1) << out;
    EXPECT_EQ(AfterBanner(), "");
    EXPECT_FALSE(Exists(dir + "newasm.bak"));
    ReleaseStartLock();
  }
}

// A link planted under one of the editor's names never makes the editor
// write, create or lock the file it points to, whether or not that exists.
TEST_F(StartupTest, LinksUnderTheEditorsNamesAreNeverFollowed) {
  struct Case {
    const char* name;
    bool atStart;       // planted before start-up, else between keys
    const char* fatal;  // the start-up's last line, or null
    // Run after a successful start, to make the editor work on with the link in place; null where
    // the start is fatal.
    std::function<void(ScriptedBackend&)> keys;
  };
  // Under the lock's and the work file's names a link stops the start; under the two other names
  // the start goes on, and the link must merely not be followed.
  const Case cases[] = {
      {"quill$$$.lck", true, "FATAL: Lock file \"quill$$$.lck\" is a link.", nullptr},
      {"newasm.as~", true, "FATAL: Work file \"newasm.as~\" is a link.", nullptr},
      {"quilt$$$.tmp", true, nullptr, [](ScriptedBackend& k) { k.PushText("a\r"); }},
      {"quilt$$$.tmp", false, nullptr, [](ScriptedBackend& k) { k.PushText("a\r"); }},
      {"block$$$.tmp", true, nullptr, [](ScriptedBackend& k) { k.PushCtrl(2); }},
      {"block$$$.tmp", false, nullptr, [](ScriptedBackend& k) { k.PushCtrl(2); }},
  };
  WriteMinimalWorkspace("");
  const std::string victim = dir + "victim";
  for (const Case& c : cases) {
    for (bool victimExists : {true, false}) {
      const std::string what = std::string(c.name) + (c.atStart ? " at start" : " between keys") +
                               (victimExists ? ", to a file" : ", dangling");
      // Twelve rounds share one directory, so each clears the editor's files, and with them any
      // link left over.
      for (const char* n : {"quill$$$.lck", "newasm.as~", "quilt$$$.tmp", "block$$$.tmp"})
        ::unlink((dir + n).c_str());
      ::unlink(victim.c_str());
      if (victimExists) WriteFileBytes(victim, "victim's\r\n");
      const std::string link = dir + c.name;
      if (c.atStart) {
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
      }
      out.clear();
      const int code = Start();
      if (c.fatal) {
        EXPECT_EQ(code, 1) << what;
        EXPECT_EQ(AfterBanner(), std::string(c.fatal) + "\r\n\x1b[?25h") << what;
      } else {
        ASSERT_EQ(code, -1) << what << out;
        // The editor may have made its own file under this name, and symlink fails on a name that
        // exists.
        if (!c.atStart) {
          ::unlink(link.c_str());
          ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
        }
        c.keys(keys);
        RunKeys();
      }
      // With a dangling link, a file appearing here means that something was created through the
      // link.
      EXPECT_EQ(Exists(victim), victimExists) << what;
      if (victimExists) {
        EXPECT_EQ(ReadFileBytes(victim), "victim's\r\n") << what;
      }
      ReleaseStartLock();
    }
  }
}

}  // namespace
}  // namespace quill::testing
