// The editing keys of the edit line.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/editor_state.h"

namespace quill {

// The 80 cells of the edit line, NULs included, without a copy.
inline std::string_view EditCells() {
  return {reinterpret_cast<const char*>(ed.EditBuf.cell.data() + 1), 80};
}

// Whether column col of s lies in a comment or an open string; always true
// while Adjust is off. s is a line as text; columns count from 1.
bool InCommentOrString(std::string_view s, int col);

// The quote characters: ' and ", and ` for nasm's escaped strings (no
// other dialect gives it a meaning that a blank could not change).
inline bool IsQuote(uint8_t c) {
  return c == '\'' || c == '"' || c == '`';
}
// Follows the strings of a line cell by cell from column 1, so that the
// typing rule and the formatter agree on where strings are. A string runs to
// its closing quote or the end of the line; inside `...` a backslash escapes
// the next character.
class StringScan {
 public:
  // Takes the next cell; true when it belongs to a string, quotes included.
  bool Step(uint8_t c) {
    if (quote_ == 0) {
      if (IsQuote(c)) quote_ = c;
      return quote_ != 0;
    }
    if (escaped_)
      escaped_ = false;
    else if (quote_ == '`' && c == '\\')
      escaped_ = true;
    else if (c == quote_)
      quote_ = 0;
    return true;
  }
  bool Open() const { return quote_ != 0; }

 private:
  uint8_t quote_ = 0;
  bool escaped_ = false;
};

void TypeChar(uint8_t key);
void InsertChar();
void TabToStop();
void BackspaceChar();
void DeleteChar();
void ClearEditLine();

}  // namespace quill
