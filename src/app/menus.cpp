/*
 * Runs the menu bar as nested loops that talk through one MenuState. MenuBar paints the bar and
 * calls RunMenu, which fills the rows, lets PullDown move the highlight and passes the chosen row
 * to RunItem. Key and Switch tell the outer loops what follows: Esc closes the whole menu, while
 * Switch makes MenuBar open a pull-down at once without waiting for a key. The choices outlive the
 * menu in ed.MenuSel, where entry 1 is the bar's menu and entry menu + 1 is that menu's row.
 */
#include "app/menus.h"

#include <algorithm>
#include <array>

#include "asm/adjust.h"
#include "commands/file_commands.h"
#include "commands/search.h"
#include "core/cursor.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/screen.h"
#include "external/startup.h"
#include "external/tools.h"
#include "platform/console.h"
#include "ui/help.h"
#include "ui/pickers.h"
#include "ui/windows.h"

namespace quill {

namespace {

constexpr int kBlack = 0, kLightGrey = 7, kWhite = 15;
constexpr uint8_t kEnter = 13, kEsc = 27;
// Scan codes, matched with IsExt: 75 is also the letter K, so the number alone does not tell an
// arrow.
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
constexpr int kMenus = 5;
constexpr std::string_view kBarItems[kMenus] = {"  File  ", "  Edit  ", "  Options  ", "  Tools  ",
                                                "  Help  "};

// What MenuBar and its pull-downs share while the menu is open.
struct MenuState {
  std::array<std::string, 21> Items;  // 1..n used
  WholeKey Key;
  bool Switch = false;  // a pull-down was left with Left or Right
  std::string Title;
};

struct MenuDef {
  int left;  // box column
  std::string_view title;
  int count;
};
// Entry 0 is a filler so that menus 1 to 5 index directly; each count must match the rows
// FillItems sets.
constexpr MenuDef kMenuDefs[kMenus + 1] = {
    {0, "", 0},           {2, " File ", 6},   {8, " Edit ", 4},
    {16, " Options ", 5}, {29, " Tools ", 4}, {38, " Help ", 2},
};

// Filled anew before each showing, since PullDown pads the rows in place and the Adjust and EdType
// rows follow the current settings.
void FillItems(MenuState& ms, int menu) {
  auto& it = ms.Items;
  switch (menu) {
    case 1:
      it[1] = "  New", it[2] = "  Load", it[3] = "  Save", it[4] = "  ChangeDir  ";
      it[5] = "  DOS shell", it[6] = "  Exit  ";
      break;
    case 2:
      it[1] = "  EditLine", it[2] = "  DeleteLine", it[3] = "  DeletePrompt  ";
      it[4] = "  ChngIOmode";
      break;
    case 3:
      it[1] = "  ChngColums", it[2] = "  ConverText", it[3] = "  Search";
      it[4] = ed.AdjustOn ? "  Adjust On" : "  Adjust Off";
      it[5] = ed.TasmType ? "  EdType Tasm  " : "  EdType Norm  ";
      break;
    case 4:
      it[1] = "  ASM", it[2] = "  LINK", it[3] = "  Exec", it[4] = "  DEBUG  ";
      break;
    default:
      it[1] = "  Help", it[2] = "  About  ";
      break;
  }
}

// Runs the chosen row. Every item closes the menu, except ChangeDir, which
// opens the File menu again so that the user sees where the walk ended.
void RunItem(MenuState& ms, int menu, int row) {
  ms.Key = {false, kEsc};
  if (menu == 1 && row == 2) {
    FilePicker();  // drawn over the open menu
    return;
  }
  if (menu == 1 && row == 4) {
    DirPicker();
    // With Switch set and a key other than Esc, RunMenu returns and MenuBar goes round again;
    // Enter is no arrow, so the same menu reopens.
    ms.Key = {false, kEnter};
    ms.Switch = true;
    return;
  }
  RestoreScreen();
  // Menu and row as two digits, which works while rows stay below 10: Options row 4 is 34. Cases
  // 12 and 14 have returned above.
  switch (menu * 10 + row) {
    case 11:
      ClearText();
      break;
    case 13:
      SavePrompt();
      break;
    case 15:
      DosShell();
      break;
    case 16:
      ExitProgram();
      break;
    case 21:
      FetchLine();
      break;
    case 22:
      DeleteLine();
      break;
    case 23:
      ClearEditLine();
      break;
    case 24:
      ChngIOmode();
      break;
    case 31:
      ChngColums();
      break;
    case 32:
      ConverText(1, ed.LineCount);
      break;
    case 33:
      SearchPrompt();
      break;
    case 34:
      ed.AdjustOn = !ed.AdjustOn;
      break;
    case 35:
      ed.TasmType = !ed.TasmType;
      break;
    case 41:
      AsmPrompt();
      break;
    case 42:
      LinkPrompt();
      break;
    case 43:
      ExecPrompt();
      break;
    case 44:
      DebugPrompt();
      break;
    case 51:
      ShowHelp();
      break;
    case 52:
      AboutBox();
      break;
    default:
      break;
  }
}

// Shows Items[1..n] in a box at (left, top) and moves the highlight until
// Enter (Key 13), Esc (Key 27) or Left/Right (Switch set). The row lives in
// the menu's entry of MenuSel, so it is remembered however the box is left.
void PullDown(MenuState& ms, int left, int top, int box, int text, int high, int n) {
  Console& c = Con();
  uint8_t& sel = ed.MenuSel[ed.MenuSel[1] + 1];
  int r = sel >= 1 && sel <= n ? sel : 1;
  size_t w = 0;
  for (int i = 1; i <= n; ++i) w = std::max(w, ms.Items[i].size());
  for (int i = 1; i <= n; ++i) ms.Items[i].resize(w, ' ');
  // One cell of frame on each side: File, 13 wide with 6 rows at (2, 2), spans columns 2 to 16 and
  // rows 2 to 9.
  DrawWindow(left, top, left + static_cast<int>(w) + 1, top + n + 1, box, text, ms.Title);
  auto paint = [&](int i, bool lit) {
    c.MoveCursor(1, i);
    c.SetBackground(lit ? high : box);
    c.SetForeground(lit ? box : text);
    c.WriteRaw(ms.Items[i]);
  };
  for (int i = 1; i <= n; ++i) paint(i, i == r);
  // Cleared before the loop, or a pull-down reached by Left or Right would close before reading a
  // key.
  ms.Switch = false;
  c.MoveCursor(1, r);
  while (!ms.Key.Is(kEsc) && !ms.Switch) {
    int old = r;
    ms.Key = ReadWholeKey();
    if (ms.Key.Is(kEnter)) break;
    if (ms.Key.IsExt(kDown)) ++r;
    if (ms.Key.IsExt(kUp)) --r;
    // The highlight wraps: with 6 rows, Down from 6 gives 7 and then 1, Up from 1 gives 0 and then
    // 6.
    if (r == 0) r = n;
    if (r == n + 1) r = 1;
    if (ms.Key.IsExt(kRight) || ms.Key.IsExt(kLeft)) ms.Switch = true;
    sel = static_cast<uint8_t>(r);
    paint(old, false);
    paint(r, true);
  }
  // Enter leaves the loop before the store above, so a stored 0 shown as row 1 is put right here.
  sel = static_cast<uint8_t>(r);
  c.SetWindow(1, 1, kCols, kRows);
  c.SetForeground(kWhite);
  c.SetBackground(kBlack);
}

// menu must equal ed.MenuSel[1]: PullDown stores the row by that entry, and the row is read back
// here by menu.
void RunMenu(MenuState& ms, int menu) {
  const MenuDef& def = kMenuDefs[menu];
  do {
    FillItems(ms, menu);
    ms.Title = def.title;
    PullDown(ms, def.left, 2, kLightGrey, kBlack, kBlack, def.count);
    if (!ms.Key.Is(kEsc) && !ms.Switch) RunItem(ms, menu, ed.MenuSel[menu + 1]);
  } while (!ms.Key.Is(kEsc) && !ms.Switch);
}

void PaintBar() {
  Console& c = Con();
  c.SetWindow(1, 1, kCols, kRows);
  c.SetForeground(kBlack);
  c.SetBackground(kLightGrey);
  c.MoveCursor(1, 1);
  // The titles fill only 44 columns, so the whole row is greyed first.
  c.Write(std::string(kCols, ' '));
  c.MoveCursor(1, 1);
  for (int i = 1; i <= kMenus; ++i) {
    bool lit = i == ed.MenuSel[1];
    c.SetForeground(lit ? kLightGrey : kBlack);
    c.SetBackground(lit ? kBlack : kLightGrey);
    c.Write(kBarItems[i - 1]);
  }
}

}  // namespace

void MenuBar() {
  MenuState ms;
  if (ed.MenuSel[1] < 1 || ed.MenuSel[1] > kMenus) ed.MenuSel[1] = 1;
  do {
    if (ms.Switch) RestoreScreen();
    PaintBar();
    if (!ms.Switch) ms.Key = ReadWholeKey();
    if (ms.Switch || ms.Key.Is(kEnter)) RunMenu(ms, ed.MenuSel[1]);
    // Also acts on the arrow that left a pull-down: Right in File makes Edit current, and the next
    // pass opens it.
    if (ms.Key.IsExt(kRight)) ed.MenuSel[1] = ed.MenuSel[1] == kMenus ? 1 : ed.MenuSel[1] + 1;
    if (ms.Key.IsExt(kLeft)) ed.MenuSel[1] = ed.MenuSel[1] == 1 ? kMenus : ed.MenuSel[1] - 1;
  } while (!ms.Key.Is(kEsc));
  RestoreScreen();
  Con().SetForeground(kWhite);
  Con().SetBackground(kBlack);
}

void AboutBox() {
  Console& c = Con();
  DrawWindow(20, 10, 60, 17, kLightGrey, kBlack, " About ");
  c.SetForeground(kBlack);
  c.SetBackground(kLightGrey);
  c.MoveCursor(1, 2);
  c.Write("           Codequill " QUILL_VERSION);
  c.MoveCursor(1, 3);
  c.Write("      assembler source code editor");
  c.MoveCursor(1, 4);
  c.Write("      made by the Codequill authors");
  c.MoveCursor(1, 6);
  c.Write(std::string(16, ' '));
  c.SetForeground(kLightGrey);
  c.SetBackground(kBlack);
  c.Write("  OK  ");
  c.SetForeground(kBlack);
  c.SetBackground(kLightGrey);
  ReadWholeKey();
  // The box stays painted; when it came from the menu, MenuBar's last RestoreScreen takes it off.
  c.SetWindow(1, 1, kCols, kRows);
  c.SetForeground(kWhite);
  c.SetBackground(kBlack);
}

}  // namespace quill
