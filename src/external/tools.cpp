#include "external/tools.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "commands/file_commands.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/messages.h"
#include "core/prompt_line.h"
#include "core/screen.h"
#include "external/config.h"
#include "external/run_program.h"
#include "external/startup.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal.h"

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

LastRun gLast;

constexpr int kStatusWidth = 43;  // up to the file name in column 45

// Text of unknown origin on the status line, left of the file name.
void ShowStatusText(std::string_view text) {
  Console& c = Con();
  std::string shown;
  for (unsigned char b : text) {
    if (shown.size() == kStatusWidth) break;
    shown.push_back(b < 32 || b == 127 ? '?' : static_cast<char>(b));
  }
  shown.resize(kStatusWidth, ' ');
  c.SetForeground(15);
  c.SetBackground(0);
  c.MoveCursor(1, 1);
  c.WriteRaw(shown);
}

// ShowError's presentation, with the program that failed to start named:
// "File not found" alone would not say which of the tools is missing.
void ShowStartError(uint8_t code, const std::string& program) {
  Console& c = Con();
  std::string name = program;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (size_t slash = name.rfind('/'); slash != std::string::npos && name.size() > 1)
    name.erase(0, slash + 1);
  c.SetForeground(15);
  c.SetBackground(0);
  ClearStatusLine();
  c.MoveCursor(1, 1);
  std::string text = ErrorMessage(code);
  if (!name.empty()) text += ": " + name;
  if (text.size() > 79) text.resize(79);
  c.WriteRaw(text);
  c.Beep(880, 200);
  WaitKey();
  ShowStatusBar();
  ed.PendingError = 0;
}

// Moves to the diagnostic's line if it is the document's; a fresh screen
// (repaint) is painted in any case.
void ShowDiagnostic(int index, bool repaint) {
  const Diagnostic& d = gLast.diagnostics[static_cast<size_t>(index)];
  // After a Load or New the numbers name lines of a document that is gone.
  if (d.belongsToDocument && d.line > 0 && gLast.document == ed.DocumentSerial) {
    ed.CurLine = std::clamp<LineNo>(d.line, 1, ed.LineCount);
    repaint = true;
  }
  if (repaint) {
    RedrawText(1);
  } else {
    ShowStatusBar();
  }
  std::string text =
      std::to_string(index + 1) + "/" + std::to_string(gLast.diagnostics.size()) + " ";
  // Another file's place is named; the document's is where the cursor is.
  if (!d.belongsToDocument && !d.file.empty())
    text += d.file + (d.line > 0 ? ":" + std::to_string(d.line) : "") + ": ";
  ShowStatusText(text + d.kind + ": " + d.text);
}

std::string CurrentDir() {
  std::string dir(4096, '\0');
  if (!getcwd(dir.data(), dir.size())) return ed.StartDir;
  dir.resize(dir.find('\0'));
  return dir;
}

// RunProgram with the words given apart from the text shown: the file names
// that a tool run adds are one word each, whatever blanks they hold.
RunOutcome RunWords(const std::string& path, const std::string& cmdLine,
                    const std::vector<std::string>& words, OutputCapture* capture = nullptr) {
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
  if (capture) capture->relayFd = term ? term->fd() : -1;
  const RunOutcome outcome = SpawnAndWait(ProgramFile(program), words, capture);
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
  if (outcome.startError != 0) {
    ShowStartError(ExecErrorCode(outcome.startError), program);
  } else if (outcome.Succeeded()) {
    ShowMessage("Exec successful.");
    c.Write("\r\n");
    c.Pause(400);
  }
  return outcome;
}

// ASM, LINK and DEBUG: the configured program with the typed arguments and,
// in the Tasm dialect, the file names. The assembler's and the linker's
// output is kept for the diagnostics; the debugger keeps the terminal whole.
void RunTool(const std::string& section, std::string& memory, const std::string& ext, bool dropLast,
             bool withSource, bool captured) {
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
  if (program.empty()) {
    ClearEditLine();
    RedrawText(1);
    return;
  }
  OutputCapture capture;
  const RunOutcome outcome = RunWords(program + " ", cmdLine, words, captured ? &capture : nullptr);
  ClearEditLine();
  if (captured && outcome.startError == 0) {
    // A diagnostic on the status line says more than the exit code.
    if (TakeToolOutput(capture.text, capture.truncated, CurrentDir())) return;
  } else {
    RedrawText(1);
  }
  ReportEnd(outcome);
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

RunOutcome RunProgram(const std::string& path, const std::string& cmdLine) {
  return RunWords(path, cmdLine, SplitArgs(cmdLine));
}

void ReportEnd(const RunOutcome& outcome) {
  const std::string text = OutcomeText(outcome);
  if (text.empty()) return;
  ShowStatusText(text);
  Con().Beep(880, 200);
}

const LastRun& LastToolRun() {
  return gLast;
}

void ForgetLastRun() {
  gLast = LastRun{};
}

bool TakeToolOutput(const std::string& output, bool truncated, const std::string& runDir) {
  gLast.ran = true;
  gLast.output = output;
  gLast.truncated = truncated;
  gLast.diagnostics = ReadDiagnostics(output, {ed.WorkFilePath, runDir});
  gLast.current = -1;
  gLast.document = ed.DocumentSerial;
  const auto& ds = gLast.diagnostics;
  auto first = std::find_if(ds.begin(), ds.end(), IsError);
  if (first == ds.end())
    first =
        std::find_if(ds.begin(), ds.end(), [](const Diagnostic& d) { return d.kind == "warning"; });
  if (first == ds.end()) {
    RedrawText(1);
    return false;
  }
  gLast.current = static_cast<int>(first - ds.begin());
  ShowDiagnostic(gLast.current, true);
  return true;
}

void NextDiagnostic() {
  if (gLast.current + 1 >= static_cast<int>(gLast.diagnostics.size())) {
    Con().Beep(330, 50);
    return;
  }
  ShowDiagnostic(++gLast.current, false);
}

void PrevDiagnostic() {
  if (gLast.current <= 0) {
    Con().Beep(330, 50);
    return;
  }
  ShowDiagnostic(--gLast.current, false);
}

void RunAsm() {
  RunTool("[ASM]", ed.AsmArgs, ed.TasmType ? "obj" : "", false, true, true);
}
void RunLink() {
  RunTool("[LINK]", ed.LinkArgs, ed.TasmType ? "obj" : "", false, false, true);
}
void RunDebug() {
  RunTool("[DEBUG]", ed.DebugArgs, "", true, false, false);
}

void RunExec() {
  std::string args, base;
  SplitToolLine(args, base, "exe");
  const RunOutcome outcome = RunProgram(ed.WorkDir + base, args);
  ClearEditLine();
  RedrawText(1);
  ReportEnd(outcome);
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
  RunOutcome outcome;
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
    outcome = SpawnAndWait(ProgramFile(shell), {});
    c.Resume();
    SetCursorShape(false);
  }
  c.SetForeground(15);
  c.SetBackground(0);
  RestoreScreen();
  // A shell that cannot start would otherwise leave no trace at all. Its
  // exit status is that of the last command typed, which says nothing of
  // the shell; a signal that ended it does.
  if (outcome.startError != 0) {
    ShowStartError(ExecErrorCode(outcome.startError), shell);
  } else if (outcome.signal != 0) {
    ReportEnd(outcome);
  }
}

}  // namespace quill
