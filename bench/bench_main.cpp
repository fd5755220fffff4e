// The usual console output, and after it one table of the Table_ benchmarks
// (each operation beside its baseline, by size) and of the terminal bytes,
// so that a reader sees every ratio and its target at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One table line, built from a single finished run; the two times are in milliseconds and ratio is
// the run's own counter, not recomputed here.
struct Row {
  std::string op, base;
  long long lines;
  double opMs, baseMs, ratio;
};

// The Table_ names map to ratios against the baseline, the names ending in Bytes to byte counts.
// An operation that is not listed gets 0, so any positive result for it prints as over.
double Target(const std::string& op) {
  static const std::map<std::string, double> targets = {{"Load", 1.5},
                                                        {"Commit", 1.1},
                                                        {"CommitAfterLoad", 1.1},
                                                        {"ConverText", 3},
                                                        {"Paste1000", 3},
                                                        {"SearchLast", 3},
                                                        {"TypedCharacterBytes", 20},
                                                        {"LineDownBytes", 120},
                                                        {"LineDownAsmBytes", 120},
                                                        {"FullRepaintBytes", 1600}};
  auto it = targets.find(op);
  return it == targets.end() ? 0 : it->second;
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Aggregates such as a mean over repetitions come through here too and would add extra rows;
      // a failed run has no ratio worth showing.
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      std::string name = r.run_name.function_name;
      // A missing counter gives -1, which keeps it apart from a measured 0.
      auto counter = [&](const char* c) {
        auto it = r.counters.find(c);
        return it == r.counters.end() ? -1.0 : it->second.value;
      };
      if (name.rfind("Table_", 0) == 0) {
        rows_.push_back({name.substr(6), r.report_label, std::stoll(r.run_name.args),
                         counter("op_ms"), counter("base_ms"), counter("ratio")});
      } else if (name.rfind("BM_", 0) == 0 && name.size() > 8 &&
                 name.compare(name.size() - 5, 5, "Bytes") == 0) {
        // Each of these benchmarks sets one of the three counters, so the others return -1 and a
        // single row is added.
        for (const char* c : {"bytes_per_char", "bytes_per_move", "bytes_per_repaint"})
          if (counter(c) >= 0) bytes_.push_back({name.substr(3), counter(c)});
      }
    }
  }
  // Runs once after the last benchmark, which is why the rows are gathered first and printed here.
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (!rows_.empty()) {
      std::printf("\n%-16s %9s %11s %5s %10s %7s %7s\n", "operation", "lines", "op ms", "base",
                  "base ms", "ratio", "target");
      for (const Row& r : rows_) {
        const double t = Target(r.op);
        // The mark compares unrounded values: a Commit ratio of 1.104 prints as 1.10 beside 1.1x
        // and is still over.
        std::printf("%-16s %9lld %11.3f %5s %10.3f %7.2f %6.1fx%s\n", r.op.c_str(), r.lines, r.opMs,
                    r.base.c_str(), r.baseMs, r.ratio, t, r.ratio > t ? "  over" : "");
      }
    }
    if (!bytes_.empty()) {
      std::printf("\n%-22s %8s %7s\n", "terminal output", "bytes", "target");
      for (const auto& [op, bytes] : bytes_) {
        const double t = Target(op);
        std::printf("%-22s %8.1f %7.0f%s\n", op.c_str(), bytes, t, bytes > t ? "  over" : "");
      }
    }
    std::fflush(stdout);
  }

 private:
  std::vector<Row> rows_;
  std::vector<std::pair<std::string, double>> bytes_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so whatever is left is a mistake and ends the
  // program before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}
