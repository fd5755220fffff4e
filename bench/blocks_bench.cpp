// ConverText over the whole document and the block commands on a block of
// 1,000 lines, each beside one plain read-plus-write copy of the same file.
// Every iteration times one copy next to the command, so that both see the
// same machine; x_copy is the ratio of their medians. Delete and move take
// half the document when it has fewer than 2,000 lines, so that some of it
// stays outside the block.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "asm/adjust.h"
#include "bench_support.h"
#include "commands/blocks.h"
#include "core/document.h"
#include "core/editor_state.h"
#include "support/reference_commands.h"

namespace quill::bench {
namespace {

enum class Command { kConvert, kPaste, kDelete, kMove };

struct Setting {
  LineNo cur, blockBegin, blockEnd;
};

Setting SettingFor(Command cmd, LineNo lines) {
  const LineNo quarter = lines / 4;
  const LineNo block = cmd == Command::kPaste ? 1000 : std::min<LineNo>(1000, lines / 2);
  switch (cmd) {
    case Command::kConvert:
      return {1, 1, 0};
    case Command::kPaste:
      return {lines / 2, quarter + 1, quarter + block};
    case Command::kDelete:
    case Command::kMove:  // the cursor below the block
      return {quarter + block + (lines - quarter - block) / 2, quarter + 1, quarter + block};
  }
  return {1, 1, 0};
}

// WorkFile back to the untouched document, the marks and the block file as
// the command expects them.
void Restore(const std::string& pristine, LineNo lines, const Setting& s) {
  std::filesystem::copy_file(pristine, ed.WorkFilePath,
                             std::filesystem::copy_options::overwrite_existing);
  ed.LineCount = lines;
  ed.CurLine = s.cur;
  ed.BlockBegin = s.blockBegin;
  ed.BlockEnd = s.blockEnd;
  WriteBlockFile();
}

void RunCommand(benchmark::State& state, Command cmd, const std::function<void()>& op) {
  const auto lines = static_cast<LineNo>(state.range(0));
  const std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, lines, backend);
  const std::string pristine = dir + "pristine.tmp";
  std::filesystem::copy_file(ed.WorkFilePath, pristine);
  const Setting s = SettingFor(cmd, lines);

  std::vector<double> ops, copies;
  for (auto _ : state) {
    Restore(pristine, lines, s);
    copies.push_back(ReadWriteCopySeconds(ed.WorkFilePath, dir + "copy.tmp"));
    auto t0 = std::chrono::steady_clock::now();
    op();
    Con().Flush();
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    ops.push_back(secs);
  }
  const double perOp = Median(ops), copy = Median(copies);
  state.counters["op_ms"] = perOp * 1e3;
  state.counters["copy_ms"] = copy * 1e3;
  state.counters["x_copy"] = perOp / copy;
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

void BM_ConverText(benchmark::State& state) {
  RunCommand(state, Command::kConvert, [] { ConverText(1, ed.LineCount); });
}
void BM_PasteBlock(benchmark::State& state) {
  RunCommand(state, Command::kPaste, PasteBlock);
}
void BM_DeleteBlock(benchmark::State& state) {
  RunCommand(state, Command::kDelete, [] { DeleteBlock(false); });
}
void BM_MoveBlock(benchmark::State& state) {
  RunCommand(state, Command::kMove, MoveBlock);
}

// The line-by-line definitions on the smallest document, for scale.
void BM_ConverTextReference(benchmark::State& state) {
  RunCommand(state, Command::kConvert, [] { ConverTextReference(1, ed.LineCount); });
}
void BM_DeleteBlockReference(benchmark::State& state) {
  RunCommand(state, Command::kDelete, [] { DeleteBlockReference(false); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
}
void Smallest(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ConverText)->Apply(Sizes);
BENCHMARK(BM_PasteBlock)->Apply(Sizes);
BENCHMARK(BM_MoveBlock)->Apply(Sizes);
BENCHMARK(BM_DeleteBlock)->Apply(Sizes);
BENCHMARK(BM_ConverTextReference)->Apply(Smallest);
BENCHMARK(BM_DeleteBlockReference)->Apply(Smallest);

}  // namespace
}  // namespace quill::bench
