// A full-screen view of a program's output, paged with PgUp and PgDn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The output as screen lines: tabs expanded, terminal control sequences
// and other control bytes dropped, each line cut to 80 columns.
std::vector<std::string> OutputLines(std::string_view text);

// Shows title on the top row and the lines under it from the first; PgUp
// and PgDn page, any other key ends the view. The caller repaints.
void ShowOutputView(std::string_view title, const std::vector<std::string>& lines);
// Alt+O: the output of the last assembler or linker run.
void ShowLastOutput();

}  // namespace quill
