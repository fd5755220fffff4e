#include "commands/blocks.h"

namespace quill {

void MarkBlockBegin() {}
void MarkBlockEnd() {}
void ConvertBlock() {}
void WriteBlockFile() {}
void PasteBlock() {}
void DeleteBlock(bool) {}
void MoveBlock() {}

}  // namespace quill
