// Errors, questions and progress notes on the status line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

std::string ErrorMessage(unsigned code);
void ShowError(uint8_t code);
bool Confirm(std::string_view what);
void ShowMessage(std::string_view text);
// A warning on the status line with the error's sound and key wait, for
// what has no error code.
void ShowNote(std::string_view text);

}  // namespace quill
