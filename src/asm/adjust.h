// The column layout: the Adjust formatter, ConverText and the column prompt.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/editor_state.h"

namespace quill {

// Enter while editing: lays the edit line out in columns (while Adjust is
// on), copies it into CommitBuf with every NUL a blank, and clears the edit
// line.
void AdjustLine();
// The formatting part of AdjustLine on any 80-cell line: afterwards the line
// holds no NUL, and with Adjust on no control byte outside strings and the
// comment. Touches nothing else, so a conversion pass can run it on every
// line without painting.
void AdjustCells(LineBuf& line);
// AdjustCells for a pass over many lines of at most 80 characters: the
// line as AdjustCells leaves it, blanks at the end dropped. Takes the
// database names and the Adjust setting as they are when it is made.
class LineFormatter {
 public:
  LineFormatter();
  // Valid until the next call; a line the formatter leaves as it is comes
  // back as text itself.
  std::string_view Format(std::string_view text);
  // The same for text with at least 96 readable bytes from its start (those
  // past it of any value), as the lines of a document pass are: no copy.
  std::string_view FormatReadable(std::string_view text);
  // The cells of the last line formatted, as AdjustCells leaves them.
  const LineBuf& Cells(std::string_view text);

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using NameSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

 private:
  std::string_view Slow(std::string_view text);
  std::string_view Plain(std::string_view text, const uint8_t* bytes);
  template <class Mask>
  std::string_view Lay(std::string_view text, const uint8_t* bytes, Mask blank, Mask semi,
                       bool quoted);
  bool IsName(const uint8_t* w, size_t n);
  // The names as a set, made the first time a line needs it.
  const NameSet& Names();

  struct Slot {
    uint64_t a = 0, b = 0;  // the name's bytes, zero past its end
    uint32_t len = 0;       // 0: an empty slot
  };
  NameSet names_;
  bool namesBuilt_ = false;
  int slowLines_ = 0;
  std::vector<Slot> table_;
  size_t longest_ = 0;
  bool adjust_;
  LineBuf cells_;
  std::array<char, 256> out_;
};

// Reformats lines first..last in one pass over WorkFile; a waiting key stops
// it after the current line and is left for the main loop. Lines longer than
// the edit line are left whole, and a note on the status line counts them.
void ConverText(LineNo first, LineNo last);
void ChngColums();
void ApplyColumns();

}  // namespace quill
