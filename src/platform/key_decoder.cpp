#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace quill {

namespace {

constexpr uint8_t kEsc = 0x1B;

// An extended key in its four PC forms.
struct ExtKey {
  uint8_t base, shift, ctrl, alt;
};

constexpr ExtKey kHome{71, 71, 119, 151}, kUp{72, 72, 141, 152}, kPgUp{73, 73, 132, 153},
    kLeft{75, 75, 115, 155}, kRight{77, 77, 116, 157}, kEnd{79, 79, 117, 159},
    kDown{80, 80, 145, 160}, kPgDn{81, 81, 118, 161}, kIns{82, 82, 146, 162},
    kDel{83, 83, 147, 163}, kF11{133, 135, 137, 139}, kF12{134, 136, 138, 140};

constexpr ExtKey FKey(int n) {  // F1..F12
  if (n == 11) return kF11;
  if (n == 12) return kF12;
  auto i = static_cast<uint8_t>(n - 1);
  return {static_cast<uint8_t>(59 + i), static_cast<uint8_t>(84 + i), static_cast<uint8_t>(94 + i),
          static_cast<uint8_t>(104 + i)};
}

constexpr std::array<ExtKey, 22> kAllExt = {
    kHome,   kUp,     kPgUp,   kLeft,   kRight,  kEnd,    kDown,   kPgDn,   kIns,     kDel, FKey(1),
    FKey(2), FKey(3), FKey(4), FKey(5), FKey(6), FKey(7), FKey(8), FKey(9), FKey(10), kF11, kF12};

// xterm's modifier parameter: 1 + (shift | alt << 1 | ctrl << 2).
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

Mods DecodeMods(int param) {
  int bits = param > 1 ? param - 1 : 0;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// Alt over Ctrl over Shift, as the PC's keyboard handler ranks them.
KeyEvent Ext(const ExtKey& k, Mods m) {
  uint8_t code = m.alt ? k.alt : m.ctrl ? k.ctrl : m.shift ? k.shift : k.base;
  return {true, code, m.ctrl, false};
}

KeyEvent Char(uint8_t c, bool ctrl = false) {
  return {false, c, ctrl, false};
}

constexpr KeyEvent kUnmappable{false, 0, false, true};

// Alt with a key of the main block: the PC gives the scan code of the key's
// position, the same for either case.
std::optional<uint8_t> AltScan(uint8_t c) {
  static constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  static constexpr std::string_view kOthers = "1234567890-=[];'`\\,./";
  static constexpr uint8_t kOtherScans[] = {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                                            131, 26,  27,  39,  40,  41,  43,  51,  52,  53};
  static_assert(kOthers.size() == sizeof kOtherScans);
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c == 8 || c == 127) return 14;  // Backspace
  if (c == 10 || c == 13) return 28;  // Enter
  if (auto i = kOthers.find(static_cast<char>(c)); c != 0 && i != kOthers.npos)
    return kOtherScans[i];
  return std::nullopt;
}

std::optional<KeyEvent> AltKey(uint8_t c, bool ctrl = false) {
  if (auto s = AltScan(c)) return KeyEvent{true, *s, ctrl, false};
  return std::nullopt;
}

// A byte that stands for itself or for a control key.
KeyEvent PlainKey(uint8_t b) {
  switch (b) {
    case 0:
      return {true, 3, true, false};  // Ctrl+@, the PC's NUL key
    case 8:
    case 127:
      return Char(8);
    case 9:
      return Char(9);
    case 10:
    case 13:
      return Char(13);
    default:
      break;
  }
  // 1-26 are Ctrl+letters; 27-31 are Ctrl with [ \ ] ^ _ (27 never gets here).
  if (b < 32) return Char(b, true);
  return Char(b);
}

// A character key with modifiers, from the forms that spell the key out as a
// code point (CSI cp;m u and CSI 27;m;cp ~).
std::optional<KeyEvent> CodePointKey(char32_t cp, Mods m) {
  switch (cp) {
    case 13:
    case 10:
      if (m.alt) return AltKey(13, m.ctrl);
      return Char(13, m.ctrl);
    case 9:
      if (m.shift) return KeyEvent{true, 15, m.ctrl, false};  // Shift+Tab
      return Char(9, m.ctrl);
    case 8:
    case 127:
      if (m.alt) return AltKey(8, m.ctrl);
      return Char(8, m.ctrl);
    case 27:
      return Char(27, m.ctrl);
    default:
      break;
  }
  if (cp < 32) {
    KeyEvent k = PlainKey(static_cast<uint8_t>(cp));
    k.ctrl = k.ctrl || m.ctrl;
    return k;
  }
  if (cp < 127) {
    auto c = static_cast<uint8_t>(cp);
    if (m.alt) return AltKey(c, m.ctrl);
    if (m.ctrl) {
      if (c >= 'a' && c <= 'z') return Char(static_cast<uint8_t>(c - 'a' + 1), true);
      if (c >= '@' && c <= '_') {
        if (c == '@') return KeyEvent{true, 3, true, false};
        return Char(static_cast<uint8_t>(c & 0x1F), true);
      }
      if (c == '2') return KeyEvent{true, 3, true, false};
      if (c == '6') return Char(30, true);
      if (c == '-') return Char(31, true);
    }
    return Char(c, m.ctrl);
  }
  if (cp >= 0xE000 && cp <= 0xF8FF) return std::nullopt;  // private use: keys with no PC form
  if (m.alt) return std::nullopt;
  int b = UnicodeToCp437(cp);
  if (b < 0) return kUnmappable;
  return Char(static_cast<uint8_t>(b), m.ctrl);
}

// Decodes one UTF-8 character at the front of s. Returns the bytes used (0:
// incomplete, wait for more) and sets cp, or -1 in cp for a malformed one.
size_t DecodeUtf8(std::string_view s, bool timedOut, int32_t& cp) {
  auto b = static_cast<uint8_t>(s[0]);
  size_t len = b >= 0xC2 && b <= 0xDF   ? 2
               : b >= 0xE0 && b <= 0xEF ? 3
               : b >= 0xF0 && b <= 0xF4 ? 4
                                        : 0;
  cp = -1;
  if (len == 0) return 1;
  int32_t v = b & (0x3F >> (len - 1));
  for (size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return timedOut ? s.size() : 0;
    auto c = static_cast<uint8_t>(s[i]);
    if ((c & 0xC0) != 0x80) return i;  // the byte that broke it starts afresh
    v = (v << 6) | (c & 0x3F);
  }
  bool overlong = (len == 3 && v < 0x800) || (len == 4 && v < 0x10000);
  bool surrogate = v >= 0xD800 && v <= 0xDFFF;
  if (!overlong && !surrogate && v <= 0x10FFFF) cp = v;
  return len;
}

// Parameters of a CSI sequence: numbers split at ';', of each only the part
// before a ':' (kitty's sub-parameters). Absent ones are 0.
struct Params {
  std::array<int, 4> v{};
  int count = 0;
  int operator[](int i) const { return i < count ? v[i] : 0; }
};

Params ParseParams(std::string_view s) {
  Params p;
  p.count = 1;
  bool sub = false;
  for (char c : s) {
    if (c == ';') {
      if (p.count == static_cast<int>(p.v.size())) break;
      ++p.count;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (!sub && c >= '0' && c <= '9') {
      int& n = p.v[p.count - 1];
      n = std::min(n * 10 + (c - '0'), 0x10FFFF + 1);
    }
  }
  return p;
}

// The keys of the VT220 editing keypad and function keys: CSI n ~.
std::optional<ExtKey> TildeKey(int n) {
  static constexpr std::array<std::optional<ExtKey>, 25> kKeys = {
      std::nullopt, kHome,        kIns,         kDel,         kEnd,    kPgUp,   kPgDn,
      kHome,        kEnd,         std::nullopt, std::nullopt, FKey(1), FKey(2), FKey(3),
      FKey(4),      FKey(5),      std::nullopt, FKey(6),      FKey(7), FKey(8), FKey(9),
      FKey(10),     std::nullopt, kF11,         kF12};
  if (n < 0 || n >= static_cast<int>(kKeys.size())) return std::nullopt;
  return kKeys[n];
}

// The cursor keys and the keys that share their final letters.
std::optional<ExtKey> LetterKey(char f) {
  static constexpr std::string_view kFinals = "ABCDHFPQRS";
  static constexpr ExtKey kKeys[] = {kUp,  kDown,   kRight,  kLeft,   kHome,
                                     kEnd, FKey(1), FKey(2), FKey(3), FKey(4)};
  if (auto i = kFinals.find(f); f != 0 && i != kFinals.npos) return kKeys[i];
  return std::nullopt;
}

std::optional<KeyEvent> Csi(std::string_view params, char final) {
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') return std::nullopt;  // reports
  Params p = ParseParams(params);
  switch (final) {
    case '~':
      if (p[0] == 27) {  // xterm's modifyOtherKeys: CSI 27;m;cp ~
        if (p.count < 3) return std::nullopt;
        return CodePointKey(static_cast<char32_t>(p[2]), DecodeMods(p[1]));
      }
      if (auto k = TildeKey(p[0])) return Ext(*k, DecodeMods(p[1]));
      return std::nullopt;
    case '^':  // rxvt: Ctrl, Shift, both
    case '$':
    case '@':
      if (auto k = TildeKey(p[0]))
        return Ext(*k, DecodeMods(final == '^' ? 5 : final == '$' ? 2 : 6));
      return std::nullopt;
    case 'u':
      if (p[0] == 0) return std::nullopt;
      return CodePointKey(static_cast<char32_t>(p[0]), DecodeMods(p[1]));
    case 'Z':
      return KeyEvent{true, 15, false, false};  // Shift+Tab
    case 'a':                                   // rxvt: Shift with the arrows
    case 'b':
    case 'c':
    case 'd':
      return Ext(*LetterKey(static_cast<char>(final - 'a' + 'A')), {true, false, false});
    default:
      break;
  }
  if (auto k = LetterKey(final)) {
    // CSI 1;m X, and the older CSI m X of some terminals.
    int mod = p.count >= 2 ? p[1] : p[0];
    return Ext(*k, DecodeMods(mod));
  }
  return std::nullopt;
}

bool IsAmbiguousPrefix(std::string_view s) {
  return s == "\x1b" || s == "\x1bO" || s == "\x1b[";
}

}  // namespace

KeyEvent ApplyCtrl(KeyEvent k) {
  if (k.unmappable) return k;
  k.ctrl = true;
  if (k.extended) {
    for (const ExtKey& e : kAllExt)
      if (e.base == k.code) {
        k.code = e.ctrl;
        break;
      }
  }
  return k;
}

std::optional<KeyEvent> KeyDecoder::Peek() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<KeyEvent> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  KeyEvent k = keys_.front();
  keys_.pop_front();
  return k;
}

int64_t KeyDecoder::NextDeadline() const {
  if (pending_.empty()) return -1;
  return lastByteMs_ + (IsAmbiguousPrefix(pending_) ? kEscTimeoutMs : kSequenceTimeoutMs);
}

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
  // What was pending before these bytes came was complete if its time ran out.
  Tick(nowMs);
  if (bytes.empty()) return;
  pending_.append(bytes);
  lastByteMs_ = nowMs;
  Drain(false);
}

void KeyDecoder::Tick(int64_t nowMs) {
  if (!pending_.empty() && nowMs >= NextDeadline()) Drain(true);
}

void KeyDecoder::Drain(bool timedOut) {
  size_t pos = 0;
  std::string_view all(pending_);
  while (pos < all.size()) {
    std::string_view rest = all.substr(pos);
    size_t n;
    if (static_cast<uint8_t>(rest[0]) == kEsc) {
      n = DecodeEscape(rest, timedOut);
    } else if (static_cast<uint8_t>(rest[0]) >= 0x80) {
      int32_t cp;
      n = DecodeUtf8(rest, timedOut, cp);
      if (n > 0) {
        int b = cp < 0 ? -1 : UnicodeToCp437(static_cast<char32_t>(cp));
        Push(b < 0 ? kUnmappable : Char(static_cast<uint8_t>(b)));
      }
    } else {
      Push(PlainKey(static_cast<uint8_t>(rest[0])));
      n = 1;
    }
    if (n == 0) break;
    pos += n;
  }
  pending_.erase(0, pos);
}

void KeyDecoder::Push(std::optional<KeyEvent> k) {
  if (k) keys_.push_back(*k);
}

// Pre: s begins with ESC.
size_t KeyDecoder::DecodeEscape(std::string_view s, bool timedOut) {
  if (s.size() == 1) {
    if (!timedOut) return 0;
    Push(Char(27));
    return 1;
  }
  auto b = static_cast<uint8_t>(s[1]);
  if (b == '[') return DecodeCsi(s, timedOut);
  if (b == 'O') return DecodeSs3(s, timedOut);
  if (b == kEsc) {  // Esc typed twice; the second may begin a sequence
    Push(Char(27));
    return 1;
  }
  if (b >= 0x80) {  // Alt with a non-ASCII character: no PC key
    int32_t cp;
    size_t n = DecodeUtf8(s.substr(1), timedOut, cp);
    return n == 0 ? 0 : 1 + n;
  }
  // Alt+key. Ctrl+Alt+letter arrives as ESC and the control byte.
  if (b >= 1 && b <= 26 && b != 8 && b != 9 && b != 10 && b != 13)
    Push(AltKey(static_cast<uint8_t>('a' + b - 1), true));
  else
    Push(AltKey(b));
  return 2;
}

// Pre: s begins with ESC [.
size_t KeyDecoder::DecodeCsi(std::string_view s, bool timedOut) {
  // A longer run of parameters than any key sends is garbage, not a key.
  constexpr size_t kMaxLength = 32;
  if (s.size() == 2) {
    if (!timedOut) return 0;
    Push(AltKey('['));
    return 2;
  }
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
    if (s.size() == 3) return timedOut ? 3 : 0;
    char f = s[3];
    if (static_cast<uint8_t>(f) < 0x20) return 3;
    if (f >= 'A' && f <= 'E') Push(Ext(FKey(f - 'A' + 1), {}));
    return 4;
  }
  size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  size_t paramsEnd = i;
  // rxvt ends its Shift forms with '$', which is otherwise an intermediate byte.
  bool rxvtShift =
      i < s.size() && s[i] == '$' && i > 2 &&
      std::all_of(s.begin() + 2, s.begin() + i, [](char c) { return c >= '0' && c <= '9'; });
  if (!rxvtShift)
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
  // Cut at a fixed length, so that how the bytes were split up by the reads
  // cannot change where the keys after the garbage begin.
  if (i > kMaxLength) return kMaxLength + 1;
  if (i == s.size()) return timedOut ? s.size() : 0;
  auto f = static_cast<uint8_t>(s[i]);
  if (f < 0x40 || f > 0x7E) {
    if (!rxvtShift) return i;  // broken off: the stray byte starts afresh
  }
  if (i == paramsEnd || rxvtShift) Push(Csi(s.substr(2, paramsEnd - 2), static_cast<char>(f)));
  return i + 1;
}

// Pre: s begins with ESC O.
size_t KeyDecoder::DecodeSs3(std::string_view s, bool timedOut) {
  if (s.size() == 2) {
    if (!timedOut) return 0;
    Push(AltKey('O'));
    return 2;
  }
  size_t i = 2;  // some terminals put a modifier here: ESC O 5 A
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i == s.size()) return timedOut ? s.size() : 0;
  auto f = static_cast<uint8_t>(s[i]);
  if (f < 0x40 || f > 0x7E) {
    if (i > 2) return i;
    Push(AltKey('O'));  // Alt+O and then another key
    return 2;
  }
  Params p = ParseParams(s.substr(2, i - 2));
  Mods m = DecodeMods(p.count >= 2 ? p[1] : p[0]);
  if (auto k = LetterKey(static_cast<char>(f))) {
    Push(Ext(*k, m));
  } else if (f >= 'a' && f <= 'd') {  // rxvt: Ctrl with the arrows
    Push(Ext(*LetterKey(static_cast<char>(f - 'a' + 'A')), {false, false, true}));
  } else if (f == 'M') {  // the keypad in application mode
    Push(Char(13));
  } else if (f >= 'j' && f <= 'y') {
    Push(Char(static_cast<uint8_t>("*+,-./0123456789"[f - 'j'])));
  } else if (f == 'X') {
    Push(Char('='));
  }
  return i + 1;
}

}  // namespace quill
