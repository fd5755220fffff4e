// Errors and warnings read back from what an assembler or linker printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

struct Diagnostic {
  std::string file;  // as the tool printed it; empty when it named none
  int32_t line = 0;  // 0 when the tool gave no line
  std::string kind;  // "error", "fatal", "warning" or "note"
  std::string text;
  bool belongsToDocument = false;  // file is the working copy
};

// The names under which the working copy may be printed: its full path,
// and the directory the tool ran in, against which relative names resolve.
struct DocumentNames {
  std::string workFile;
  std::string runDir;
};

// The diagnostics in the order printed. Reads the line forms of nasm and
// yasm (both styles), fasm, GNU as and ld; any other line is passed over.
std::vector<Diagnostic> ReadDiagnostics(std::string_view output, const DocumentNames& names);

// error and fatal stop a build; the rest do not.
bool IsError(const Diagnostic& d);

// A path with "." and ".." parts resolved and repeated slashes folded, as
// far as can be told without the file system.
std::string NormalPath(std::string_view path);

}  // namespace quill
