// Blocks of whole lines and the block file.
#pragma once

namespace quill {

void MarkBlockBegin();            // Ctrl+B
void MarkBlockEnd();              // Ctrl+K
void ConvertBlock();              // Ctrl+U
void PasteBlock();                // Ctrl+C
void DeleteBlock(bool keepFile);  // Ctrl+D with keepFile clear
void MoveBlock();                 // Ctrl+X

}  // namespace quill
