#include "app/main_loop.h"

#include "app/menus.h"
#include "asm/adjust.h"
#include "commands/blocks.h"
#include "commands/file_commands.h"
#include "commands/prompt.h"
#include "commands/search.h"
#include "core/commit_burst.h"
#include "core/cursor.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/screen.h"
#include "core/undo.h"
#include "external/startup.h"
#include "external/tools.h"
#include "platform/console.h"
#include "ui/help.h"
#include "ui/output_view.h"

namespace quill {

namespace {

void CtrlKey(uint8_t code) {
  switch (code) {
    case 2:
      MarkBlockBegin();
      break;
    case 11:
      MarkBlockEnd();
      break;
    case 21:
      ConvertBlock();
      break;
    case 3:
      PasteBlock();
      break;
    case 24:
      MoveBlock();
      break;
    case 4:
      DeleteBlock(false);
      break;
    case 25:
      DeleteLine();
      break;
    case 26:
      Undo();
      break;
    case 18:
      Redo();
      break;
    default:
      break;  // Ctrl+M (Enter) and the rest do nothing
  }
}

void ExtendedKey(uint8_t scan) {
  switch (scan) {
    case 72:
      LineUp();
      break;
    case 80:
      LineDown();
      break;
    case 75:
      CursorLeft();
      break;
    case 77:
      CursorRight();
      break;
    case 71:
      CursorHome();
      break;
    case 79:
      CursorEnd();
      break;
    case 73:
      PageUp();
      break;
    case 81:
      PageDown();
      break;
    case 83:
      DeleteChar();
      break;
    case 17:
      ChngIOmode();
      break;
    case 120:
      FetchLine();
      break;
    case 16:
      ClearEditLine();
      break;
    case 46:
      ChngColums();
      break;
    case 22:
      ConverText(1, ed.LineCount);
      break;
    case 38:
      LoadPrompt();
      break;
    case 31:
      SavePrompt();
      break;
    case 30:
      ChangeDirPrompt();
      break;
    case 49:
      ClearText();
      break;
    case 19:
      SearchPrompt();
      break;
    case 20:
      AsmPrompt();
      break;
    case 23:
      LinkPrompt();
      break;
    case 32:
      DebugPrompt();
      break;
    case 18:
      ExecPrompt();
      break;
    case 45:
      ExitProgram();
      break;
    case 59:
      ShowHelp();
      break;
    case 68:
      MenuBar();
      break;
    case 66:
      NextDiagnostic();
      break;
    case 65:
      PrevDiagnostic();
      break;
    case 34:
      GoToLinePrompt();
      break;
    case 24:
      ShowLastOutput();
      break;
    default:
      break;  // no sound
  }
}

void PlainKey(uint8_t code) {
  switch (code) {
    case 9:
      TabToStop();
      break;
    case 13:
      AcceptLine();
      break;
    case 8:
      BackspaceChar();
      break;
    default:
      if (code >= 32) {
        TypeChar(code);
      } else {
        Con().Beep(330, 50);
      }
  }
}

}  // namespace

void MainLoopStep() {
  Console& c = Con();
  // While a burst is pending and more keys wait, nothing is painted: the
  // user sees none of it before the burst ends, and the step that ends it
  // paints the screen whole.
  if (!BurstPending() || !KeyWaitingNow()) {
    DrawEditLine();
    // WorkFile is never behind while the editor waits.
    if (BurstPending()) {
      FlushBurst();
      DrawEditLine();
    }
    do {
      ShowClock();
      ShowPosition();
    } while (!c.IdleWait());
  }
  const bool ctrl = c.CtrlHeld();
  ed.LastKey = c.ReadKey();
  // Only typing and Enter in editing mode leave a burst pending: every other
  // command may read WorkFile.
  const bool enter = !ctrl && ed.LastKey == 13 && ed.PromptMode == 0 && !ed.ReplaceMode;
  // Asked once a key: on a terminal it is a system call.
  const bool tooSmall = c.TooSmall();
  if (BurstPending() && !enter && (ctrl || ed.LastKey < 32 || tooSmall)) {
    // The key finds the screen, the cursor and the colours as the commits
    // made one by one would have left them.
    const uint8_t key = ed.LastKey;
    FlushBurst();
    DrawEditLine();
    ShowClock();
    ShowPosition();
    ed.LastKey = key;
  }
  if (tooSmall) {
    // The user cannot see the document: nothing may change it unseen. Alt+X
    // still leaves, as always.
    const bool extended = ed.LastKey == 0;
    if (extended) ed.LastKey = c.ReadKey();
    if (extended && !ctrl && ed.LastKey == 45) {
      ExitProgram();
    } else {
      c.Beep(330, 50);
    }
    return;
  }
  AllowBurst(enter);
  if (ctrl) {
    CtrlKey(ed.LastKey);
  } else if (ed.LastKey == 0) {
    ed.LastKey = c.ReadKey();
    ExtendedKey(ed.LastKey);
  } else {
    PlainKey(ed.LastKey);
  }
  AllowBurst(false);
  EndOfCommand();
}

void MainLoop() {
  for (;;) MainLoopStep();
}

void AcceptLine() {
  switch (ed.PromptMode) {
    case 0:
      StoreEditLine();
      break;
    case 1:
      ApplyColumns();
      break;
    case 2:
      LoadFile();
      break;
    case 3:
      SaveFile();
      break;
    case 4:
      ChangeDir();
      break;
    case 5:
      RunAsm();
      break;
    case 6:
      RunLink();
      break;
    case 7:
      FindText();
      break;
    case 8:
      RunExec();
      break;
    case 9:
      RunDebug();
      break;
    case 10:
      GoToLine();
      break;
    default:
      break;
  }
}

}  // namespace quill
