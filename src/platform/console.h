// The text console: an in-memory 80x25 screen of CP437 cells with an output
// window, a current attribute and a relative cursor, and the keyboard. Every
// operation acts on the memory screen; a Backend mirrors it onto a device
// (the terminal, or nothing at all in tests) and supplies the keys.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill {

constexpr int kCols = 80, kRows = 25;

// attr: bits 0-3 foreground 0-15, bits 4-6 background 0-7 (CGA numbers).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x0F;
  bool operator==(const Cell&) const = default;
};
using ScreenCells = std::array<Cell, kCols * kRows>;  // row-major from (1,1)

// One decoded key, as the PC keyboard would give it.
struct KeyEvent {
  bool extended = false;    // ReadKey yields 0, then `code` as the scan code
  uint8_t code = 0;         // character code (CP437 byte) or scan code
  bool ctrl = false;        // Ctrl was held for this key
  bool unmappable = false;  // typed character with no CP437 byte
};

// What the console needs from a device.
class Backend {
 public:
  virtual ~Backend() = default;
  // Mirror the memory screen onto the device. Called before every wait.
  virtual void Flush(const ScreenCells& cells, bool showCursor) = 0;
  virtual bool KeyWaiting() = 0;                  // never waits
  virtual std::optional<KeyEvent> PeekKey() = 0;  // never waits
  virtual KeyEvent ReadKey() = 0;                 // waits for a key and consumes it
  // Waits without spinning until a key is ready or timeoutMs passes.
  virtual bool WaitKeyOrTimeout(int timeoutMs) = 0;
  virtual void Beep(int hz, int ms) = 0;
  virtual void Pause(int ms) = 0;
  virtual void Suspend() = 0;  // hand the device back (child program, exit)
  virtual void Resume() = 0;   // take it again; the next Flush repaints all
  // The device shows less than 80x25, and asks for a larger window instead.
  virtual bool TooSmall() { return false; }
};

// Keys from a list, beeps recorded, no device and no waiting. When the list
// runs dry a read throws ScriptExhausted, which ends a scripted run.
struct ScriptExhausted {};

class ScriptedBackend : public Backend {
 public:
  struct BeepRec {
    int hz, ms;
    bool operator==(const BeepRec&) const = default;
  };
  void Push(KeyEvent k) { keys_.push_back(k); }
  void PushText(std::string_view s);  // plain characters
  void PushExt(uint8_t scan, bool ctrl = false) { Push({true, scan, ctrl, false}); }
  void PushCtrl(uint8_t code) { Push({false, code, true, false}); }
  bool HasKeys() const { return !keys_.empty(); }

  void Flush(const ScreenCells& cells, bool) override {
    flushed = cells;
    ++flushes;
  }
  bool KeyWaiting() override { return !keys_.empty(); }
  std::optional<KeyEvent> PeekKey() override;
  KeyEvent ReadKey() override;
  bool WaitKeyOrTimeout(int) override;
  void Beep(int hz, int ms) override { beeps.push_back({hz, ms}); }
  void Pause(int ms) override { pausedMs += ms; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  bool TooSmall() override { return tooSmall; }

  std::vector<BeepRec> beeps;
  ScreenCells flushed{};
  std::vector<ScreenCells> seen;  // the screen as each key was read
  int flushes = 0, suspends = 0, resumes = 0;
  bool tooSmall = false;
  long pausedMs = 0;

 private:
  std::deque<KeyEvent> keys_;
};

class Console {
 public:
  Console();

  void SetBackend(Backend* b) { backend_ = b; }
  Backend* backend() const { return backend_; }
  // Back to the state at start: blank screen, whole-screen window, white on black.
  void Reset();

  // Screen operations. Coordinates count from 1; cursor positions are
  // relative to the window.
  void SetWindow(int left, int top, int right, int bottom);
  void MoveCursor(int x, int y);
  void SetForeground(int c) { attr_ = static_cast<uint8_t>((attr_ & 0x70) | (c & 0x0F)); }
  void SetBackground(int c) { attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((c & 0x07) << 4)); }
  void Brighten() { attr_ |= 0x08; }
  void Dim() { attr_ &= ~0x08; }
  void RestoreNormal() { attr_ = normal_; }
  void Write(std::string_view text);
  void Write(uint8_t ch);
  // Every byte shown as its glyph: document text, whatever bytes it holds,
  // never rings, moves the cursor back or scrolls by itself.
  void WriteRaw(std::string_view text);
  void ClearWindow();
  void ClearToEol();
  void InsertRow();
  void DeleteRow();
  // Writes ch at the cursor, which may then stand past the window's right
  // edge; nothing wraps or scrolls.
  void PutLastColumn(uint8_t ch);

  // Keyboard.
  bool KeyWaiting();
  uint8_t ReadKey();
  bool CtrlHeld();
  void Beep(int hz, int ms);
  void Pause(int ms);
  // Mirrors the screen and waits until a key is waiting or the next second
  // of the clock begins; returns KeyWaiting. The idle loops use it so that an
  // idle editor costs no CPU while the clock stays current.
  bool IdleWait();
  void Flush();
  void Suspend();
  void Resume();
  bool TooSmall() { return backend_ && backend_->TooSmall(); }

  // Time of day as (hour, minute); replaceable for tests.
  std::function<std::pair<int, int>()> timeOfDay;

  // Read access for painting checks and tests.
  const ScreenCells& cells() const { return cells_; }
  Cell At(int col, int row) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  std::string RowText(int row) const;  // the 80 bytes of a row
  uint8_t attr() const { return attr_; }
  int WhereX() const { return cx_; }
  int WhereY() const { return cy_; }
  int winLeft() const { return wl_; }
  int winTop() const { return wt_; }
  int winRight() const { return wr_; }
  int winBottom() const { return wb_; }

 private:
  Cell& CellAt(int col, int row) { return cells_[(row - 1) * kCols + (col - 1)]; }
  void Scroll(int top, int bottom, int dir);  // dir +1 up, -1 down
  void NewLine();
  void PutGlyph(uint8_t ch);

  ScreenCells cells_{};
  Backend* backend_ = nullptr;
  uint8_t attr_ = 0x0F, normal_ = 0x0F;
  int wl_ = 1, wt_ = 1, wr_ = kCols, wb_ = kRows;  // window, absolute
  int cx_ = 1, cy_ = 1;                            // cursor, window-relative
  int pendingScan_ = -1;                           // scan code after a 0
  bool pendingCtrl_ = false;
};

// The one console of the program.
Console& Con();

}  // namespace quill
