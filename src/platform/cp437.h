// Code page 437, the PC's character set, as Unicode: one table used both for
// showing cells and for mapping typed text back to cell bytes.
#pragma once

#include <cstdint>
#include <string>

namespace quill {

// The glyph a cell byte shows. NUL shows as a blank; 1-31 and 127 as the
// PC's pictographs, since cells hold glyphs, never control codes.
char32_t Cp437ToUnicode(uint8_t byte);

// The cell byte for a typed character, or -1 when code page 437 has none.
// A blank gives 32, never 0.
int UnicodeToCp437(char32_t cp);

// Appends cp as UTF-8; a surrogate or a value past U+10FFFF as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace quill
