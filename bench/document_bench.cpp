// A commit (Enter on a middle line, through to the flushed screen) and a
// one-line move, beside one plain read and one plain read-plus-write of the
// same file measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_support.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/main_loop.h"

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

void BM_Commit(benchmark::State& state) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, state.range(0), backend);
  ed.CurLine = static_cast<LineNo>(state.range(0) / 2);
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const char line[] = "start:    MOV     ax, bx";
    for (int i = 0; line[i]; ++i) ed.EditBuf[i + 1] = static_cast<uint8_t>(line[i]);
    auto t0 = std::chrono::steady_clock::now();
    StoreEditLine();
    Con().Flush();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  Report(state, total / static_cast<double>(n), dir);
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

// range(1): where the move starts, in per mille of the document.
void BM_LineDown(benchmark::State& state) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, state.range(0), backend);
  const LineNo from = static_cast<LineNo>(state.range(0) * state.range(1) / 1000);
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    ed.CurLine = from;
    auto t0 = std::chrono::steady_clock::now();
    LineDown();
    Con().Flush();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  Report(state, total / static_cast<double>(n), dir);
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

BENCHMARK(BM_Commit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDown)
    ->ArgsProduct({{1000, 10000, 100000}, {500, 990}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill::bench
