// A commit (a replace in the middle of the document, through to the flushed
// screen) with the undo journal on and off, the undo of one commit, and the
// peak resident size after each.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "bench_support.h"
#include "commands/prompt.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "core/undo.h"

namespace quill::bench {
namespace {

double PeakMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void PrepareReplace(LineNo line, int i) {
  ed.CurLine = line;
  ed.ReplaceMode = true;
  const std::string text = "start:    MOV     ax, " + std::to_string(i % 1000);
  ed.EditBuf.Clear();
  for (size_t k = 0; k < text.size(); ++k)
    ed.EditBuf[static_cast<int>(k) + 1] = static_cast<uint8_t>(text[k]);
}

// Commits with the journal on and off in turn on the same document, so that
// the machine's drift weighs on both alike. range(0): lines.
void BM_CommitWithJournal(benchmark::State& state) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, state.range(0), backend);
  ed.AdjustOn = false;
  const LineNo middle = static_cast<LineNo>(state.range(0) / 2);
  double on = 0, off = 0;
  int64_t n = 0;
  auto commit = [&] {
    PrepareReplace(middle, static_cast<int>(n));
    auto t0 = std::chrono::steady_clock::now();
    StoreEditLine();
    EndOfCommand();
    Con().Flush();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : state) {
    StartUndoJournal(false);
    on += commit();
    EndUndoJournal();
    off += commit();
    ++n;
  }
  state.counters["on_ms"] = on / static_cast<double>(n) * 1e3;
  state.counters["off_ms"] = off / static_cast<double>(n) * 1e3;
  state.counters["x_off"] = on / off;
  state.counters["peak_mb"] = PeakMb();
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

// The undo of one commit, beside the commit it takes back.
void BM_UndoOneCommit(benchmark::State& state) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, state.range(0), backend);
  ed.AdjustOn = false;
  StartUndoJournal(false);
  const LineNo middle = static_cast<LineNo>(state.range(0) / 2);
  double total = 0, commits = 0;
  int64_t n = 0;
  for (auto _ : state) {
    PrepareReplace(middle, static_cast<int>(n));
    auto t0 = std::chrono::steady_clock::now();
    StoreEditLine();
    EndOfCommand();
    Con().Flush();
    auto t1 = std::chrono::steady_clock::now();
    Undo();
    Con().Flush();
    auto t2 = std::chrono::steady_clock::now();
    commits += std::chrono::duration<double>(t1 - t0).count();
    total += std::chrono::duration<double>(t2 - t1).count();
    ++n;
  }
  state.counters["op_ms"] = total / static_cast<double>(n) * 1e3;
  state.counters["commit_ms"] = commits / static_cast<double>(n) * 1e3;
  state.counters["x_commit"] = total / commits;
  state.counters["peak_mb"] = PeakMb();
  EndUndoJournal();
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

BENCHMARK(BM_CommitWithJournal)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoOneCommit)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill::bench
