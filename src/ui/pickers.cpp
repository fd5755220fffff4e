#include "ui/pickers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "commands/file_commands.h"
#include "core/editor_state.h"
#include "core/messages.h"
#include "core/name_list.h"
#include "core/screen.h"
#include "platform/console.h"
#include "platform/files.h"
#include "ui/windows.h"

namespace quill {

namespace {

constexpr int kBlack = 0, kLightGrey = 7, kWhite = 15;
constexpr int kShownRows = 20, kNameCols = 14;
constexpr size_t kFileNameMax = 12;
constexpr uint8_t kEnter = 13, kEsc = 27, kUp = 72, kDown = 80;
constexpr uint8_t kMore = 175;  // », marks a name cut to fit its row

// One directory's entries as listed: the name list that is shown and, in
// the same order, each entry's full name. The list keeps at most 20
// characters of a name, but a picker must act on the very entry the user
// sees, whatever its length. The nodes are released on every way out.
struct Listing {
  NameNode* list = nullptr;
  std::vector<std::string> names;

  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing() { FreeNameList(list); }

  void Build(std::vector<std::string> all) {
    std::sort(all.begin(), all.end());
    // Sorted names each belong at the end, so each is inserted into the
    // empty list behind the last node: one step per name instead of a walk
    // from the head. A name's first 20 characters never sort after a
    // greater name, so the list keeps the order of the full names.
    NameNode** tail = &list;
    for (const auto& n : all) {
      InsertName(*tail, n);
      tail = &(*tail)->Next;
    }
    names = std::move(all);
  }
};

// The entries of the current directory, hidden ones left out: regular
// files (a link to one counts), or directories with "/" appended.
std::vector<std::string> ListCurrentDir(bool dirs) {
  std::vector<std::string> out;
  DIR* d = opendir(".");
  if (!d) return out;
  while (const dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) continue;  // a dangling link
    if (dirs && S_ISDIR(st.st_mode)) out.push_back(name + "/");
    if (!dirs && S_ISREG(st.st_mode)) out.push_back(name);
  }
  closedir(d);
  return out;
}

bool AtRoot() {
  struct stat here {
  }, up{};
  if (stat(".", &here) != 0 || stat("..", &up) != 0) return false;
  return here.st_dev == up.st_dev && here.st_ino == up.st_ino;
}

bool EnterDir(const std::string& dir) {
  return chdir(StripDirSlash(dir).c_str()) == 0;
}

void ReturnToStartDir() {
  if (!EnterDir(ed.StartDir)) FatalIoStop(errno, ed.StartDir);
}

// The current directory ending in "/", or empty when it cannot be told.
std::string CurrentDirSlash() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  if (ec || cwd.empty()) return {};
  return cwd.back() == '/' ? cwd : cwd + "/";
}

// WorkDir is gone or closed: the nearest directory above it that can be
// entered, so that the walk can go on from there.
bool EnterNearestAncestor() {
  std::string p = ed.WorkDir.starts_with('/') ? ed.WorkDir : ed.StartDir + ed.WorkDir;
  while (p.size() > 1) {
    p = StripDirSlash(p);
    p.resize(p.rfind('/') + 1);
    if (EnterDir(p)) return true;
  }
  return false;
}

void ShowErrorOverScreen(uint8_t code) {
  RestoreScreen();
  ShowError(code);
}

}  // namespace

int ChooseFromList(const NameNode* list, std::string& chosen) {
  Console& c = Con();
  std::vector<const NameNode*> items;
  for (const NameNode* n = list; n; n = n->Next) items.push_back(n);
  const int count = static_cast<int>(items.size());

  DrawWindow(5, 3, 20, 24, kLightGrey, kBlack, ed.WorkDir);
  int sel = 1, top = 1, pos = 0;
  chosen.clear();
  for (;;) {
    for (int row = 1; row <= kShownRows && top + row - 1 <= count; ++row) {
      std::string text = items[top + row - 2]->Name;
      if (text.size() > kNameCols) {
        text.resize(kNameCols - 1);
        text.push_back(static_cast<char>(kMore));
      }
      text.resize(kNameCols, ' ');
      c.MoveCursor(1, row);
      c.SetForeground(row == sel ? kLightGrey : kBlack);
      c.SetBackground(row == sel ? kBlack : kLightGrey);
      c.WriteRaw(text);
    }
    WholeKey k = ReadWholeKey();
    ed.LastKey = k.code;
    if (k.Is(kEnter)) {
      if (count > 0) {
        pos = top + sel - 1;
        chosen = items[pos - 1]->Name;
      }
      break;
    }
    if (k.Is(kEsc)) break;
    if (k.IsExt(kUp)) {
      if (top > 1 && sel == 1) {
        --top;
      } else if (sel > 1) {
        --sel;
      }
    }
    if (k.IsExt(kDown) && top + sel - 1 < count) {
      if (sel == kShownRows) {
        ++top;
      } else {
        ++sel;
      }
    }
  }
  c.SetWindow(1, 1, kCols, kRows);
  c.SetForeground(kWhite);
  c.SetBackground(kBlack);
  return pos;
}

void FilePicker() {
  Listing files;
  const bool entered = EnterDir(ed.WorkDir);
  if (entered) files.Build(ListCurrentDir(false));
  ReturnToStartDir();
  if (!entered) {
    ShowErrorOverScreen(22);
    return;
  }
  std::string chosen;
  const int pos = ChooseFromList(files.list, chosen);
  if (ed.LastKey == kEsc || pos == 0) return;

  // FileName holds 12 characters and is the name the next Save writes to,
  // so a name that it cannot hold exactly is refused rather than cut into
  // another file's name.
  const std::string& name = files.names[pos - 1];
  if (name.size() > kFileNameMax) {
    ShowErrorOverScreen(4);
    return;
  }
  if (name.back() == ' ') {  // the blank padding of FileName would drop it
    ShowErrorOverScreen(23);
    return;
  }
  ed.PrevFileName = ed.FileName;
  ed.FileName = name;
  ed.FileName.resize(kFileNameMax, ' ');
  ed.PendingError = 0;
  TextReader source;
  if (!source.Open(ed.WorkDir + name)) ed.PendingError = 2;
  if (ed.PendingError == 0) {
    RestoreScreen();
    ImportSource(source);
  }
  if (ed.PendingError != 0) {
    ShowErrorOverScreen(ed.PendingError);
    ed.FileName = ed.PrevFileName;
  }
}

void DirPicker() {
  bool esc = false;
  do {
    if (!EnterDir(ed.WorkDir)) {
      ShowErrorOverScreen(22);
      if (!EnterNearestAncestor()) {
        ReturnToStartDir();
        break;
      }
      if (std::string cwd = CurrentDirSlash(); !cwd.empty()) ed.WorkDir = cwd;
    }
    Listing dirs;
    std::vector<std::string> names = ListCurrentDir(true);
    if (!AtRoot()) names.push_back("../");
    dirs.Build(std::move(names));

    std::string chosen;
    const int pos = ChooseFromList(dirs.list, chosen);
    esc = ed.LastKey == kEsc;
    if (!esc && pos != 0 && chdir(StripDirSlash(dirs.names[pos - 1]).c_str()) != 0) {
      ShowErrorOverScreen(22);  // the walk stays where it was
    }
    if (std::string cwd = CurrentDirSlash(); !cwd.empty()) ed.WorkDir = cwd;
  } while (!esc);
  ed.LastKey = kEsc;
}

}  // namespace quill
