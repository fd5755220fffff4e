/*
 * Shows errors, warnings, questions and progress notes on the status line. ShowError turns a code
 * into text and hands it to ShowNote, which beeps, waits for a key and draws the status bar again.
 * Confirm waits in the same way and takes its answer from ed.LastKey. ShowMessage neither waits
 * nor restores the bar.
 */
#include "core/messages.h"

#include "core/editor_state.h"
#include "core/screen.h"
#include "platform/console.h"

namespace quill {

std::string ErrorMessage(unsigned code) {
  switch (code) {
    case 1:
      return "Comment too long";
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "File name too long";
    case 5:
      return "Acces denied";
    case 6:
      return "Invalid handle";
    case 8:
      return "Not enough memory";
    case 9:
      return "Cannot make temp file";
    case 10:
      return "Invalid environment";
    case 11:
      return "Invalid format";
    case 12:
      return "String not found";
    case 18:
      return "No more files";
    case 20:
      return "Help file not found";
    case 22:
      return "Cannot change directory";
    case 23:
      return "Bad input";
    case 24:
      return "Disk writing error";
    case 25:
      return "Cannot make work directory";
    case 40:
      return "Config file \"quill.cfg\" missing";
    case 41:
      return "[ASM] section in config \"quill.cfg\" missing";
    case 42:
      return "[LINK] section in config \"quill.cfg\" missing";
    case 43:
      return "[DEBUG] section in config \"quill.cfg\" missing";
    // Codes without a case, such as 7 or 13, still get a text, so the caller need not check the
    // range.
    default:
      return "Unknown error!";
  }
}

void ShowError(uint8_t code) {
  ShowNote(ErrorMessage(code));
  // Cleared once the note has been shown, whatever code was passed, so that a pending error is not
  // reported twice.
  ed.PendingError = 0;
}

void ShowNote(std::string_view text) {
  Console& c = Con();
  c.SetForeground(15);
  c.SetBackground(0);
  ClearStatusLine();
  c.MoveCursor(1, 1);
  c.Write(text);
  c.Beep(880, 200);
  WaitKey();
  ShowStatusBar();
}

bool Confirm(std::string_view what) {
  Console& c = Con();
  ShowStatusBar();
  c.MoveCursor(1, 1);
  c.Write("Are you sure? ");
  c.WriteRaw(what);
  c.Write("?");
  c.Beep(550, 40);
  WaitKey();
  // Taken before the bar is drawn again, because LastKey is also working storage. Any key but y or
  // Y means no.
  bool yes = ed.LastKey == 'y' || ed.LastKey == 'Y';
  ShowStatusBar();
  return yes;
}

void ShowMessage(std::string_view text) {
  Console& c = Con();
  c.MoveCursor(1, 1);
  c.WriteRaw(text);
  c.Flush();  // a progress note must be seen before the work it announces
}

}  // namespace quill
