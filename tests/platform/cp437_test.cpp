/*
 * Checks the table between CP437 bytes and Unicode in both directions, and the UTF-8 encoder
 * beside it. The round trip alone would still pass if two glyphs were swapped in both directions,
 * so fixed pairs pin single entries.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  // Byte 0 stays out of the round trip: it shows as a space, and a space maps back to 32.
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  for (int b = 32; b < 127; ++b) EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), char32_t(b));
}

TEST(Cp437, KnownGlyphs) {
  struct {
    uint8_t byte;
    char32_t cp;
  } cases[] = {{1, 0x263A},   {7, 0x2022},   {26, 0x2192},  {127, 0x2302}, {128, 0x00C7},
               {130, 0x00E9}, {186, 0x2551}, {187, 0x2557}, {188, 0x255D}, {200, 0x255A},
               {201, 0x2554}, {205, 0x2550}, {219, 0x2588}, {224, 0x03B1}, {255, 0x00A0}};
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.cp) << int(c.byte);
}

TEST(Cp437, CharactersOutsideHaveNoByte) {
  // U+007F has no byte because byte 127 is the glyph U+2302.
  for (char32_t cp : {U'\u20AC', U'\u00E3', U'\U0001F600', char32_t(0), char32_t(0x7F)})
    EXPECT_EQ(UnicodeToCp437(cp), -1) << uint32_t(cp);
}

TEST(Cp437, AppendUtf8) {
  struct {
    char32_t cp;
    const char* utf8;
  } cases[] = {{U'A', "A"},
               {0xE9, "\xc3\xa9"},
               {0x2554, "\xe2\x95\x94"},
               {0x1F600, "\xf0\x9f\x98\x80"},
               {0xD800, "\xef\xbf\xbd"},
               {0x110000, "\xef\xbf\xbd"}};
  for (const auto& c : cases) {
    // The leading x shows that the text is appended, not replaced.
    std::string s = "x";
    AppendUtf8(s, c.cp);
    EXPECT_EQ(s, std::string("x") + c.utf8) << uint32_t(c.cp);
  }
}

}  // namespace
}  // namespace quill
