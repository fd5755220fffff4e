// What the terminal costs: the bytes sent for one typed character, a line
// down and a full repaint, and the CPU that an idle editor uses.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/main_loop.h"
#include "bench_support.h"
#include "core/cursor.h"
#include "core/document.h"
#include "core/edit_line.h"
#include "core/editor_state.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "platform/terminal.h"

namespace quill::bench {
namespace {

void BM_TypedCharacterBytes(benchmark::State& state) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, 100, backend);
  uint64_t bytes = 0, typed = 0;
  for (auto _ : state) {
    // Starts the line over before it fills. The clearing is flushed before the count is read, so
    // its bytes are not charged to a character.
    if (ed.CursorCol >= 70) {
      ClearEditLine();
      Con().Flush();
    }
    uint64_t before = backend.bytes;
    // One pass of the main loop for one key: the character, the edit line
    // repainted, the position and the clock refreshed, then the flush.
    TypeChar('x');
    DrawEditLine();
    ShowClock();
    ShowPosition();
    Con().Flush();
    bytes += backend.bytes - before;
    ++typed;
  }
  // The reporter finds the result by this counter name; 1,200 bytes over 100 keys would give 12,
  // within the target of 20.
  state.counters["bytes_per_char"] = static_cast<double>(bytes) / static_cast<double>(typed);
  // The console still points at the local backend, so it is detached before that is destroyed.
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

void BM_FullRepaintBytes(benchmark::State& state) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  SetUpEditor(dir, 100, backend);
  ed.CurLine = 50;
  uint64_t bytes = 0, n = 0;
  for (auto _ : state) {
    // The text is the same on every pass, so the writer's state is invalidated each time to have
    // the whole screen sent again.
    backend.writer.Invalidate();
    uint64_t before = backend.bytes;
    RedrawText(1);
    DrawEditLine();
    Con().Flush();
    bytes += backend.bytes - before;
    ++n;
  }
  state.counters["bytes_per_repaint"] = static_cast<double>(bytes) / static_cast<double>(n);
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

// Moving down through a document of source-like lines: the text area
// scrolls by one row.
void LineDownBytes(benchmark::State& state, bool generated) {
  std::string dir = MakeBenchDir();
  ComposingBackend backend;
  // One line is enough here, because the file is replaced just below.
  SetUpEditor(dir, 1, backend);
  if (generated) {
    WriteFileBytes(ed.WorkFilePath, AsmSourceText(1000));
  } else {
    std::string doc;
    const char* ops[] = {"MOV", "ADD", "JMP", "PUSH", "CALL", "XOR"};
    for (int i = 0; i < 1000; ++i) {
      std::string label = i % 5 == 0 ? "l" + std::to_string(i) + ":" : "";
      label.resize(10, ' ');
      std::string operand = "r" + std::string(1, static_cast<char>('a' + i % 26)) + "x, " +
                            std::to_string(i * 37 % 1000);
      operand.resize(22, ' ');
      // The longest operation has 4 letters, so the padding count stays positive.
      doc += label + std::string(ops[i % 6]) +
             std::string(8 - std::string(ops[i % 6]).size(), ' ') + operand + "; step " +
             std::to_string(i) + "\r\n";
    }
    WriteFileBytes(ed.WorkFilePath, doc);
  }
  // The file was rewritten without the editor, so what it knew of the one-line document has to go
  // before the lines are counted again.
  ForgetLineIndex();
  TextReader wf;
  OpenWorkFile(wf);
  CountLines(wf);
  wf.Close();
  RedrawText(1);
  Con().Flush();
  uint64_t bytes = 0, n = 0;
  for (auto _ : state) {
    // At the end the walk goes back to the top. This repaint is flushed before the count is read,
    // so only single-line moves enter the mean.
    if (ed.CurLine == ed.LineCount) {
      ed.CurLine = 1;
      RedrawText(1);
      Con().Flush();
    }
    uint64_t before = backend.bytes;
    LineDown();
    Con().Flush();
    bytes += backend.bytes - before;
    ++n;
  }
  state.counters["bytes_per_move"] = static_cast<double>(bytes) / static_cast<double>(n);
  Con().SetBackend(nullptr);
  RemoveBenchDir(dir);
}

void BM_LineDownBytes(benchmark::State& state) {
  LineDownBytes(state, false);
}

// The same through the assembler source of the other benchmarks: blank
// lines, comments, lines of 0 to 80 characters.
void BM_LineDownAsmBytes(benchmark::State& state) {
  LineDownBytes(state, true);
}

// User plus system time used so far, from the process's stat entry in /proc. The process must not
// have been reaped yet.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  // The command name stands in parentheses and may itself hold blanks or parentheses, so the split
  // starts after the last one. Skipping ") " makes the first field read number 3, which is where i
  // starts.
  std::istringstream fields(s.substr(s.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  // The fields are in clock ticks: 150 and 50 at 100 ticks a second make 2 seconds.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An editor idling on a pseudo-terminal for ten seconds, its clock running.
void BM_IdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    int master = -1, slave = -1;
    winsize ws{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    // Made before the fork, so that the parent knows the path and can remove it once the child is
    // killed.
    std::string dir = MakeBenchDir();
    pid_t pid = fork();
    if (pid == 0) {
      close(master);
      // SetUpEditor needs a composing backend for its first screen; the terminal one then takes
      // its place.
      ComposingBackend unused;
      SetUpEditor(dir, 100, unused);
      TerminalBackend term(slave, true);
      Con().SetBackend(&term);
      RedrawText(1);
      MainLoop();
    }
    // With the parent's slave end closed, the child holds the last one, so the read below fails
    // and ends the loop if the child dies.
    close(slave);
    const double seconds = 10;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buf[4096];
    double startCpu = -1;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      // The output must be read away, or a full buffer would block the child and make it look
      // idle. The 100 ms limit lets the loop check its end time while nothing arrives.
      if (poll(&p, 1, 100) > 0 && read(master, buf, sizeof buf) <= 0) break;
      if (startCpu < 0) startCpu = ProcessCpuSeconds(pid);  // after start-up
    }
    // Read before the kill and the wait, after which the entry in /proc is gone.
    double cpu = ProcessCpuSeconds(pid) - startCpu;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    RemoveBenchDir(dir);
    state.counters["idle_cpu_seconds"] = cpu;
    // 0.05 seconds of CPU over the ten seconds are 0.5 percent.
    state.counters["idle_cpu_percent"] = 100.0 * cpu / seconds;
  }
}

BENCHMARK(BM_TypedCharacterBytes);
BENCHMARK(BM_FullRepaintBytes);
BENCHMARK(BM_LineDownBytes);
BENCHMARK(BM_LineDownAsmBytes);
// The count is fixed because the parent mostly waits and uses little CPU time itself; the library
// would otherwise repeat the ten seconds many times to gather enough.
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quill::bench
