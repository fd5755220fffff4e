// The instruction set database.
#pragma once

namespace quill {

// Loads InsDbPath into InstrList, sorted; false when the file cannot be
// opened.
bool LoadInstrList();

}  // namespace quill
