#include "external/tools.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "commands/file_commands.h"
#include "commands/prompt.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "core/screen.h"
#include "external/config.h"
#include "external/run_program.h"
#include "external/startup.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "ui/messages.h"

namespace quill {

namespace {

void Start(const std::string& text, uint8_t mode, uint8_t minCol) {
  StartPrompt(text);
  ed.PromptMode = mode;
  ed.MinCol = minCol;
}

// The terminal behind the console, when there is one: the program's output
// appears on its normal screen, which the memory screen never reaches.
TerminalBackend* Terminal() {
  return dynamic_cast<TerminalBackend*>(Con().backend());
}

// Cell bytes as the glyphs they show, so that no byte of a name or an
// argument reaches the terminal as a control code.
std::string Glyphs(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) AppendUtf8(out, Cp437ToUnicode(b));
  return out;
}

void WriteTerminal(TerminalBackend* term, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(term->fd(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

constexpr std::string_view kClearNormalScreen = "\x1b[0m\x1b[H\x1b[2J";

// The file to start for a program path. Every relative path the
// editor holds (quill.cfg's values, WorkDir) is meant from StartDir, but the
// directory picker leaves another directory current.
std::string ProgramFile(std::string path) {
  if (!path.empty() && path[0] != '/' && path.find('/') != std::string::npos)
    path = ed.StartDir + path;
  return path;
}

// RunProgram with the words given apart from the text shown: the file names
// that a tool run adds are one word each, whatever blanks they hold.
void RunWords(const std::string& path, const std::string& cmdLine,
              const std::vector<std::string>& words) {
  Console& c = Con();
  c.ClearWindow();
  ShowMessage("Exec:");
  c.Write("\r\n");
  c.WriteRaw(path + cmdLine);
  c.Write("\r\n");
  c.Dim();
  SetCursorShape(true);
  c.Suspend();
  TerminalBackend* term = Terminal();
  if (term) {
    WriteTerminal(term,
                  std::string(kClearNormalScreen) + "Exec:\r\n" + Glyphs(path + cmdLine) + "\r\n");
  }
  std::string program = path;
  if (!program.empty() && program.back() == ' ') program.pop_back();
  const int err = SpawnAndWait(ProgramFile(program), words);
  c.Resume();
  c.Brighten();
  SetCursorShape(false);
  c.Write("Press any key...");
  if (term) {
    // Under the program's output, which stays in sight until the key: the
    // editor's screen comes back with the next paint.
    WriteTerminal(term, "\r\nPress any key...");
    KeyEvent k = term->ReadKey();
    ed.LastKey = k.extended ? 0 : k.code;
  } else {
    WaitKey();
  }
  c.ClearWindow();
  if (err != 0) {
    ShowError(ExecErrorCode(err));
    return;
  }
  ShowMessage("Exec successful.");
  c.Write("\r\n");
  c.Pause(400);
}

// ASM, LINK and DEBUG: the configured program with the typed arguments and,
// in the Tasm dialect, the file names.
void RunTool(const std::string& section, std::string& memory, const std::string& ext, bool dropLast,
             bool withSource) {
  std::string args, base;
  SplitToolLine(args, base, ext);
  if (dropLast && !base.empty()) base.pop_back();
  memory = args;
  std::string cmdLine = args;
  std::vector<std::string> words = SplitArgs(args);
  if (ed.TasmType) {
    if (withSource) {
      cmdLine += " " + ed.WorkFilePath;
      words.push_back(ed.WorkFilePath);
    }
    cmdLine += " " + ed.WorkDir + base;
    words.push_back(ed.WorkDir + base);
  }
  const std::string program = ConfigValue(section);
  if (!program.empty()) RunWords(program + " ", cmdLine, words);
  ClearEditLine();
  RedrawText(1);
}

}  // namespace

void AsmPrompt() {
  Start("ASM:" + ed.AsmArgs, 5, 5);
}
void LinkPrompt() {
  Start("LINK:" + ed.LinkArgs, 6, 6);
}
void DebugPrompt() {
  Start("DEBUG:" + ed.DebugArgs, 9, 7);
}
void ExecPrompt() {
  Start("Exec (" + ShownFileName() + "):", 8, 21);
}

void SplitToolLine(std::string& args, std::string& base, const std::string& ext) {
  // The prompt's own colon stands just before MinCol; a FileName holding a
  // ':' must not move the start of the arguments into the prompt.
  int colon = ed.MinCol - 1;
  if (colon < 1 || ed.EditBuf.At(colon) != ':') {
    colon = 1;
    while (colon <= 80 && ed.EditBuf[colon] != ':') ++colon;
  }
  args.clear();
  for (int col = colon + 1; col <= 80 && ed.EditBuf[col] != 0; ++col)
    args.push_back(static_cast<char>(ed.EditBuf[col]));
  base.clear();
  for (size_t i = 0; i < ed.FileName.size() && i < 12; ++i) {
    base.push_back(ed.FileName[i]);
    if (ed.FileName[i] == '.') break;
  }
  base += ext;
}

void RunProgram(const std::string& path, const std::string& cmdLine) {
  RunWords(path, cmdLine, SplitArgs(cmdLine));
}

void RunAsm() {
  RunTool("[ASM]", ed.AsmArgs, ed.TasmType ? "obj" : "", false, true);
}
void RunLink() {
  RunTool("[LINK]", ed.LinkArgs, ed.TasmType ? "obj" : "", false, false);
}
void RunDebug() {
  RunTool("[DEBUG]", ed.DebugArgs, "", true, false);
}

void RunExec() {
  std::string args, base;
  SplitToolLine(args, base, "exe");
  RunProgram(ed.WorkDir + base, args);
  ClearEditLine();
  RedrawText(1);
}

void DosShell() {
  Console& c = Con();
  c.ClearWindow();
  SetCursorShape(true);
  c.Dim();
  c.ClearWindow();
  std::string shell;
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      shell = v;
      break;
    }
  }
  int err = 0;
  if (shell.empty()) {
    c.Write("Can't find shell!\r\n");
    SetCursorShape(false);
    WaitKey();
  } else {
    c.Write("Type EXIT to return to Codequill...\r\n");
    c.Suspend();
    if (TerminalBackend* term = Terminal())
      WriteTerminal(term,
                    std::string(kClearNormalScreen) + "Type EXIT to return to Codequill...\r\n");
    err = SpawnAndWait(ProgramFile(shell), {});
    c.Resume();
    SetCursorShape(false);
  }
  c.SetForeground(15);
  c.SetBackground(0);
  RestoreScreen();
  // A shell that cannot start would otherwise leave no trace at all.
  if (err != 0) ShowError(ExecErrorCode(err));
}

}  // namespace quill
