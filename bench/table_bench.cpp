// The operations that touch the whole document, each beside the plain file
// operation that bounds it, at 1,000, 100,000 and 1,000,000 lines of
// assembler source: Load, a commit in the middle (also the first one after a
// Load), ConverText of the whole document, 1,000 pasted lines and a search
// that finds its text on the last line. Every iteration times one baseline
// beside the operation; the table gives the ratio of their medians.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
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
#include "platform/files.h"
#include "platform/terminal.h"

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

// As a user has it: the undo journal on and the shipped database loaded, so
// that the instructions are upper-cased and most generated lines change.
// Beside it the same without the journal, and without the database, where
// the generated text is laid out already and no line changes.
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
  ConverTextWith(state, true, true);
}

void BM_ConverTextWithoutJournal(benchmark::State& state) {
  ConverTextWith(state, false, true);
}

void BM_ConverTextLaidOut(benchmark::State& state) {
  ConverTextWith(state, true, false);
}

// Keys already decoded and queued, as the terminal back end holds a paste
// it has read: each read takes the next one, and a flush while keys remain
// is skipped, as the terminal skips it. Left out: the terminal's own reads
// for each key, and the test backend's copy of the screen per key, which no
// terminal makes.
class QueuedKeys : public Backend {
 public:
  void Flush(const ScreenCells& cells, bool) override {
    if (!KeyWaiting()) bytes += writer.Frame(cells).size();
  }
  bool KeyWaiting() override { return next < keys.size(); }
  std::optional<KeyEvent> PeekKey() override {
    if (!KeyWaiting()) return std::nullopt;
    return keys[next];
  }
  KeyEvent ReadKey() override {
    if (!KeyWaiting()) throw ScriptExhausted{};
    return keys[next++];
  }
  // Nothing in a paste waits for a key that is not there.
  bool WaitKeyOrTimeout(int) override {
    if (!KeyWaiting()) throw ScriptExhausted{};
    return true;
  }
  void Beep(int, int) override {}
  void Pause(int) override {}
  void Suspend() override {}
  void Resume() override {}

  std::vector<KeyEvent> keys;
  size_t next = 0;
  TermWriter writer;
  uint64_t bytes = 0;
};

// 1,000 lines typed as a terminal delivers a paste: all keys already waiting.
void Table_Paste1000(benchmark::State& state) {
  Bench b(state);
  const std::string source = b.dir + "source.asm";
  WriteFileBytes(source, b.text);
  QueuedKeys paste;
  Con().SetBackend(&paste);
  Measure(
      state, Base::kCp,
      [&] {
        // As the editor runs: a loaded source, and every commit also goes
        // into the undo journal.
        ed.Modified = false;  // the last run's paste is not to be kept
        ImportFrom(source);
        StartUndoJournal(false);
        ed.CurLine = static_cast<LineNo>(b.lines / 2);
        RedrawText(1);
        Con().Flush();
        paste.keys.clear();
        paste.next = 0;
        for (int i = 0; i < 1000; ++i) {
          for (char c : "        mov     ax, " + std::to_string(i))
            paste.keys.push_back({false, static_cast<uint8_t>(c), false, false});
          paste.keys.push_back({false, 13, false, false});
        }
      },
      [&] {
        try {
          while (paste.KeyWaiting()) MainLoopStep();
        } catch (const ScriptExhausted&) {
          state.SkipWithError(("the paste waited: " + Con().RowText(1)).c_str());
        }
      });
  EndUndoJournal();
  if (ed.LineCount != b.lines + 1000) state.SkipWithError("the paste lost lines");
}

// The same paste through the terminal back end over a pseudo-terminal, as
// an emulator delivers it: the bytes come through the kernel's buffer of a
// few kilobytes, so the editor may find no key waiting in the middle of the
// paste and write what it gathered so far. Alt+W after the paste marks its
// end. Counts the passes over WorkFile.
void BM_PasteThroughTerminal(benchmark::State& state) {
  Bench b(state);
  const std::string source = b.dir + "source.asm";
  WriteFileBytes(source, b.text);
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::atomic<bool> done{false};
  // Whatever the editor writes is read away, as an emulator reads it.
  std::thread drain([&] {
    char buf[1 << 16];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });
  std::string paste;
  for (int i = 0; i < 1000; ++i) paste += "        mov     ax, " + std::to_string(i) + "\r";
  paste += "\x1bw";
  uint64_t passes = 0;
  {
    TerminalBackend term(slave, false);
    Con().SetBackend(&term);
    Measure(
        state, Base::kCp,
        [&] {
          ed.Modified = false;
          ImportFrom(source);
          StartUndoJournal(false);
          ed.CurLine = static_cast<LineNo>(b.lines / 2);
          ed.ReplaceMode = false;
          RedrawText(1);
          Con().Flush();
        },
        [&] {
          const uint64_t before = WriteGeneration();
          std::thread type([&] {
            for (size_t at = 0; at < paste.size();) {
              const ssize_t n = write(master, paste.data() + at, paste.size() - at);
              if (n <= 0) break;
              at += static_cast<size_t>(n);
            }
          });
          while (!ed.ReplaceMode) MainLoopStep();
          type.join();
          passes = WriteGeneration() - before;
        });
    EndUndoJournal();
    Con().SetBackend(nullptr);
  }
  done = true;
  drain.join();
  close(master);
  close(slave);
  state.counters["writes"] = static_cast<double>(passes);
  if (ed.LineCount != b.lines + 1000) state.SkipWithError("the paste lost lines");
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

// Few iterations at the large sizes: one of them already takes seconds. An
// iteration count holds for a whole registration, so each size has its own.
int Sizes(const char* name, void (*fn)(benchmark::State&), int small, int large) {
  const std::pair<int64_t, int> sizes[] = {
      {1000, small}, {100000, std::max(large, 3)}, {1000000, large}};
  for (const auto& [lines, iterations] : sizes)
    benchmark::RegisterBenchmark(name, fn)
        ->Arg(lines)
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return 0;
}

#define TABLE(name, small, large) const int name##Registered = Sizes(#name, name, small, large)

TABLE(Table_Load, 20, 3);
TABLE(Table_Commit, 50, 5);
TABLE(Table_CommitAfterLoad, 20, 3);
TABLE(Table_ConverText, 50, 5);
TABLE(BM_ConverTextWithoutJournal, 50, 5);
TABLE(BM_ConverTextLaidOut, 50, 5);
TABLE(Table_Paste1000, 5, 5);
TABLE(Table_SearchLast, 50, 5);
TABLE(BM_PasteThroughTerminal, 5, 5);

}  // namespace
}  // namespace quill::bench
