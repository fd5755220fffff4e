// The real editor killed with SIGKILL at random moments while it rewrites a
// 10,000-line document or saves it: WorkFile and the saved file are each the
// whole old text or the whole new one, and the next start offers the text
// back. QUILL_KILL_TRIALS sets the number of trials (scripts/kill-trials
// runs hundreds).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "support/editor_fixture.h"
#include "support/tmux_session.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Op {
  const char* name;
  std::function<void(TmuxSession&)> prepare;  // leaves the editor idle
  std::function<void(TmuxSession&)> run;
};

// The editor started in ws, found by its program and directory.
int EditorPid(const std::string& ws) {
  const fs::path exe = fs::canonical(QUILL_BINARY), dir = fs::canonical(ws);
  for (int tries = 0; tries < 200; ++tries) {
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ec1, ec2;
      if (fs::read_symlink(e.path() / "exe", ec1) == exe &&
          fs::read_symlink(e.path() / "cwd", ec2) == dir)
        return std::stoi(name);
    }
    std::this_thread::sleep_for(10ms);
  }
  return -1;
}

uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Microseconds from now until the file is replaced (renamed over), at most
// five seconds.
int64_t UntilReplaced(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const uint64_t ino = InodeOf(path);
  while (InodeOf(path) == ino && std::chrono::steady_clock::now() - start < 5s)
    std::this_thread::sleep_for(200us);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

void WaitGone(int pid) {
  for (int i = 0; i < 400; ++i) {
    std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    if (stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z")) return;
    std::this_thread::sleep_for(5ms);
  }
}

// Waits until none of the files has changed for a while.
void WaitQuiet(const std::vector<std::string>& paths) {
  std::vector<std::string> last;
  int same = 0;
  for (int i = 0; i < 300 && same < 4; ++i) {
    std::vector<std::string> now;
    for (const auto& p : paths) now.push_back(ReadFileBytes(p));
    same = now == last ? same + 1 : 0;
    last = std::move(now);
    std::this_thread::sleep_for(60ms);
  }
}

class KillE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = MakeSampleWorkspace();
    std::string doc;
    for (int i = 1; i <= 10000; ++i)
      doc += "l" + std::to_string(i) + ": mov ax, " + std::to_string(i) + " ; line\r\n";
    WriteFileBytes(base + "src/big.asm", doc);
    WriteFileBytes(base + "src/out.asm", "the old saved file\r\n");
  }
  void TearDown() override {
    RemoveTree(base);
    if (!ws.empty()) RemoveTree(ws);
  }
  void FreshWorkspace() {
    if (!ws.empty()) RemoveTree(ws);
    ws = MakeTempDir();
    fs::copy(base, ws, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // Starts the editor on the big document and runs op.prepare.
  std::unique_ptr<TmuxSession> StartWithDocument(const Op& op) {
    auto t = std::make_unique<TmuxSession>(ws, ShellQuote(QUILL_BINARY));
    EXPECT_TRUE(t->WaitForText("NONAME##.ASM"));
    t->Keys({"M-l"});
    t->Text("big");
    t->Keys({"Enter"});
    EXPECT_TRUE(t->WaitForText("big.asm"));
    op.prepare(*t);
    WaitQuiet({WorkFile(), BlockFile()});
    return t;
  }
  std::string WorkFile() const { return ws + "newasm.as~"; }
  std::string BlockFile() const { return ws + "block$$$.tmp"; }
  std::string Saved() const { return ws + "src/out.asm"; }

  std::string base, ws;
};

TEST_F(KillE2eTest, KilledAtAnyMomentLeavesEachFileWholeAndOffersRecovery) {
  const char* env = std::getenv("QUILL_KILL_TRIALS");
  const int trials = env ? std::atoi(env) : 24;
  const auto nothing = [](TmuxSession&) {};
  const Op ops[] = {
      {"commit", nothing,
       [](TmuxSession& t) {
         t.Text("added: inc ax");
         t.Keys({"Enter"});
       }},
      {"Ctrl+Y", nothing, [](TmuxSession& t) { t.Keys({"C-y"}); }},
      {"ConverText", nothing, [](TmuxSession& t) { t.Keys({"M-u"}); }},
      {"paste",
       [](TmuxSession& t) {
         t.Keys({"Down", "C-b", "Down", "Down", "C-k"});
         t.WaitForText("4:1");
       },
       [](TmuxSession& t) { t.Keys({"C-c"}); }},
      {"save", nothing,
       [](TmuxSession& t) {
         t.Keys({"M-s"});
         t.Text("out");
         t.Keys({"Enter"});
         t.Text("y");
       }},
  };

  // What each command leaves when it is not interrupted, and how long after
  // its keys are sent its file is replaced: the kills fall around that.
  std::map<std::string, std::pair<std::string, std::string>> after;  // WorkFile, saved file
  std::map<std::string, int64_t> window;
  std::string before;
  for (const Op& op : ops) {
    FreshWorkspace();
    auto t = StartWithDocument(op);
    before = ReadFileBytes(WorkFile());
    const bool save = op.name == std::string("save");
    std::thread keys([&] { op.run(*t); });
    window[op.name] = UntilReplaced(save ? Saved() : WorkFile());
    keys.join();
    WaitQuiet({WorkFile(), Saved()});
    after[op.name] = {ReadFileBytes(WorkFile()), ReadFileBytes(Saved())};
    ASSERT_TRUE(op.name == std::string("save") ? after[op.name].second != "the old saved file\r\n"
                                               : after[op.name].first != before)
        << op.name << " changed nothing";
  }

  std::mt19937 rng(std::random_device{}());
  int oldSeen = 0, newSeen = 0, broken = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const Op& op = ops[trial % std::size(ops)];
    FreshWorkspace();
    auto t = StartWithDocument(op);
    const std::string oldDoc = ReadFileBytes(WorkFile());
    const int pid = EditorPid(ws);
    ASSERT_GT(pid, 0);
    const int64_t at = std::uniform_int_distribution<int64_t>(0, window[op.name] * 5 / 4)(rng);
    std::thread killer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(at));
      kill(pid, SIGKILL);
    });
    op.run(*t);
    killer.join();
    WaitGone(pid);

    const std::string doc = ReadFileBytes(WorkFile()), saved = ReadFileBytes(Saved());
    const auto& [newDoc, newSaved] = after[op.name];
    const bool docWhole = doc == oldDoc || doc == newDoc;
    const bool savedWhole = saved == "the old saved file\r\n" || saved == newSaved;
    EXPECT_TRUE(docWhole) << op.name << ": WorkFile of " << doc.size() << " bytes";
    EXPECT_TRUE(savedWhole) << op.name << ": saved file of " << saved.size() << " bytes";
    if (!docWhole || !savedWhole) ++broken;
    const bool isNew = op.name == std::string("save") ? saved == newSaved : doc == newDoc;
    (isNew ? newSeen : oldSeen) += 1;

    // Every few trials, the restart: the text is offered and comes back.
    if (trial % 4 == 0) {
      t.reset();
      TmuxSession again(ws, ShellQuote(QUILL_BINARY));
      ASSERT_TRUE(again.WaitForText("newasm.as~ holds unsaved text. Recover it?"))
          << again.Capture();
      again.Text("y");
      ASSERT_TRUE(again.WaitForText("NONAME##.ASM"));
      EXPECT_EQ(ReadFileBytes(WorkFile()), doc);
      const int again_pid = EditorPid(ws);
      kill(again_pid, SIGKILL);
      WaitGone(again_pid);
    }
  }
  std::printf("kill trials: %d, whole old: %d, whole new: %d, broken: %d\n", trials, oldSeen,
              newSeen, broken);
  for (const auto& [name, us] : window)
    std::printf("  %s: file replaced %lld us after the keys\n", name.c_str(),
                static_cast<long long>(us));
  EXPECT_EQ(broken, 0);
}

}  // namespace
}  // namespace quill::testing
