/*
 * Checks which value ConfigValue finds for a section of quill.cfg and which error it shows when it
 * finds none. The tests put the file into the fixture's directory, look a section up, and compare
 * the returned text with what the scripted backend recorded. An error waits for a key, so a key is
 * queued before any lookup that may fail, and whether it was used tells if an error was shown. A
 * separate table covers StripDirSlash.
 */
#include "external/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

using ConfigTest = EditorTest;

// The message ShowError had on row 1 while it waited for its key.
std::string ShownError(const ScriptedBackend& keys) {
  // The backend records the screen at each key read, so the last record is the one the error was
  // waiting on. No record, or a blank row, gives an empty string.
  if (keys.seen.empty()) return "";
  std::string row;
  for (int c = 0; c < 75; ++c) row += static_cast<char>(keys.seen.back()[c].ch);  // no clock
  size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? "" : row.substr(0, end + 1);
}

TEST_F(ConfigTest, LookupsOverFixtures) {
  const std::string longLine(300, 'v');
  struct Case {
    const char* what;
    std::string cfg, section, value, error;
  };
  // A missing section yields a single blank, while an empty value line yields "", so callers can
  // tell the two apart. A header has to fill its line exactly and needs a line after it, even an
  // empty one. An empty error means silence, as for a missing [WORKDIR]. The binary texts are
  // given with a length because a zero byte would otherwise end them.
  const Case cases[] = {
      {"CR LF", "[TYPE]\r\nTasm\r\n", "[TYPE]", "Tasm", ""},
      {"lone LF", "x\n[WORKDIR]\nsrc\n[INSDTB]\nx86.ins\n", "[INSDTB]", "x86.ins", ""},
      {"no final line end", "[ASM]\r\nnasm", "[ASM]", "nasm", ""},
      {"blank lines around", "\r\n\r\n[ASM]\r\n\r\n\r\n", "[ASM]", "", ""},
      {"value keeps its blanks", "[TYPE]\r\nTasm \r\n", "[TYPE]", "Tasm ", ""},
      {"first occurrence counts", "[ASM]\r\na\r\n[ASM]\r\nb\r\n", "[ASM]", "a", ""},
      {"a value line equal to a header", "[LINK]\r\n[ASM]\r\nx\r\n", "[ASM]", "x", ""},
      {"header as the last line", "[LINK]\r\nl\r\n[ASM]\r\n", "[ASM]", " ", "[ASM] section"},
      {"header at the very end", "[LINK]\r\nl\r\n[ASM]", "[ASM]", " ", "[ASM] section"},
      {"header in other case", "[link]\r\nl\r\n", "[LINK]", " ", "[LINK] section"},
      {"blank before the header", " [DEBUG]\r\ngdb\r\n", "[DEBUG]", " ", "[DEBUG] section"},
      {"blank after the header", "[DEBUG] \r\ngdb\r\n", "[DEBUG]", " ", "[DEBUG] section"},
      {"Ctrl-Z ends the text",
       "[ASM]\r\n\x1a"
       "nasm\r\n",
       "[ASM]", " ", "[ASM] section"},
      {"other sections say nothing", "[ASM]\r\nnasm\r\n", "[WORKDIR]", " ", ""},
      {"long lines cut to 255", longLine + "\r\n[ASM]\r\n" + longLine + "\r\n", "[ASM]",
       longLine.substr(0, 255), ""},
      {"binary",
       std::string("\x7f"
                   "ELF\0\x01\xff\xfe[ASM]\0\r\n\0\0",
                   19),
       "[ASM]", " ", "[ASM] section"},
      {"binary holding the header", std::string("\0\x90\n[DEBUG]\n\0gdb\xff\n", 18), "[DEBUG]",
       std::string("\0gdb\xff", 5), ""},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir + "quill.cfg", c.cfg);
    keys.beeps.clear();
    keys.seen.clear();
    keys.PushText("k");  // for the error, if one is shown
    EXPECT_EQ(ConfigValue(c.section), c.value) << c.what;
    if (c.error.empty()) {
      EXPECT_TRUE(keys.beeps.empty()) << c.what;
      EXPECT_TRUE(keys.HasKeys()) << c.what;
    } else {
      EXPECT_EQ(ShownError(keys), c.error + " in config \"quill.cfg\" missing") << c.what;
      EXPECT_FALSE(keys.HasKeys()) << c.what;
    }
    // A quiet lookup leaves the key in the queue. It is taken out so that the next case again
    // starts with just one.
    if (keys.HasKeys()) keys.ReadKey();
  }
}

TEST_F(ConfigTest, MissingFileIsError40) {
  // The first round has no such file. The second makes a directory of that name, which exists but
  // cannot be read as a file, and the error must be the same.
  for (bool asDirectory : {false, true}) {
    if (asDirectory) {
      ASSERT_EQ(mkdir((dir + "quill.cfg").c_str(), 0755), 0);
    }
    keys.PushText("k");
    EXPECT_EQ(ConfigValue("[TYPE]"), " ");
    EXPECT_EQ(ShownError(keys), "Config file \"quill.cfg\" missing");
  }
}

TEST_F(ConfigTest, ReadsStartDirWhateverDirectoryIsCurrent) {
  WriteFileBytes(dir + "quill.cfg", "[ASM]\nstart\n");
  ASSERT_EQ(mkdir((dir + "other").c_str(), 0755), 0);
  WriteFileBytes(dir + "other/quill.cfg", "[ASM]\nother\n");
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(chdir((dir + "other").c_str()), 0);
  // A wrong value here does not end the test, so the change back below still runs. The current
  // directory belongs to the whole process and would otherwise carry over into later tests.
  EXPECT_EQ(ConfigValue("[ASM]"), "start");
  ASSERT_EQ(chdir(old), 0);
  free(old);
}

TEST(StripDirSlash, Cases) {
  // The root keeps its slash, since without it nothing would be left. The single blank, which
  // ConfigValue returns for a missing section, passes through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"/work/src/", "/work/src"},
      {"/work/src", "/work/src"},
      {"/", "/"},
      {"src/", "src"},
      {"", ""},
      {" ", " "},
  };
  for (auto [in, out] : cases) EXPECT_EQ(StripDirSlash(in), out) << in;
}

}  // namespace
}  // namespace quill::testing
