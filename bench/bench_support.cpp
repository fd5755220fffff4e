#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/document.h"
#include "core/editor_state.h"
#include "core/screen.h"

namespace quill::bench {

namespace {

// The mean over repeated runs, as the operations measured beside it are: a
// file system's steady state (write-back, freed blocks) is part of the cost.
double Seconds(const std::function<void()>& f) {
  f();  // warm the page cache
  constexpr int kRuns = 20;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRuns;
}

}  // namespace

std::string MakeBenchDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillbench.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl + "/";
}

void RemoveBenchDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void WriteNumberedDocument(const std::string& path, int64_t lines) {
  FILE* f = std::fopen(path.c_str(), "wb");
  for (int64_t i = 1; i <= lines; ++i)
    std::fprintf(f, "line %08lld of the document.\r\n", (long long)i);
  std::fclose(f);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void SetUpEditor(const std::string& dir, int64_t lines, ComposingBackend& backend) {
  ResetEditorState();
  Con().Reset();
  Con().SetBackend(&backend);
  ed.StartDir = dir;
  ed.WorkDir = dir;
  ed.WorkFilePath = dir + "newasm.as~";
  WriteNumberedDocument(ed.WorkFilePath, lines);
  TextReader wf;
  OpenWorkFile(wf);
  CountLines(wf);
  wf.Close();
  ed.CurLine = 1;
  RedrawText(1);
  DrawEditLine();
  Con().Flush();
}

double PlainReadSeconds(const std::string& path) {
  std::vector<char> buf(1 << 16);
  return Seconds([&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
  });
}

double PlainCopySeconds(const std::string& path, const std::string& copyPath) {
  std::vector<char> buf(1 << 16);
  return Seconds([&] {
    int in = ::open(path.c_str(), O_RDONLY);
    int out = ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
      if (::write(out, buf.data(), static_cast<size_t>(n)) != n) std::abort();
    ::close(in);
    ::close(out);
  });
}

}  // namespace quill::bench
