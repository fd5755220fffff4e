// The help viewer (F1).
#pragma once

#include <string>

namespace quill {

void ShowHelp();
// The help file F1 shows when the start-up directory has none (the
// installed one); empty for none.
void SetSharedHelpFile(std::string path);

}  // namespace quill
