#include "ui/help.h"

#include "core/editor_state.h"
#include "core/messages.h"
#include "core/screen.h"
#include "platform/console.h"
#include "platform/files.h"

namespace quill {

namespace {
std::string gSharedHelp;
}  // namespace

void SetSharedHelpFile(std::string path) {
  gSharedHelp = std::move(path);
}

void ShowHelp() {
  TextReader help;
  // A project's own help file wins; any failure to open it falls back.
  if (!help.Open(ed.StartDir + "quidoc.hlp") && (gSharedHelp.empty() || !help.Open(gSharedHelp))) {
    ShowError(20);
    RedrawText(1);
    return;
  }
  Console& c = Con();
  c.SetForeground(15);
  c.SetBackground(0);
  c.ClearWindow();
  std::string line;
  do {
    help.ReadLineInto(line, 255);
    c.WriteRaw(line);
    c.Write("\r\n");
  } while (!help.Eof());
  WaitKey();
  RedrawText(1);
  help.Close();
}

}  // namespace quill
