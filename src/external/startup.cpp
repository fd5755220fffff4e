#include "external/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "asm/instr_db.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/messages.h"
#include "core/screen.h"
#include "core/undo.h"
#include "external/config.h"
#include "platform/console.h"
#include "platform/files.h"

namespace quill {

namespace {

std::function<void(std::string_view)> gPlainOut;
void (*gProgramExit)(int) = nullptr;

int gLockFd = -1;
std::string gLockPath;
std::string gStartNote;  // shown once the editor screen is up

void PlainBytes(std::string_view bytes) {
  if (gPlainOut) gPlainOut(bytes);
}

void PlainLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  PlainBytes(line);
}

// Writes the last line of a failed start and stops.
[[noreturn]] void FatalLine(std::string_view text) {
  PlainLine(text);
  FatalStop();
}

std::string CurrentDir() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return {};
  std::string dir = cwd.get();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The directory prefix as the current directory, for the checks of start-up.
bool EnterDir(const std::string& dir) {
  return chdir(StripDirSlash(dir).c_str()) == 0;
}

// Back in StartDir; failing that, nothing relative can be trusted.
void BackToStartDir() {
  if (!EnterDir(ed.StartDir)) FatalIoStop(errno, ed.StartDir);
}

enum class LockResult { kHeld, kBusy, kUnavailable, kLink };

LockResult TakeStartLock() {
  const std::string path = LockFilePath();
  // An editor leaving erases the file; one that opened it just before may
  // then hold a lock on a file nobody else sees, so check that the locked
  // file is still the one of that name.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Never through a link: it could make or lock a file of anybody's.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ELOOP ? LockResult::kLink : LockResult::kUnavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      close(fd);
      return err == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnavailable;
    }
    struct stat held {
    }, named{};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      gLockFd = fd;
      gLockPath = path;
      return LockResult::kHeld;
    }
    close(fd);
  }
  return LockResult::kUnavailable;
}

// The question for a [WORKDIR] that names no directory; true for y or Y.
bool AskMakeWorkDir() {
  PlainLine("There is not [WORKDIR] \"" + ed.WorkDir + "\" directory. Make it?");
  PlainLine("Current:" + ed.StartDir);
  Backend* keys = Con().backend();
  if (!keys) return false;
  // Straight from the device: the memory screen must not reach the terminal
  // yet, and an extended key is taken whole.
  KeyEvent k = keys->ReadKey();
  return !k.extended && !k.ctrl && !k.unmappable && (k.code == 'y' || k.code == 'Y');
}

void CheckWorkDir() {
  if (EnterDir(ed.WorkDir)) {
    BackToStartDir();
    return;
  }
  if (ed.WorkDir == kNoValue) {
    // No section: the sources live beside quill.cfg.
    BackToStartDir();
    ed.WorkDir = ed.StartDir;
    return;
  }
  if (AskMakeWorkDir()) {
    if (mkdir(StripDirSlash(ed.WorkDir).c_str(), 0777) != 0)
      FatalLine("Cannot make work directory.");
  } else {
    ed.WorkDir = ed.StartDir;
  }
}

// A WorkFile of one empty line holds nothing worth asking about.
bool HoldsText(const std::string& path) {
  TextReader wf;
  if (!wf.Open(path) || wf.Eof()) return false;
  if (!wf.ReadLine(1).empty()) return true;
  return !wf.Eof();
}

bool AskRecover() {
  PlainLine("newasm.as~ holds unsaved text. Recover it? (y/n)");
  Backend* keys = Con().backend();
  if (!keys) return false;
  KeyEvent k = keys->ReadKey();
  return !k.extended && !k.ctrl && !k.unmappable && (k.code == 'y' || k.code == 'Y');
}

// Gives the old WorkFile a name of its own without replacing any file.
bool MoveToBackup(const std::string& backup) {
  if (link(ed.WorkFilePath.c_str(), backup.c_str()) == 0)
    return unlink(ed.WorkFilePath.c_str()) == 0;
  if (errno == EEXIST) return false;
  // A file system without hard links: the name was free a moment ago.
  struct stat st {};
  return lstat(backup.c_str(), &st) != 0 && rename(ed.WorkFilePath.c_str(), backup.c_str()) == 0;
}

}  // namespace

std::string BackupPath() {
  for (int i = 0; i < 100; ++i) {
    std::string name = "newasm.bak";
    if (i > 0) name = std::string("newasm.b") + char('0' + i / 10) + char('0' + i % 10);
    struct stat st {};
    if (lstat((ed.StartDir + name).c_str(), &st) != 0) return ed.StartDir + name;
  }
  return {};
}

bool RecoverOrStartEmpty() {
  const std::string& path = ed.WorkFilePath;
  ReleaseWorkFile();
  // Whatever is left of an interrupted rewrite is not the document.
  unlink(ScratchFilePath().c_str());
  struct stat st {};
  const bool found = lstat(path.c_str(), &st) == 0;
  if (found && S_ISLNK(st.st_mode)) FatalLine("FATAL: Work file \"newasm.as~\" is a link.");
  std::string backup;
  if (found && S_ISREG(st.st_mode) && HoldsText(path)) {
    if (AskRecover()) return true;
    backup = BackupPath();
    if (backup.empty() || !MoveToBackup(backup))
      FatalLine("FATAL: Cannot keep the old text of \"newasm.as~\" in a backup file.");
  }
  TextWriter wf;
  if (!wf.Create(path) || !wf.Close()) FatalLine("FATAL: Cannot make temp file: " + path);
  if (!backup.empty()) gStartNote = "Old text kept in " + backup.substr(ed.StartDir.size());
  return false;
}

void SetPlainOutput(std::function<void(std::string_view)> out) {
  gPlainOut = std::move(out);
}

void SetProgramExit(void (*fn)(int)) {
  gProgramExit = fn;
}

void EndProgram(int code) {
  if (gProgramExit) gProgramExit(code);
  std::exit(code);
}

void ReleaseStartLock() {
  if (gLockFd < 0) return;
  unlink(gLockPath.c_str());
  close(gLockFd);
  gLockFd = -1;
  gLockPath.clear();
}

void SetCursorShape(bool visible) {
  PlainBytes(visible ? "\x1b[?25h" : "\x1b[?25l");
}

void FatalStop() {
  SetCursorShape(true);
  ReleaseStartLock();
  // The device directly: a console flush would bring up the editor screen
  // and hide the lines just written.
  if (Backend* b = Con().backend()) b->Suspend();
  EndProgram(1);
}

void StartUp() {
  SetCursorShape(false);
  PlainLine("");
  PlainLine("Starting Codequill 2.0b  (c) the Codequill makers; free to use and to share.");
  if (Backend* b = Con().backend()) b->Pause(500);

  ed.StartDir = CurrentDir();
  if (ed.StartDir.empty()) FatalLine("FATAL: Cannot read the current directory.");

  {
    TextReader cfg;
    if (!cfg.Open("quill.cfg")) {
      PlainLine("FATAL: Config file \"quill.cfg\" missing.");
      FatalLine("     : \"quill --init\" writes a ready one here.");
    }
  }
  // Before any file is touched: a second editor here would truncate the
  // first one's WorkFile. A directory that takes no lock file cannot take
  // WorkFile either, and the step that creates it says so.
  const LockResult lock = TakeStartLock();
  if (lock == LockResult::kBusy)
    FatalLine("FATAL: Another Codequill is running in this directory.");
  if (lock == LockResult::kLink) FatalLine("FATAL: Lock file \"quill$$$.lck\" is a link.");

  ed.PrevFileName = "NONAME##.ASM";
  ed.WorkFilePath = ed.StartDir + "newasm.as~";
  ed.TasmType = ConfigValue("[TYPE]") == "Tasm";
  ed.WorkDir = ConfigValue("[WORKDIR]");
  ed.InsDbPath = ConfigValue("[INSDTB]");
  CheckWorkDir();
  if (ed.WorkDir.empty() || ed.WorkDir.back() != '/') ed.WorkDir += '/';

  if (!LoadInstrList()) {
    const int err = errno;
    // Without the section there is no file to name.
    if (ed.InsDbPath == kNoValue) {
      PlainLine("FATAL: Cannot open instruction set database.");
      FatalLine("     : Section [INSDTB] in configfile missing?");
    }
    PlainLine("FATAL: Cannot open instruction set database: " + ed.InsDbPath);
    FatalLine(std::string("     : ") + std::strerror(err));
  }

  const bool recovered = RecoverOrStartEmpty();
  TextReader wf;
  OpenWorkFile(wf);
  ed.MenuSel.fill(1);
  ed.FileName = ed.PrevFileName;
  CountLines(wf);
  wf.Close();
  StartUndoJournal(recovered);
  ed.BlockBegin = 1;
  ed.BlockEnd = 0;
  WriteBlockFile();
  ed.CurLine = 1;
  ed.CursorCol = 1;
  RedrawText(1);
  ed.RoomFlag = true;
  ed.ReplaceMode = false;
  ed.AdjustOn = true;
  ed.EditBuf.Clear();
  ed.SearchText.clear();
  if (!gStartNote.empty()) {
    ShowNote(gStartNote);
    gStartNote.clear();
  }
}

void ExitProgram() {
  if (!Confirm(ed.Modified ? "Discard changes and exit" : "Exit")) return;
  ShowMessage("Exiting...");
  Con().Pause(400);
  ReleaseWorkFile();
  EraseFile(ed.WorkFilePath);
  EraseFile(BlockFilePath());
  EraseFile(ScratchFilePath());
  EndUndoJournal();
  // Last: until the temporary files are gone, no other editor may start here.
  ReleaseStartLock();
  SetCursorShape(true);
  Console& c = Con();
  c.Dim();
  c.SetWindow(1, 1, kCols, kRows);
  c.ClearWindow();
  c.Suspend();
  EndProgram(0);
}

}  // namespace quill
