// The operations that touch the whole document, each beside the plain file
// operation that bounds it, at 1,000, 100,000 and 1,000,000 lines of
// assembler source: Load, a commit in the middle (also the first one after a
// Load), ConverText of the whole document, 1,000 pasted lines and a search
// that finds its text on the last line. Every iteration times one baseline
// beside the operation; the table gives the ratio of their medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/main_loop.h"
#include "asm/adjust.h"
#include "asm/instr_db.h"
#include "bench_support.h"
#include "commands/file_commands.h"
#include "commands/prompt.h"
#include "commands/search.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "core/undo.h"
#include "external/init.h"

namespace quill::bench {
namespace {

constexpr char kNeedle[] = "zqxjvw";

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PutInEditLine(const char* text) {
  ed.EditBuf.Clear();
  for (int i = 0; text[i]; ++i) ed.EditBuf[i + 1] = static_cast<uint8_t>(text[i]);
}

// WorkFile replaced by text, as if the editor had always had it.
void UseDocument(const std::string& text) {
  WriteFileBytes(ed.WorkFilePath, text);
  ForgetLineIndex();
  TextReader wf;
  OpenWorkFile(wf);
  CountLines(wf);
  wf.Close();
  ed.CurLine = 1;
  ed.BlockBegin = 1;
  ed.BlockEnd = 0;
  RedrawText(1);
  Con().Flush();
}

void ImportFrom(const std::string& path) {
  TextReader source;
  if (!source.Open(path)) std::abort();
  ImportSource(source);
}

enum class Base { kCp, kCat };

// Runs prepare (untimed), then op through to the flushed screen, and one
// baseline on baseFile (WorkFile unless given), per iteration.
void Measure(benchmark::State& state, Base base, const std::function<void()>& prepare,
             const std::function<void()>& op, const std::string& baseFile = {}) {
  std::vector<double> ops, bases;
  for (auto _ : state) {
    prepare();
    const std::string& f = baseFile.empty() ? ed.WorkFilePath : baseFile;
    bases.push_back(base == Base::kCp ? CopyOnceSeconds(f, ed.StartDir + "copy.tmp")
                                      : ReadOnceSeconds(f));
    auto t0 = std::chrono::steady_clock::now();
    op();
    Con().Flush();
    const double secs = Since(t0);
    state.SetIterationTime(secs);
    ops.push_back(secs);
  }
  const double mid = Median(ops), b = Median(bases);
  state.counters["op_ms"] = mid * 1e3;
  state.counters["base_ms"] = b * 1e3;
  state.counters["ratio"] = mid / b;
  state.SetLabel(base == Base::kCp ? "cp" : "cat");
}

// An editor on a document of state.range(0) source lines.
struct Bench {
  explicit Bench(benchmark::State& state) : lines(state.range(0)) {
    dir = MakeBenchDir();
    SetUpEditor(dir, 1, backend);
    text = AsmSourceText(lines);
  }
  ~Bench() {
    Con().SetBackend(nullptr);
    RemoveBenchDir(dir);
  }
  int64_t lines;
  std::string dir, text;
  ComposingBackend backend;
};

void Table_Load(benchmark::State& state) {
  Bench b(state);
  const std::string source = b.dir + "source.asm";
  WriteFileBytes(source, b.text);
  Measure(
      state, Base::kCp, [] {}, [&] { ImportFrom(source); }, source);
}

void Table_Commit(benchmark::State& state) {
  Bench b(state);
  UseDocument(b.text);
  ed.CurLine = static_cast<LineNo>(b.lines / 2);
  PutInEditLine("start:    mov     ax, bx");
  StoreEditLine();  // the steady state: WorkFile as commits leave it
  Measure(
      state, Base::kCp, [] { PutInEditLine("start:    mov     ax, bx"); }, [] { StoreEditLine(); });
}

void Table_CommitAfterLoad(benchmark::State& state) {
  Bench b(state);
  const std::string source = b.dir + "source.asm";
  WriteFileBytes(source, b.text);
  Measure(
      state, Base::kCp,
      [&] {
        ImportFrom(source);
        Con().Flush();
        ed.CurLine = static_cast<LineNo>(b.lines / 2);
        PutInEditLine("start:    mov     ax, bx");
      },
      [] { StoreEditLine(); });
}

// With the undo journal, as a user always has it; the same without it beside.
// Without the database no instruction is upper-cased and the generated text
// is laid out already; with the shipped one most lines change.
void ConverTextWith(benchmark::State& state, bool journal, bool database = false) {
  Bench b(state);
  if (database) {
    ed.InsDbPath = b.dir + "x86.ins";
    WriteFileBytes(ed.InsDbPath, std::string(kShippedDatabase));
    if (!LoadInstrList()) std::abort();
  }
  Measure(
      state, Base::kCp,
      [&] {
        UseDocument(b.text);
        if (journal) StartUndoJournal(false);
      },
      [] { ConverText(1, ed.LineCount); });
  EndUndoJournal();
}

void Table_ConverText(benchmark::State& state) {
  ConverTextWith(state, true);
}

void BM_ConverTextWithoutJournal(benchmark::State& state) {
  ConverTextWith(state, false);
}

void BM_ConverTextWithDatabase(benchmark::State& state) {
  ConverTextWith(state, true, true);
}

// 1,000 lines typed as a terminal delivers a paste: all keys already waiting.
void Table_Paste1000(benchmark::State& state) {
  Bench b(state);
  Measure(
      state, Base::kCp,
      [&] {
        UseDocument(b.text);
        ed.CurLine = static_cast<LineNo>(b.lines / 2);
        for (int i = 0; i < 1000; ++i) {
          b.backend.PushText("        mov     ax, " + std::to_string(i));
          b.backend.Push({false, 13, false, false});
        }
      },
      [&] {
        while (b.backend.HasKeys()) MainLoopStep();
      });
}

void Table_SearchLast(benchmark::State& state) {
  Bench b(state);
  UseDocument(b.text + "        jmp     " + kNeedle + "\r\n");
  Measure(
      state, Base::kCat,
      [] {
        ed.CurLine = 1;
        ed.SearchText = kNeedle;
        ed.EditBuf.Clear();
      },
      [] { FindText(); });
  if (ed.CurLine != ed.LineCount) state.SkipWithError("the search missed its line");
}

// Few iterations at the large sizes: one of them already takes seconds.
void Sizes(benchmark::internal::Benchmark* b, int small, int large) {
  b->Args({1000})->Iterations(small);
  b->Args({100000})->Iterations(std::max(large, 3));
  b->Args({1000000})->Iterations(large);
}

#define TABLE(name, small, large)                                                \
  BENCHMARK(name)                                                                \
      ->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, small, large); }) \
      ->UseManualTime()                                                          \
      ->Unit(benchmark::kMillisecond)

TABLE(Table_Load, 20, 3);
TABLE(Table_Commit, 50, 5);
TABLE(Table_CommitAfterLoad, 20, 3);
// One iteration is too noisy for a ratio: each size gets its own count.
#define CONVERT(name)                                                                          \
  BENCHMARK(name)->Arg(1000)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);  \
  BENCHMARK(name)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(name)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)

CONVERT(Table_ConverText);
CONVERT(BM_ConverTextWithoutJournal);
CONVERT(BM_ConverTextWithDatabase);
TABLE(Table_Paste1000, 2, 1);
TABLE(Table_SearchLast, 50, 5);

}  // namespace
}  // namespace quill::bench
