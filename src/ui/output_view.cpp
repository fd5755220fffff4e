/*
 * Turns the raw bytes a tool printed into plain screen rows and pages through them on the full
 * screen. ShowLastOutput takes the stored run, passes its text through OutputLines, which drops
 * control sequences with SkipEscape, and hands the rows to ShowOutputView, which blocks until a
 * key other than PgUp or PgDn. The view paints over the editor's screen without saving it, so
 * RestoreScreen has to follow.
 */
#include "ui/output_view.h"

#include <algorithm>

#include "core/screen.h"
#include "external/tools.h"
#include "platform/console.h"

namespace quill {

namespace {

constexpr int kTextRows = kRows - 1;
constexpr uint8_t kPgUp = 73, kPgDn = 81;
constexpr int kBlack = 0, kGrey = 7, kWhite = 15;

// Where a CSI or other ESC sequence starting at i ends (one past it).
size_t SkipEscape(std::string_view s, size_t i) {
  ++i;  // the ESC
  if (i >= s.size()) return i;
  if (s[i] == '[') {
    ++i;
    while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
    // One past the final byte: in ESC [ 3 1 m starting at 0, the m is at 4 and the result is 5. A
    // sequence cut off by the end of the text is clamped to its size, which ends the caller's
    // loop.
    return std::min(i + 1, s.size());
  }
  if (s[i] == ']') {  // OSC, ended by BEL or ST
    while (i < s.size() && s[i] != '\a' &&
           !(s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\'))
      ++i;
    return std::min(i + (i < s.size() && s[i] == '\x1b' ? 2 : 1), s.size());
  }
  return i + 1;
}

}  // namespace

std::vector<std::string> OutputLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string cur;
  // Set by any byte since the last newline, so a text that ends in a newline gives no extra empty
  // row: "a\n" is one row.
  bool any = false;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      any = false;
      ++i;
      continue;
    }
    any = true;
    if (b == 0x1b) {
      i = SkipEscape(text, i);
      continue;
    }
    if (b == '\t') {
      // At least one blank, then up to a multiple of 8: 2 characters grow to 8, and 8 grow to 16.
      do cur.push_back(' ');
      while (cur.size() % 8 != 0);
    } else if (b == '\r') {
      // A progress line redrawn in place: what follows overwrites it.
      if (i + 1 < text.size() && text[i + 1] != '\n') cur.clear();
    } else if (b == '\b') {
      if (!cur.empty()) cur.pop_back();
    } else if (b >= 32 && b != 127) {
      cur.push_back(static_cast<char>(b));
    }
    ++i;
  }
  if (any) lines.push_back(std::move(cur));
  for (auto& l : lines)
    if (l.size() > static_cast<size_t>(kCols)) l.resize(kCols);
  return lines;
}

void ShowOutputView(std::string_view title, const std::vector<std::string>& lines) {
  Console& c = Con();
  const int count = static_cast<int>(lines.size());
  const int lastTop = std::max(0, count - kTextRows);
  int top = 0;
  for (;;) {
    c.SetWindow(1, 1, kCols, kRows);
    c.SetForeground(kWhite);
    c.SetBackground(kBlack);
    c.ClearWindow();
    std::string head(title);
    if (count > kTextRows)
      head += "  " + std::to_string(top + 1) + "-" +
              std::to_string(std::min(count, top + kTextRows)) + "/" + std::to_string(count);
    head += "  PgUp PgDn, other key: back";
    head.resize(kCols, ' ');
    c.SetForeground(kBlack);
    c.SetBackground(kGrey);
    c.MoveCursor(1, 1);
    c.WriteRaw(head.substr(0, kCols - 1));
    c.PutLastColumn(static_cast<uint8_t>(head[kCols - 1]));
    c.SetForeground(kWhite);
    c.SetBackground(kBlack);
    for (int r = 0; r < kTextRows && top + r < count; ++r) {
      const std::string& l = lines[static_cast<size_t>(top + r)];
      c.MoveCursor(1, r + 2);
      if (l.size() < static_cast<size_t>(kCols)) {
        c.WriteRaw(l);
      } else {
        c.WriteRaw(std::string_view(l).substr(0, kCols - 1));
        // A plain write into the bottom right cell could wrap and scroll the window, so the last
        // column has its own call.
        c.PutLastColumn(static_cast<uint8_t>(l[kCols - 1]));
      }
    }
    while (!c.IdleWait()) {
    }
    uint8_t k = c.ReadKey();
    if (k != 0) return;
    uint8_t scan = c.ReadKey();
    if (scan == kPgDn) {
      top = std::min(lastTop, top + kTextRows);
    } else if (scan == kPgUp) {
      top = std::max(0, top - kTextRows);
    } else {
      return;
    }
  }
}

void ShowLastOutput() {
  const LastRun& last = LastToolRun();
  if (!last.ran) {
    ShowOutputView("No assembler or linker run yet", {});
  } else {
    std::string title = "Output of the last assembler or linker run";
    if (last.truncated) title += " (last 64 KB)";
    ShowOutputView(title, OutputLines(last.output));
  }
  RestoreScreen();
}

}  // namespace quill
