// A commit (Enter on a middle line, through to the flushed screen) and a
// one-line move, beside one plain read and one plain read-plus-write of the
// same file measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_support.h"
#include "commands/prompt.h"
#include "core/cursor.h"
#include "core/document.h"
#include "core/editor_state.h"

namespace quill::bench {
namespace {

void Report(benchmark::State& state, double perOp, const std::string& dir) {
  double read = PlainReadSeconds(ed.WorkFilePath);
  double copy = PlainCopySeconds(ed.WorkFilePath, dir + "copy.tmp");
  state.counters["op_ms"] = perOp * 1e3;
  state.counters["read_ms"] = read * 1e3;
  state.counters["copy_ms"] = copy * 1e3;
  state.counters["x_read"] = perOp / read;
  state.counters["x_copy"] = perOp / copy;
}

// Times op on a document of state.range(0) lines, before each run of it
// letting prepare put the editor where op starts.
template <class Prepare, class Op>
void TimeOnDocument(benchmark::State& state, Prepare prepare, Op op) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, state.range(0), backend);
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    prepare();
    auto t0 = std::chrono::steady_clock::now();
    op();
    Con().Flush();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  Report(state, total / static_cast<double>(n), dir);
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

void BM_Commit(benchmark::State& state) {
  bool first = true;
  TimeOnDocument(
      state,
      [&] {
        if (first) ed.CurLine = static_cast<LineNo>(state.range(0) / 2);
        first = false;
        const char line[] = "start:    MOV     ax, bx";
        for (int i = 0; line[i]; ++i) ed.EditBuf[i + 1] = static_cast<uint8_t>(line[i]);
      },
      [] { StoreEditLine(); });
}

// range(1): where the move starts, in per mille of the document.
void BM_LineDown(benchmark::State& state) {
  const LineNo from = static_cast<LineNo>(state.range(0) * state.range(1) / 1000);
  TimeOnDocument(
      state, [&] { ed.CurLine = from; }, [] { LineDown(); });
}

BENCHMARK(BM_Commit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDown)
    ->ArgsProduct({{1000, 10000, 100000}, {500, 990}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill::bench
