// The column layout: the Adjust formatter, ConverText and the column prompt.
#pragma once

#include "core/editor_state.h"

namespace quill {

void AdjustLine();
void ConverText(LineNo first, LineNo last);
void ChngColums();
void ApplyColumns();

}  // namespace quill
