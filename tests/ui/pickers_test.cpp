/*
 * Drives the file and directory pickers with scripted keys and checks what they drew and what they
 * left behind. A test first fills the work directory and queues its keys, then calls Run, and
 * afterwards reads the recorded screens. Screen n is the one shown when key n was read, counted
 * from 0, so it shows the effect of the n keys before it. A test that runs a picker again clears
 * the recorded screens first, so that the numbers start at 0 once more.
 */
#include "ui/pickers.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

namespace fs = std::filesystem;
constexpr uint8_t kUp = 72, kDown = 80;

// Runs a callback when the key of a given number is about to be read, so a
// test can change the disk while a picker waits.
class HookedKeys : public ScriptedBackend {
 public:
  KeyEvent ReadKey() override {
    // Looked up with count first, since operator[] would insert an empty function, and calling
    // that throws. The number of reads goes on through the whole test; clearing the recorded
    // screens does not reset it.
    if (hooks.count(reads)) hooks[reads]();
    ++reads;
    return ScriptedBackend::ReadKey();
  }
  std::map<int, std::function<void()>> hooks;
  int reads = 0;
};

class PickerTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The pickers change the process's current directory, so it is saved here and put back in
    // TearDown; otherwise the next test would start wherever this one ended.
    home = fs::current_path();
    fs::create_directory(dir + "src");
    ed.WorkDir = dir + "src/";
    // Takes the place of the fixture's own backend, so keys must be pushed to hooked, not to keys.
    Con().SetBackend(&hooked);
  }
  void TearDown() override {
    fs::current_path(home);
    EditorTest::TearDown();
  }
  void Touch(const std::string& path, const std::string& bytes = "") {
    // The path is taken from WorkDir as it is now, so files must be made before a test points
    // WorkDir elsewhere.
    WriteFileBytes(ed.WorkDir + path, bytes);
  }
  void Down(int n) {
    for (int i = 0; i < n; ++i) hooked.PushExt(kDown);
  }
  void Up(int n) {
    for (int i = 0; i < n; ++i) hooked.PushExt(kUp);
  }
  void Esc() { hooked.PushText("\x1b"); }
  void Enter() { hooked.PushText("\r"); }
  // Runs a picker until it returns or the keys run out.
  void Run(void (*picker)()) {
    // A picker that still wants a key when the script is empty ends by this exception. That counts
    // as a normal end, so a test may stop in the middle of a picker.
    try {
      picker();
    } catch (const ScriptExhausted&) {
    }
  }
  // The 14 columns of the picker's row, as shown when key n was read.
  std::string Item(int row, size_t n) const {
    const ScreenCells& s = hooked.seen.at(n);
    std::string t;
    // List row 1 is screen row 4, under the frame: its first character, in column 6, is cell 3 *
    // kCols + 5.
    for (int c = 6; c <= 19; ++c) t.push_back(static_cast<char>(s[(row + 2) * kCols + c - 1].ch));
    size_t end = t.find_last_not_of(' ');
    return end == std::string::npos ? "" : t.substr(0, end + 1);
  }
  std::vector<std::string> Items(size_t n) const {
    std::vector<std::string> out;
    for (int r = 1; r <= 20 && !Item(r, n).empty(); ++r) out.push_back(Item(r, n));
    return out;
  }
  // The highlighted row (light grey on black) when key n was read.
  int Lit(size_t n) const {
    // Both ends of the row, columns 6 and 19, must have the highlight colour; 0 means that no row
    // has it.
    const ScreenCells& s = hooked.seen.at(n);
    for (int r = 1; r <= 20; ++r)
      if (s[(r + 2) * kCols + 5].attr == 0x07 && s[(r + 2) * kCols + 18].attr == 0x07) return r;
    return 0;
  }
  // Resolves symbolic links, since the temporary directory may lie behind one while current_path
  // gives the real path. The directory must exist, or canonical throws.
  std::string Canonical(const std::string& p) const { return fs::canonical(p).string() + "/"; }

  HookedKeys hooked;
  fs::path home;
};

TEST_F(PickerTest, FileListIsTheSortedRegularFiles) {
  for (const char* f : {"b.asm", "a.asm", "Z.ASM", ".hidden", "readme"}) Touch(f);
  fs::create_directory(ed.WorkDir + "sub");
  fs::create_symlink(ed.WorkDir + "a.asm", ed.WorkDir + "link.asm");
  fs::create_symlink(ed.WorkDir + "gone", ed.WorkDir + "dangling");
  SetDocument("kept\r\n");
  Esc();
  Run(FilePicker);
  // Sorted by byte value, so capitals come first. The link to a file is listed; the hidden file,
  // the directory and the dangling link are not.
  EXPECT_EQ(Items(0), (std::vector<std::string>{"Z.ASM", "a.asm", "b.asm", "link.asm", "readme"}));
  EXPECT_EQ(Lit(0), 1);
  const ScreenCells& s = hooked.seen.at(0);
  EXPECT_EQ(s[2 * kCols + 4].ch, 201);     // frame at column 5, row 3
  EXPECT_EQ(s[23 * kCols + 19].ch, 188);   // corner at column 20, row 24
  EXPECT_EQ(s[4 * kCols + 5].attr, 0x70);  // a plain row: black on light grey
  EXPECT_EQ(ed.LastKey, 27);
  EXPECT_EQ(ed.FileName, "NONAME##.ASM");
  EXPECT_EQ(WorkFileBytes(), "kept\r\n");
  EXPECT_EQ(fs::current_path().string() + "/", Canonical(ed.StartDir));
  EXPECT_EQ(Con().winLeft(), 1);
  EXPECT_EQ(Con().winBottom(), 25);
}

TEST_F(PickerTest, TwentyAndTwentyFiveNames) {
  // Padded to two digits, so that the sorted order is the numeric one: f02 comes before f10.
  auto name = [](int i) { return "f" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
  for (int i = 1; i <= 20; ++i) Touch(name(i));
  Down(20);  // the last Down finds no name after row 20
  Esc();
  Run(FilePicker);
  EXPECT_EQ(Items(20).size(), 20u);
  EXPECT_EQ(Item(1, 20), "f01");
  EXPECT_EQ(Lit(19), 20);
  EXPECT_EQ(Lit(20), 20);

  for (int i = 21; i <= 25; ++i) Touch(name(i));
  hooked.seen.clear();
  Down(19);  // to row 20
  Down(6);   // scrolls five times, then nothing
  Up(19);    // back to row 1, on f06
  Up(6);     // scrolls back to f01
  Esc();
  Run(FilePicker);
  // The highlight stays on row 20 while the list moves under it: k = 0 shows f01 to f20, k = 5
  // shows f06 to f25, and k = 6 changes nothing.
  for (int k = 0; k <= 6; ++k) {  // after 19 + k Downs
    EXPECT_EQ(Item(1, 19 + k), name(std::min(1 + k, 6))) << k;
    EXPECT_EQ(Item(20, 19 + k), name(std::min(20 + k, 25))) << k;
    EXPECT_EQ(Lit(19 + k), 20) << k;
  }
  // Key 44 comes after 19 + 6 + 19 moves. The next five Ups bring back f05 to f01, and the sixth,
  // seen at key 50, has nowhere to go.
  EXPECT_EQ(Item(1, 44), "f06");
  EXPECT_EQ(Lit(44), 1);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(Item(1, 44 + k), name(6 - k)) << k;
  EXPECT_EQ(Lit(50), 1);
  EXPECT_EQ(Item(1, 50), "f01");
  EXPECT_EQ(Item(20, 50), "f20");
}

TEST_F(PickerTest, LoadsTheChosenFileUnderItsListedName) {
  Touch("a.asm", "wrong\r\n");
  Touch("prog", "mov ax,1\r\nint 21h\r\n");
  // Set to a value other than 0, so that the check below shows that loading drops the block.
  ed.BlockEnd = 1;
  Down(1);
  Enter();
  Run(FilePicker);
  // The name is padded with blanks to 12 characters.
  EXPECT_EQ(ed.FileName, "prog        ");  // no extension added
  EXPECT_EQ(ed.PrevFileName, "NONAME##.ASM");
  EXPECT_EQ(ed.LineCount, 2);
  EXPECT_EQ(ed.BlockEnd, 0);
  EXPECT_EQ(RowTrim(13), "mov ax,1");
  EXPECT_EQ(Row(1).substr(44, 12), "prog        ");
  EXPECT_EQ(fs::current_path().string() + "/", Canonical(ed.StartDir));
}

TEST_F(PickerTest, AFileGoneBeforeEnterIsNotFound) {
  Touch("a.asm", "x");
  SetDocument("kept\r\n");
  // Runs as Enter is about to be read: the name is already on the list, but the file is gone when
  // the picker tries to load it.
  hooked.hooks[0] = [&] { fs::remove(ed.WorkDir + "a.asm"); };
  Enter();
  hooked.PushText("x");  // dismisses the error
  Run(FilePicker);
  EXPECT_EQ(ed.FileName, "NONAME##.ASM");
  EXPECT_EQ(WorkFileBytes(), "kept\r\n");
  // Adds up both backends, so the one beep counts whichever of them recorded it.
  EXPECT_EQ(keys.beeps.size() + hooked.beeps.size(), 1u);
  const ScreenCells& err = hooked.seen.at(1);
  std::string row1;
  for (int c = 0; c < 14; ++c) row1 += static_cast<char>(err[c].ch);
  EXPECT_EQ(row1, "File not found");
}

TEST_F(PickerTest, NamesFileNameCannotHoldAreShownButRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"sixteen-chars.s", "File name too long"},
      {"a-name-of-more-than-twenty.asm", "File name too long"},
      {"blank.asm ", "Bad input"},
  };
  SetDocument("kept\r\n");
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    // Emptied for each case, so that the one file is on row 1, where Enter picks it.
    fs::remove_all(ed.WorkDir);
    fs::create_directory(ed.WorkDir);
    Touch(name, "other");
    hooked.seen.clear();
    Enter();
    hooked.PushText("x");
    Run(FilePicker);
    // A row has 14 columns: a longer name keeps 13 characters and gets a mark in the last.
    // Trailing blanks are cut from want because Item cuts them too.
    std::string shown = Item(1, 0), want = name.substr(0, 13);
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown.substr(0, want.size()), want);
    if (name.size() > 14) {
      EXPECT_EQ(shown.back(), '\xAF');  // cut to its row, and marked
    }
    std::string row1;
    for (size_t c = 0; c < message.size(); ++c) row1 += static_cast<char>(hooked.seen.at(1)[c].ch);
    EXPECT_EQ(row1, message);
    EXPECT_EQ(ed.FileName, "NONAME##.ASM");
    EXPECT_EQ(WorkFileBytes(), "kept\r\n");
  }
}

TEST_F(PickerTest, DirPickerWalksDownAndUp) {
  for (const char* d : {"alpha", "alpha/inner", "beta", ".hidden", "v1.2"})
    fs::create_directory(ed.WorkDir + d);
  Touch("file.asm");
  ed.WorkDir = "src/";  // relative to StartDir, which is current
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Down(1);
  Enter();  // alpha/
  Down(1);
  Enter();  // inner/
  Enter();  // ../
  Esc();
  Run(DirPicker);
  // Screens 0, 2, 4 and 5 show src, alpha, inner and alpha again; the odd keys 1 and 3 are the
  // Enters that go down, key 4 the one that goes up.
  EXPECT_EQ(Items(0), (std::vector<std::string>{"../", "alpha/", "beta/", "v1.2/"}));
  EXPECT_EQ(Items(2), (std::vector<std::string>{"../", "inner/"}));
  EXPECT_EQ(Items(4), (std::vector<std::string>{"../"}));
  EXPECT_EQ(Lit(4), 1);  // each pass starts on the first row
  EXPECT_EQ(Items(5), Items(2));
  const std::string alpha = Canonical(dir + "src/alpha");
  EXPECT_EQ(ed.WorkDir, alpha);
  // The directory picker leaves the process in the chosen directory, whereas the file picker goes
  // back to StartDir.
  EXPECT_EQ(fs::current_path().string() + "/", alpha);
  EXPECT_EQ(ed.LastKey, 27);
}

TEST_F(PickerTest, DirPickerEscTurnsWorkDirIntoAFullPathAndRootHasNoParent) {
  ed.WorkDir = "src/";
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Esc();
  Run(DirPicker);
  EXPECT_EQ(Items(0), (std::vector<std::string>{"../"}));
  EXPECT_EQ(ed.WorkDir, Canonical(dir + "src"));

  ed.WorkDir = "/";
  hooked.seen.clear();
  Esc();
  Run(DirPicker);
  // Must stop the test if it fails, since the next line reads the first item.
  ASSERT_FALSE(Items(0).empty());
  EXPECT_NE(Items(0)[0], "../");
  EXPECT_EQ(ed.WorkDir, "/");
}

TEST_F(PickerTest, LongDirectoryNamesAreEnteredByTheirFullName) {
  // Both names share their first 20 characters, all that the list keeps.
  const std::string a = "a-long-directory-name-one", b = "a-long-directory-name-two";
  fs::create_directory(ed.WorkDir + a);
  fs::create_directory(ed.WorkDir + b);
  // From ../ past the name ending in -one to the one ending in -two. Their rows look alike, so
  // just the resulting WorkDir tells which was entered.
  Down(2);
  Enter();
  Esc();
  Run(DirPicker);
  EXPECT_EQ(Item(3, 0), "a-long-direct\xAF");
  EXPECT_EQ(ed.WorkDir, Canonical(ed.StartDir + "src/" + b));
}

TEST_F(PickerTest, ADirectoryThatCannotBeEnteredKeepsThePickerUsable) {
  fs::create_directory(ed.WorkDir + "gone");
  fs::create_directory(ed.WorkDir + "stay");
  // Key 0 is the Down and key 1 the Enter, so the directory disappears after it was listed and
  // highlighted.
  hooked.hooks[1] = [&] { fs::remove(ed.WorkDir + "gone"); };
  Down(1);
  Enter();               // gone/, removed meanwhile
  hooked.PushText("x");  // dismisses "Cannot change directory"
  Esc();
  Run(DirPicker);
  std::string row1;
  for (int c = 0; c < 23; ++c) row1 += static_cast<char>(hooked.seen.at(2)[c].ch);
  EXPECT_EQ(row1, "Cannot change directory");
  // Once the error is dismissed the list is read again, so the removed directory is no longer on
  // it.
  EXPECT_EQ(Items(3), (std::vector<std::string>{"../", "stay/"}));
  EXPECT_EQ(ed.WorkDir, Canonical(dir + "src"));
}

TEST_F(PickerTest, AWorkDirRemovedMeanwhile) {
  fs::create_directory(ed.WorkDir + "old");
  ed.WorkDir += "old/";
  fs::remove(ed.WorkDir);
  hooked.PushText("x");  // dismisses the error
  Run(FilePicker);
  EXPECT_EQ(hooked.seen.size(), 1u);  // an error, and no list
  EXPECT_EQ(ed.FileName, "NONAME##.ASM");
  EXPECT_EQ(fs::current_path().string() + "/", Canonical(ed.StartDir));

  hooked.seen.clear();
  hooked.PushText("x");
  Esc();
  Run(DirPicker);  // lists the nearest directory left
  // Screen 0 is the error. The list on screen 1 is that of src, the parent of the removed
  // directory, which has no subdirectory left.
  EXPECT_EQ(Items(1), (std::vector<std::string>{"../"}));
  EXPECT_EQ(ed.WorkDir, Canonical(dir + "src"));
}

}  // namespace
}  // namespace quill::testing
