// Errors, questions, progress notes and the help viewer.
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
void ShowHelp();
// The help file F1 shows when the start-up directory has none (the
// installed one); empty for none.
void SetSharedHelpFile(std::string path);

}  // namespace quill
