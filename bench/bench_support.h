// Shared set-up for the benchmarks: an editor over a real WorkFile in a
// temporary directory, with a console whose flushes are composed into
// terminal bytes as the terminal back end would send them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/term_writer.h"

namespace quill::bench {

// A device that composes every flush into terminal output and counts it.
class ComposingBackend : public ScriptedBackend {
 public:
  void Flush(const ScreenCells& cells, bool) override {
    if (HasKeys()) return;  // as the terminal does while keys wait
    bytes += writer.Frame(cells).size();
    ++frames;
  }
  // The screens a test keeps per key would grow without bound over a paste.
  KeyEvent ReadKey() override {
    seen.clear();
    return ScriptedBackend::ReadKey();
  }
  TermWriter writer;
  uint64_t bytes = 0, frames = 0;
};

// A fresh editor whose WorkFile holds n lines of 30 characters.
void SetUpEditor(const std::string& dir, int64_t lines, ComposingBackend& backend);
void WriteNumberedDocument(const std::string& path, int64_t lines);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string MakeBenchDir();
void RemoveBenchDir(const std::string& dir);
// Mean of repeated runs, in seconds: one plain read of the file, and one plain
// read plus a write of a copy.
double PlainReadSeconds(const std::string& path);
double PlainCopySeconds(const std::string& path, const std::string& copyPath);

}  // namespace quill::bench

namespace quill::bench {

// n lines of assembler source as people write it: labels, instructions with
// operands, comments, blank lines; 0 to 80 characters; CR LF line ends.
std::string AsmSourceText(int64_t lines);
// One copy of a file the way the editor may copy it: the faster of 64 KB
// reads and writes and an in-kernel copy, each in place of an old copy. And one
// plain read of it.
double CopyOnceSeconds(const std::string& from, const std::string& to);
double ReadOnceSeconds(const std::string& path);
// One copy through 64 KB reads and writes, timed.
double ReadWriteCopySeconds(const std::string& from, const std::string& to);
double Median(std::vector<double> v);

}  // namespace quill::bench
