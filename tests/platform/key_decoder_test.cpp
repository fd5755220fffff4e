#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quill {
namespace {

// Keys as text: "x72" an extended key, "c13" a character, "^" Ctrl held,
// "?" a character without a CP437 byte.
std::string Show(const KeyEvent& k) {
  if (k.unmappable) return "?";
  return (k.extended ? "x" : "c") + std::to_string(k.code) + (k.ctrl ? "^" : "");
}

std::string Drain(KeyDecoder& d) {
  std::string out;
  while (auto k = d.Next()) out += (out.empty() ? "" : " ") + Show(*k);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  const char* keys;
};

const Case kCases[] = {
    // Cursor keys: normal and application mode.
    {"xterm up", "\x1b[A", "x72"},
    {"xterm down", "\x1b[B", "x80"},
    {"xterm right", "\x1b[C", "x77"},
    {"xterm left", "\x1b[D", "x75"},
    {"app up", "\x1bOA", "x72"},
    {"app left", "\x1bOD", "x75"},
    // Home and End in every dialect.
    {"vt220 home", "\x1b[1~", "x71"},
    {"rxvt home", "\x1b[7~", "x71"},
    {"xterm home", "\x1b[H", "x71"},
    {"app home", "\x1bOH", "x71"},
    {"vt220 end", "\x1b[4~", "x79"},
    {"rxvt end", "\x1b[8~", "x79"},
    {"xterm end", "\x1b[F", "x79"},
    {"app end", "\x1bOF", "x79"},
    {"pgup", "\x1b[5~", "x73"},
    {"pgdn", "\x1b[6~", "x81"},
    {"ins", "\x1b[2~", "x82"},
    {"del", "\x1b[3~", "x83"},
    // Function keys.
    {"xterm f1", "\x1bOP", "x59"},
    {"rxvt f1", "\x1b[11~", "x59"},
    {"linux f1", "\x1b[[A", "x59"},
    {"linux f5", "\x1b[[E", "x63"},
    {"xterm f5", "\x1b[15~", "x63"},
    {"f6", "\x1b[17~", "x64"},
    {"f10", "\x1b[21~", "x68"},
    // Modified forms: Ctrl gives the PC's Ctrl scan codes.
    {"ctrl up", "\x1b[1;5A", "x141^"},
    {"ctrl down", "\x1b[1;5B", "x145^"},
    {"ctrl right", "\x1b[1;5C", "x116^"},
    {"ctrl left", "\x1b[1;5D", "x115^"},
    {"ctrl home", "\x1b[1;5H", "x119^"},
    {"ctrl end", "\x1b[1;5F", "x117^"},
    {"ctrl pgup", "\x1b[5;5~", "x132^"},
    {"ctrl pgdn", "\x1b[6;5~", "x118^"},
    {"ctrl del", "\x1b[3;5~", "x147^"},
    {"rxvt ctrl up", "\x1bOa", "x141^"},
    {"rxvt ctrl pgup", "\x1b[5^", "x132^"},
    {"rxvt shift home", "\x1b[7$", "x71"},
    {"shift up", "\x1b[1;2A", "x72"},
    {"alt up", "\x1b[1;3A", "x152"},
    {"ctrl alt up", "\x1b[1;7A", "x152^"},
    {"shift f1", "\x1b[1;2P", "x84"},
    {"ctrl f10", "\x1b[21;5~", "x103^"},
    {"shift tab", "\x1b[Z", "x15"},
    {"f7", "\x1b[18~", "x65"},
    {"f8", "\x1b[19~", "x66"},
    // Keys spelled as code points: CSI cp;m u and CSI 27;m;cp ~.
    {"ctrl enter u", "\x1b[13;5u", "c13^"},
    {"ctrl enter 27", "\x1b[27;5;13~", "c13^"},
    {"ctrl tab", "\x1b[9;5u", "c9^"},
    {"ctrl backspace", "\x1b[127;5u", "c8^"},
    {"ctrl backspace 27", "\x1b[27;5;8~", "c8^"},
    {"ctrl a u", "\x1b[97;5u", "c1^"},
    {"alt x u", "\x1b[120;3u", "x45"},
    {"alt x 27", "\x1b[27;3;120~", "x45"},
    {"e acute u", "\x1b[233u", "c130"},
    {"kitty private key", "\x1b[57399u", ""},
    // Alt as an ESC prefix.
    {"alt x", "\x1bx", "x45"},
    {"alt shift x", "\x1bX", "x45"},
    {"alt q", "\x1bq", "x16"},
    {"alt p", "\x1bp", "x25"},
    {"alt a", "\033a", "x30"},
    {"alt l", "\x1bl", "x38"},
    {"alt z", "\x1bz", "x44"},
    {"alt m", "\x1bm", "x50"},
    {"alt o", "\x1bo", "x24"},
    {"alt g", "\x1bg", "x34"},
    {"alt shift o", "\x1bO", "x24"},
    {"alt 1", "\0331", "x120"},
    {"alt 0", "\0330", "x129"},
    {"ctrl alt x", "\x1b\x18", "x45^"},
    {"lone esc", "\x1b", "c27"},
    {"esc esc", "\x1b\x1b", "c27 c27"},
    {"esc then arrow", "\x1b\x1b[A", "c27 x72"},
    // Plain bytes.
    {"backspace del", "\x7f", "c8"},
    {"backspace bs", "\x08", "c8"},
    {"enter cr", "\r", "c13"},
    {"enter lf", "\n", "c13"},
    {"tab", "\t", "c9"},
    {"ctrl c", "\x03", "c3^"},
    {"ctrl s", "\x13", "c19^"},
    {"ctrl q", "\x11", "c17^"},
    {"ctrl y", "\x19", "c25^"},
    {"ctrl z", "\x1a", "c26^"},
    {"text", "a Z~", "c97 c32 c90 c126"},
    // UTF-8 text as CP437.
    {"e acute", "\xc3\xa9", "c130"},
    {"double bar", "\xe2\x95\x90", "c205"},
    {"euro", "\xe2\x82\xac", "?"},
    {"emoji", "\xf0\x9f\x98\x80", "?"},
    {"broken utf8 keeps next", "\303A", "? c65"},
    {"stray byte", "\xff", "?"},
    // Unknown sequences go whole, and nothing after them is lost.
    {"unknown tilde", "\x1b[99~x", "c120"},
    {"paste bracket", "\x1b[200~", ""},
    {"sgr mouse", "\x1b[<0;10;5Mq", "c113"},
    {"focus in", "\x1b[I", ""},
    {"device attributes", "\x1b[?1;2ck", "c107"},
    {"keypad 5", "\x1b[1;5E", ""},
    {"run of keys", "\x1b[A\x1b[Bq\x1bOP", "x72 x80 c113 x59"},
};

// Every case whole, then byte by byte as a slow link would deliver it: the
// same keys either way.
TEST(KeyDecoder, Table) {
  for (const Case& c : kCases) {
    KeyDecoder whole;
    whole.Feed(c.bytes, 0);
    whole.Tick(10'000);
    EXPECT_EQ(Drain(whole), c.keys) << c.name;

    KeyDecoder split;
    int64_t t = 0;
    for (char b : c.bytes) split.Feed(std::string_view(&b, 1), t++);
    split.Tick(10'000);
    EXPECT_EQ(Drain(split), c.keys) << c.name << " (byte by byte)";
  }
}

TEST(KeyDecoder, LoneEscWaitsForItsDeadline) {
  KeyDecoder d;
  d.Feed("\x1b", 100);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.NextDeadline(), 100 + KeyDecoder::kEscTimeoutMs);
  d.Tick(100 + KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Tick(100 + KeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(Drain(d), "c27");
  EXPECT_EQ(d.NextDeadline(), -1);
}

TEST(KeyDecoder, EscAndKeyAreAltOnlyWhenQuick) {
  KeyDecoder quick;
  quick.Feed("\x1b", 0);
  quick.Feed("x", KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_EQ(Drain(quick), "x45");

  // Late bytes settle the ESC first, even with no Tick in between.
  KeyDecoder slow;
  slow.Feed("\x1b", 0);
  slow.Feed("x", KeyDecoder::kEscTimeoutMs + 5);
  EXPECT_EQ(Drain(slow), "c27 c120");
}

TEST(KeyDecoder, UnfinishedSequencesWaitThenGiveUp) {
  KeyDecoder d;
  d.Feed("\x1b[1;5", 0);
  d.Tick(KeyDecoder::kSequenceTimeoutMs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Feed("A", KeyDecoder::kSequenceTimeoutMs - 1);
  EXPECT_EQ(Drain(d), "x141^");

  d.Feed("\x1b[1;", 0);
  d.Tick(KeyDecoder::kSequenceTimeoutMs);
  EXPECT_EQ(Drain(d), "");
  d.Feed("a", KeyDecoder::kSequenceTimeoutMs + 1);
  EXPECT_EQ(Drain(d), "c97");

  d.Feed("\xe2\x82", 0);
  EXPECT_FALSE(d.HasKey());
  d.Feed("\xac", 1);
  EXPECT_EQ(Drain(d), "?");
}

// Whatever arrives, nothing stays pending once its time is up, so no input
// can wedge the keyboard.
TEST(KeyDecoder, GarbageNeverWedges) {
  std::mt19937 rng(7);
  const std::string alphabet = "\x1b[O;0123456789~uA\xc3\xa9\xe2\x82\x80\xff\x7f\r<$^?";
  for (int round = 0; round < 200; ++round) {
    KeyDecoder d;
    int64_t t = 0;
    for (int chunk = 0; chunk < 20; ++chunk) {
      std::string bytes;
      for (int i = rng() % 6; i >= 0; --i) bytes += alphabet[rng() % alphabet.size()];
      d.Feed(bytes, t += rng() % 40);
      while (d.Next()) {
      }
    }
    d.Tick(t + KeyDecoder::kSequenceTimeoutMs);
    EXPECT_EQ(d.NextDeadline(), -1);
  }
}

// An over-long CSI run is cut at a fixed length, so the keys after it do
// not depend on how the reads split the bytes.
TEST(KeyDecoder, OverlongSequenceCutAlikeWholeAndInPieces) {
  const std::string bytes = "\x1b[" + std::string(40, '/') + "ab";
  KeyDecoder whole, pieces;
  whole.Feed(bytes, 0);
  for (char c : bytes) pieces.Feed(std::string(1, c), 0);
  const std::string keys = Drain(whole);
  EXPECT_EQ(Drain(pieces), keys);
  EXPECT_EQ(keys.substr(keys.size() - 7), "c97 c98");
}

TEST(KeyDecoder, PeekLeavesTheKey) {
  KeyDecoder d;
  d.Feed("\x1b[1;5C", 0);
  ASSERT_TRUE(d.Peek());
  EXPECT_EQ(Show(*d.Peek()), "x116^");
  EXPECT_EQ(Drain(d), "x116^");
}

TEST(KeyDecoder, ApplyCtrl) {
  struct {
    KeyEvent in;
    const char* out;
  } cases[] = {
      {{true, 72, false, false}, "x141^"},  // the Linux console's Ctrl+Up
      {{true, 71, false, false}, "x119^"},
      {{true, 81, false, false}, "x118^"},
      {{false, 13, false, false}, "c13^"},
      {{true, 45, false, false}, "x45^"},  // Alt+X keeps its code
      {{true, 141, true, false}, "x141^"},
      {{false, 0, false, true}, "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(ApplyCtrl(c.in)), c.out) << Show(c.in);
}

}  // namespace
}  // namespace quill
