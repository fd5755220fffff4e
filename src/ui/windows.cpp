#include "ui/windows.h"

#include <algorithm>

#include "platform/console.h"

namespace quill {

namespace {

constexpr int kBlack = 0, kLightGrey = 7;

}  // namespace

WholeKey ReadWholeKey() {
  Console& c = Con();
  while (!c.IdleWait()) {
  }
  // The console gives an extended key as 0 and then its scan code; peeking
  // first tells it from a typed NUL, which has no second code.
  bool extended = false;
  if (Backend* b = c.backend()) {
    auto k = b->PeekKey();
    extended = k && k->extended && !k->unmappable;
  }
  uint8_t code = c.ReadKey();
  if (extended && code == 0) code = c.ReadKey();
  return {extended, code};
}

void DrawWindow(int left, int top, int right, int bottom, int background, int foreground,
                std::string_view title) {
  Console& c = Con();
  const int room = right - left - 3;
  const int len = static_cast<int>(title.size());
  std::string t(title);
  int col;
  if (len > room) {
    // Keep the end of a long path: it names the directory the user is in.
    t = ".." + t.substr(t.size() - static_cast<size_t>(std::max(room - 2, 0)));
    col = 3;
  } else {
    col = (right - left) / 2 - len / 2;
    col += col % 2 == 0 ? 1 : 2;
  }
  c.SetWindow(left, top, right, bottom);
  c.SetBackground(background);
  c.SetForeground(foreground);
  c.ClearWindow();
  DrawFrame(left, top, right, bottom);
  c.MoveCursor(col, 1);
  c.SetForeground(kBlack);
  c.SetBackground(kLightGrey);
  c.WriteRaw(t);
  c.SetWindow(left + 1, top + 1, right - 1, bottom);
}

void DrawFrame(int left, int top, int right, int bottom) {
  Console& c = Con();
  const int w = right - left + 1, h = bottom - top + 1;
  c.SetWindow(left, top, right, bottom);
  c.MoveCursor(1, 1);
  c.Write(201);
  c.MoveCursor(1, h);
  c.Write(200);
  for (int x = 2; x < w; ++x) {
    c.MoveCursor(x, 1);
    c.Write(205);
    c.MoveCursor(x, h);
    c.Write(205);
  }
  c.MoveCursor(w, 1);
  c.Write(187);
  // One column wider, so that the corner cell's write cannot wrap into a
  // scroll of the window.
  c.SetWindow(left, top, right + 1, bottom);
  c.MoveCursor(w, h);
  c.Write(188);
  for (int y = 2; y < h; ++y) {
    c.MoveCursor(1, y);
    c.Write(186);
    c.MoveCursor(w, y);
    c.Write(186);
  }
  c.SetWindow(left, top, right, bottom);
}

}  // namespace quill
