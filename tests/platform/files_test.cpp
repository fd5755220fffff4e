/*
 * Runs the text reader and writer on real files in a directory made anew for each test. Random
 * input drives the block operations and a line-by-line loop side by side, and their output files
 * must be equal. The other tests cover names that cannot be opened and what creating a file does
 * to whatever holds its name.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir); }
  // Names are appended directly, so this must end in a slash.
  std::string dir;
};

// The block copies and skips must match the line-at-a-time reading rules
// on any bytes, wherever the buffer boundaries fall.
TEST_F(FilesTest, BlockCopiesAndSkipsMatchLineByLineReading) {
  std::mt19937 rng(11);
  const std::string in = dir + "in", fast = dir + "fast", slow = dir + "slow";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int size = std::uniform_int_distribution<int>(0, round < 250 ? 3000 : 700000)(rng);
    // Mostly well-formed CR LF lines, with some of every odd byte and length.
    while (static_cast<int>(bytes.size()) < size) {
      // Kind 0 makes a run of 250 to 600 bytes, which can pass either line limit below. Kind 3
      // ends in CR LF except in every fifth round.
      int kind = std::uniform_int_distribution<int>(0, 40)(rng);
      int len = kind == 0 ? std::uniform_int_distribution<int>(250, 600)(rng)
                          : std::uniform_int_distribution<int>(0, 70)(rng);
      bytes += std::string(static_cast<size_t>(len), 'a' + static_cast<char>(len % 26));
      if (kind == 1)
        bytes += "\r";
      else if (kind == 2)
        bytes += "\n";
      else if (kind == 3 && round % 5 == 0)
        bytes += "\x1a";
      else if (kind == 4)
        bytes += std::string(1, '\0');
      else
        bytes += "\r\n";
    }
    WriteFileBytes(in, bytes);
    // The count may exceed the lines present: an empty file still gets up to 3. The slow loop
    // doesn't ask Eof, so CopyLines must write what that many ReadLine calls give.
    const int64_t n = std::uniform_int_distribution<int64_t>(0, size / 20 + 3)(rng);
    const size_t max = round % 3 == 0 ? 80 : 255;

    TextReader r1, r2;
    TextWriter w1, w2;
    ASSERT_TRUE(r1.Open(in) && r2.Open(in) && w1.Create(fast) && w2.Create(slow));
    r1.CopyLines(w1, n, max);
    for (int64_t i = 0; i < n; ++i) w2.WriteLine(r2.ReadLine(max));
    const int64_t skip = std::uniform_int_distribution<int64_t>(0, 40)(rng);
    // SkipLines returns the lines really skipped: asked for 40 with 12 left, it gives 12.
    int64_t skipped = r1.SkipLines(skip), slowSkipped = 0;
    while (slowSkipped < skip && !r2.Eof()) {
      r2.SkipLine();
      ++slowSkipped;
    }
    ASSERT_EQ(skipped, slowSkipped) << round;
    r1.CopyRest(w1, max);
    while (!r2.Eof()) w2.WriteLine(r2.ReadLine(max));
    w1.Close();
    w2.Close();
    ASSERT_EQ(ReadFileBytes(fast), ReadFileBytes(slow)) << "round " << round << " n " << n;
  }
}

TEST_F(FilesTest, MissingFilesAndDirectoriesDoNotOpen) {
  TextReader r;
  EXPECT_FALSE(r.Open(dir + "nothing"));
  // A plain open() for reading succeeds on a directory, so the reader has to refuse it itself.
  EXPECT_FALSE(r.Open(dir));
  TextWriter w;
  EXPECT_FALSE(w.Create(dir + "no/such/dir"));
}

// Whatever stands under the name, the writer gets a new file of its own and
// nothing else is written or created.
TEST_F(FilesTest, CreateFreshFileNeverWritesThroughWhatStoodThere) {
  enum Was { kNothing, kFile, kLinkToFile, kDanglingLink, kDirectory };
  const std::string name = dir + "scratch", victim = dir + "victim";
  for (Was was : {kNothing, kFile, kLinkToFile, kDanglingLink, kDirectory}) {
    RemoveTree(name);
    unlink(victim.c_str());
    if (was == kFile) WriteFileBytes(name, "old");
    if (was == kLinkToFile) WriteFileBytes(victim, "victim");
    if (was == kLinkToFile || was == kDanglingLink) {
      ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    }
    if (was == kDirectory) {
      ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    }
    TextWriter w;
    const bool made = w.Create(name);
    EXPECT_EQ(made, was != kDirectory) << was;
    if (!made) continue;
    w.Write("new");
    EXPECT_TRUE(w.Close()) << was;
    struct stat st {};
    // lstat doesn't follow links, so a symlink left in place would fail the regular file check.
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << was;
    EXPECT_EQ(ReadFileBytes(name), "new") << was;
    EXPECT_EQ(ReadFileBytes(victim), was == kLinkToFile ? "victim" : "") << was;
    // The comparison above can't tell a missing victim from an empty one. This catches a file
    // created through the dangling link.
    EXPECT_EQ(access(victim.c_str(), F_OK) == 0, was == kLinkToFile) << was;
  }
}

}  // namespace
}  // namespace quill::testing
