// Terminal input to PC key events. The terminal sends keys as bytes: plain
// characters, UTF-8 text and escape sequences in the dialects of xterm,
// VT220, rxvt, the Linux console and tmux; the editor expects what the PC
// keyboard gave: a character code, or 0 and a scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace quill {

// A pure function of the bytes fed and the clock readings passed with them:
// it never reads or sleeps. Its caller reads what is there, feeds it, and
// while NextDeadline() is set polls no longer than that, then calls Tick().
class KeyDecoder {
 public:
  // A lone ESC is the Esc key only once this long has passed without a
  // byte; until then it may be the start of a sequence or an Alt prefix.
  // ESC O and ESC [ are held as long: they are Alt+O and Alt+[ too.
  static constexpr int kEscTimeoutMs = 25;
  // Any other unfinished sequence is given up after this long without a
  // byte, so that a stray prefix cannot swallow the next key typed.
  static constexpr int kSequenceTimeoutMs = 500;

  // Bytes as read; nowMs is any monotonic clock in milliseconds.
  void Feed(std::string_view bytes, int64_t nowMs);
  // Resolves what is pending if its deadline has passed.
  void Tick(int64_t nowMs);

  bool HasKey() const { return !keys_.empty(); }
  std::optional<KeyEvent> Peek() const;
  std::optional<KeyEvent> Next();
  // When Tick() must next be called, or -1 when no byte is pending.
  int64_t NextDeadline() const;

 private:
  // Each decodes the front of s into keys_ and returns the bytes used: 0
  // when they begin a sequence not yet complete. Once timedOut no more bytes
  // are coming, so they use at least one.
  size_t DecodeEscape(std::string_view s, bool timedOut);
  size_t DecodeCsi(std::string_view s, bool timedOut);
  size_t DecodeSs3(std::string_view s, bool timedOut);
  void Drain(bool timedOut);
  void Push(std::optional<KeyEvent> k);

  std::string pending_;  // bytes not yet decoded: an unfinished sequence
  int64_t lastByteMs_ = 0;
  std::deque<KeyEvent> keys_;
};

// The key as it comes with Ctrl held: marked ctrl, and an extended key
// turned into the PC's Ctrl scan code (Up 72 into 141). For terminals that
// report Ctrl apart from the bytes, as the Linux console does.
KeyEvent ApplyCtrl(KeyEvent k);

}  // namespace quill
