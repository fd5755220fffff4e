// The block commands and the conversion pass defined line by line, one
// document rewrite per line: what the shipped one-pass commands must match.
#pragma once

#include "core/editor_state.h"

namespace quill {

void PasteBlockReference();
void DeleteBlockReference(bool keepFile);
void MoveBlockReference();
void ConverTextReference(LineNo first, LineNo last);

}  // namespace quill
