// The editing keys of the edit line.
#pragma once

#include <cstdint>
#include <string_view>

namespace quill {

// Whether column col of s lies in a comment or an open string; always true
// while Adjust is off. s is a line as text; columns count from 1.
bool InCommentOrString(std::string_view s, int col);
void TypeChar(uint8_t key);
void InsertChar();
void TabToStop();
void BackspaceChar();
void DeleteChar();
void ClearEditLine();

}  // namespace quill
