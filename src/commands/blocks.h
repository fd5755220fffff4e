// Blocks of whole lines and the block file.
#pragma once

namespace quill {

void MarkBlockBegin();  // Ctrl+B
void MarkBlockEnd();    // Ctrl+K
void ConvertBlock();    // Ctrl+U
void WriteBlockFile();
void PasteBlock();
void DeleteBlock(bool keepFile);
void MoveBlock();

}  // namespace quill
