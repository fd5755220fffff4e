/*
 * Drawing calls change only the memory screen, and the backend sees it when Flush hands over the
 * whole cell array, which happens before a new key is read, an idle wait, a beep, a pause or a
 * suspend. Window edges are absolute and the cursor is relative to them, so the cell under the
 * cursor is edge plus cursor minus 1. Drawing works with no backend set, but reading a new key
 * needs one. The scripted backend stands in for a device, playing keys from a queue.
 */
#include "platform/console.h"

#include <chrono>
#include <ctime>

namespace quill {

namespace {

std::pair<int, int> LocalTimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_hour, tm.tm_min};
}

// A bell written to the screen sounds like the PC's: a short middle tone.
constexpr int kBellHz = 800, kBellMs = 50;

}  // namespace

void ScriptedBackend::PushText(std::string_view s) {
  for (unsigned char c : s) Push({false, c, false, false});
}

std::optional<KeyEvent> ScriptedBackend::PeekKey() {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

// An idle wait with no key left would wait for ever: the script is over.
bool ScriptedBackend::WaitKeyOrTimeout(int) {
  if (keys_.empty()) throw ScriptExhausted{};
  return true;
}

KeyEvent ScriptedBackend::ReadKey() {
  if (keys_.empty()) throw ScriptExhausted{};
  // Console::ReadKey flushes just before this call, so the copy shows what was on screen when the
  // key was taken. The scan code half of an extended key never gets here and adds no entry.
  seen.push_back(flushed);
  KeyEvent k = keys_.front();
  keys_.pop_front();
  return k;
}

Console::Console() : timeOfDay(LocalTimeOfDay) {
  Reset();
}

Console& Con() {
  static Console console;
  return console;
}

void Console::Reset() {
  for (auto& c : cells_) c = Cell{' ', normal_};
  attr_ = normal_;
  wl_ = 1, wt_ = 1, wr_ = kCols, wb_ = kRows;
  cx_ = 1, cy_ = 1;
  pendingScan_ = -1;
  pendingCtrl_ = false;
}

void Console::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom)
    return;
  wl_ = left, wt_ = top, wr_ = right, wb_ = bottom;
  cx_ = 1, cy_ = 1;
}

void Console::MoveCursor(int x, int y) {
  if (x < 1 || y < 1 || x > wr_ - wl_ + 1 || y > wb_ - wt_ + 1) return;
  cx_ = x, cy_ = y;
}

void Console::Scroll(int top, int bottom, int dir) {
  // Rows top..bottom (absolute) of the window's columns move by one row.
  if (dir > 0) {
    // Copies run towards the source row, so each row is read before it is overwritten; the other
    // direction would smear one row over the whole range.
    for (int r = top; r < bottom; ++r)
      for (int c = wl_; c <= wr_; ++c) CellAt(c, r) = CellAt(c, r + 1);
    for (int c = wl_; c <= wr_; ++c) CellAt(c, bottom) = Cell{' ', attr_};
  } else {
    for (int r = bottom; r > top; --r)
      for (int c = wl_; c <= wr_; ++c) CellAt(c, r) = CellAt(c, r - 1);
    for (int c = wl_; c <= wr_; ++c) CellAt(c, top) = Cell{' ', attr_};
  }
}

void Console::NewLine() {
  // The column stays as it is; only byte 13 or a wrap returns it to 1. On the window's last row
  // the text moves up instead of the cursor moving down.
  if (wt_ + cy_ - 1 < wb_) {
    ++cy_;
  } else {
    Scroll(wt_, wb_, +1);
  }
}

void Console::Write(uint8_t ch) {
  switch (ch) {
    case 7:
      Beep(kBellHz, kBellMs);
      return;
    case 8:
      if (cx_ > 1) --cx_;
      return;
    case 10:
      NewLine();
      return;
    case 13:
      cx_ = 1;
      return;
    default:
      break;
  }
  PutGlyph(ch);
}

void Console::PutGlyph(uint8_t ch) {
  if (wl_ + cx_ - 1 > wr_) {  // left past the edge by PutLastColumn
    cx_ = 1;
    NewLine();
  }
  CellAt(wl_ + cx_ - 1, wt_ + cy_ - 1) = Cell{ch, attr_};
  if (wl_ + cx_ - 1 < wr_) {
    ++cx_;
  } else {
    // The wrap comes at once, so a glyph put in the window's bottom right cell scrolls the window.
    cx_ = 1;
    NewLine();
  }
}

void Console::WriteRaw(std::string_view text) {
  for (unsigned char c : text) PutGlyph(static_cast<uint8_t>(c));
}

void Console::Write(std::string_view text) {
  for (unsigned char c : text) Write(static_cast<uint8_t>(c));
}

void Console::PutLastColumn(uint8_t ch) {
  int col = wl_ + cx_ - 1;
  // The bound is the screen's edge, not the window's: column 81 would index the first cell of the
  // next row.
  if (col <= kCols) CellAt(col, wt_ + cy_ - 1) = Cell{ch, attr_};
  ++cx_;
}

void Console::ClearWindow() {
  for (int r = wt_; r <= wb_; ++r)
    for (int c = wl_; c <= wr_; ++c) CellAt(c, r) = Cell{' ', attr_};
  cx_ = 1, cy_ = 1;
}

void Console::ClearToEol() {
  if (wl_ + cx_ - 1 > wr_) return;
  int row = wt_ + cy_ - 1;
  for (int c = wl_ + cx_ - 1; c <= wr_; ++c) CellAt(c, row) = Cell{' ', attr_};
}

void Console::InsertRow() {
  Scroll(wt_ + cy_ - 1, wb_, -1);
}

void Console::DeleteRow() {
  Scroll(wt_ + cy_ - 1, wb_, +1);
}

std::string Console::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kCols; ++c) s.push_back(static_cast<char>(At(c, row).ch));
  return s;
}

bool Console::KeyWaiting() {
  return pendingScan_ >= 0 || (backend_ && backend_->KeyWaiting());
}

uint8_t Console::ReadKey() {
  if (pendingScan_ >= 0) {
    auto scan = static_cast<uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  Flush();
  KeyEvent k = backend_->ReadKey();
  if (k.unmappable) return 1;  // no CP437 byte: a code that every table refuses
  if (k.extended) {
    // An extended key takes two calls: code 59 gives 0 now and 59 on the next call, which neither
    // flushes nor asks the backend.
    pendingScan_ = k.code;
    pendingCtrl_ = k.ctrl;
    return 0;
  }
  return k.code;
}

bool Console::CtrlHeld() {
  // Between those two calls the key has already left the backend, so its Ctrl state comes from the
  // saved flag; a peek would describe the following key.
  if (pendingScan_ >= 0) return pendingCtrl_;
  if (!backend_) return false;
  auto k = backend_->PeekKey();
  return k && k->ctrl && !k->unmappable;
}

void Console::Beep(int hz, int ms) {
  Flush();
  if (backend_) backend_->Beep(hz, ms);
}

void Console::Pause(int ms) {
  Flush();
  if (backend_) backend_->Pause(ms);
}

bool Console::IdleWait() {
  if (KeyWaiting()) return true;
  Flush();
  if (!backend_) return false;
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  // Gives 1 to 1000, never 0: at 12345 ms the wait is 655 ms, and exactly on a second it is a full
  // 1000.
  int toNextSecond = 1000 - static_cast<int>(duration_cast<milliseconds>(now).count() % 1000);
  return backend_->WaitKeyOrTimeout(toNextSecond) || KeyWaiting();
}

void Console::Flush() {
  if (backend_) backend_->Flush(cells_, false);
}

void Console::Suspend() {
  Flush();
  if (backend_) backend_->Suspend();
}

void Console::Resume() {
  if (backend_) backend_->Resume();
}

}  // namespace quill
