// quill.cfg and the directory helpers.
#pragma once

#include <string>

namespace quill {

// A lookup that finds nothing yields this, never an empty string: an empty
// value line is a different answer.
inline const std::string kNoValue = " ";

// The line after the header line that equals section exactly, read from
// StartDir + "quill.cfg" afresh on every call. A header on the last line
// counts as missing. A missing file shows error 40; a missing [ASM], [LINK]
// or [DEBUG] section error 41, 42 or 43.
std::string ConfigValue(const std::string& section);

}  // namespace quill
