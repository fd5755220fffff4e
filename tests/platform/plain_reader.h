// The text reading rules, one byte at a time and nothing else: what the
// reader's block and buffer paths are checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace quill::testing {

struct PlainReader {
  const std::string& b;
  size_t pos = 0;

  bool AtEnd() const { return pos >= b.size(); }
  bool Eof() const { return AtEnd() || b[pos] == kCtrlZ; }
  bool AtLineEnd() const { return Eof() || b[pos] == '\r' || b[pos] == '\n'; }
  int GetLineChar() { return AtLineEnd() ? -1 : static_cast<unsigned char>(b[pos++]); }
  std::string ReadLine(size_t max) {
    std::string s;
    while (!AtLineEnd()) {
      if (s.size() < max) s += b[pos];
      ++pos;
    }
    if (!Eof()) {
      const char c = b[pos++];
      if (c == '\r' && !AtEnd() && b[pos] == '\n') ++pos;
    }
    return s;
  }
  int64_t SkipLines(int64_t n) {
    int64_t done = 0;
    for (; done < n && !Eof(); ++done) ReadLine(0);
    return done;
  }
};

}  // namespace quill::testing
