/*
 * Prepares a real editor on a file in a temporary directory, generates the documents it works on,
 * and times the plain reads and copies that its operations are measured against. The Plain timers
 * give a mean over repeated runs, while the Once timers and ReadWriteCopySeconds time single
 * passes, so that a caller can put one beside each operation and take the Median of both. Every
 * copy goes through FreshCopy and so pays for replacing an old file. SetUpEditor changes the
 * global editor and console, so one benchmark at a time can use them, and it needs the directory
 * from MakeBenchDir first.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
  // mkdtemp writes the final name over the X's, so it needs this string's own writable buffer. The
  // slash added on return lets callers append a file name directly.
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillbench.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl + "/";
}

void RemoveBenchDir(const std::string& dir) {
  std::error_code ec;
  // With an error code the call reports failure instead of throwing, so a failed clean-up does not
  // end the benchmark run.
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

// The backend is held by pointer, so it must outlive its use and the caller detaches it before it
// goes. The first screen is flushed here and counts into backend.bytes, so callers measure
// differences, not totals.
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
  return Seconds([&] { ReadWriteCopySeconds(path, copyPath); });
}

}  // namespace quill::bench

namespace quill::bench {

// The seed is fixed, so every run gets the same text, and a shorter document is the beginning of a
// longer one.
std::string AsmSourceText(int64_t lines) {
  // The draws below use the literal sizes 14, 9 and 11 of these three tables; a change to a table
  // needs the same change there.
  static const char* const kOps[] = {"mov",  "add", "sub", "jmp", "jnz", "push", "pop",
                                     "call", "xor", "cmp", "int", "ret", "lea",  "inc"};
  static const char* const kRegs[] = {"ax", "bx", "cx", "dx", "si", "di", "bp", "al", "ah"};
  static const char* const kWords[] = {"load", "the",     "next",  "byte", "count", "down",
                                       "save", "pointer", "until", "done", "screen"};
  uint64_t seed = 12345;
  auto next = [&](uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat after short periods, so the high ones are used.
    return (seed >> 33) % n;
  };
  auto comment = [&](std::string& s, size_t width) {
    s += "; ";
    // The last word may pass the width, and its blank is then trimmed: with width 10, "; pointer "
    // stops the loop and leaves 9 characters.
    while (s.size() < width) {
      s += kWords[next(11)];
      s += ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
  };
  std::string out, s;
  out.reserve(static_cast<size_t>(lines) * 30);
  for (int64_t i = 0; i < lines; ++i) {
    s.clear();
    // Of 100 draws, 12 give a blank line, 10 a comment, 6 a label alone and 72 an instruction.
    const uint64_t kind = next(100);
    if (kind < 12) {
      // blank
    } else if (kind < 22) {
      comment(s, 10 + next(60));
    } else if (kind < 28) {
      s = "lbl" + std::to_string(i) + ":";
    } else {
      if (next(5) == 0) s = "l" + std::to_string(i) + ":";
      // Pads to fixed columns: operation at offset 10, operands at 18, comment at 40. A label such
      // as l999999: takes 8 characters and still leaves two blanks.
      s.resize(10, ' ');
      s += kOps[next(14)];
      s.resize(18, ' ');
      s += kRegs[next(9)];
      if (next(3) != 0) {
        s += ", ";
        s += next(2) ? kRegs[next(9)] : std::to_string(next(4096));
      }
      if (next(2) == 0) {
        s.resize(40, ' ');
        comment(s, 40 + next(40));
      }
    }
    // A comment can start its last word at 78 characters and run past 80, so the line is cut here.
    if (s.size() > 80) s.resize(80);
    out += s;
    out += "\r\n";
  }
  return out;
}

namespace {

// The old copy removed and a new file made, with the calls the editor uses:
// truncating in place would be dearer, since ext4 then writes the new data
// back at close.
int FreshCopy(const std::string& to) {
  ::unlink(to.c_str());
  // O_EXCL makes the open fail if the old file is still there, so an old copy is never written
  // into.
  return ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
}

}  // namespace

double ReadWriteCopySeconds(const std::string& from, const std::string& to) {
  // Allocated before the clock starts, and just once, so no call's time includes it.
  static std::vector<char> buf(1 << 16);
  auto t0 = std::chrono::steady_clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = FreshCopy(to);
  ssize_t n;
  while ((n = ::read(in, buf.data(), buf.size())) > 0)
    if (::write(out, buf.data(), static_cast<size_t>(n)) != n) std::abort();
  ::close(in);
  ::close(out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double CopyOnceSeconds(const std::string& from, const std::string& to) {
  // Always in place of an old copy, as the editor always replaces WorkFile:
  // freeing the old blocks is part of both, and a first copy into nothing
  // would make the baseline of a one-iteration run look cheaper.
  if (::access(to.c_str(), F_OK) != 0) ReadWriteCopySeconds(from, to);
  auto t0 = std::chrono::steady_clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = FreshCopy(to);
  // Null offsets make the call advance both file positions, so each pass continues where the last
  // one ended, at most 1 GiB at a time.
  while (::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) > 0) {
  }
  ::close(in);
  ::close(out);
  const double kernel =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Both ways run on every call; 12 ms in the kernel and 15 ms through the buffer give 0.012.
  return std::min(kernel, ReadWriteCopySeconds(from, to));
}

// Takes a copy, so the caller's order stays. Needs at least one value; of four it picks the third,
// the upper of the middle two.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ReadOnceSeconds(const std::string& path) {
  static std::vector<char> buf(1 << 16);
  auto t0 = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace quill::bench
