/*
 * Gives each test a known editor and clears it away afterwards. The editor lives in the globals ed
 * and Con(), so both are set up anew, with files in a temporary directory of the test's own.
 * Documents are written straight to WorkFilePath, after which the line index, line count and
 * screen are brought into step; RunKeys then feeds the scripted keys through the main loop.
 */
#include "support/editor_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_loop.h"
#include "core/document.h"
#include "core/line_index.h"
#include "core/screen.h"

namespace quill::testing {

std::string ReadFileBytes(const std::string& path) {
  // A file that can't be opened reads as "", just like an empty one; Exists tells them apart.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string MakeTempDir() {
  // mkdtemp fills in the X's in place, so it needs a writable buffer.
  std::string tmpl = (std::filesystem::temp_directory_path() / "quilltest.XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (!made) std::abort();
  return std::string(made) + "/";
}

std::string DiffScreens(const ScreenCells& a, const ScreenCells& b) {
  std::ostringstream out;
  int shown = 0;
  for (int i = 0; i < kCols * kRows && shown < 12; ++i) {
    if (a[i] == b[i]) continue;
    ++shown;
    // Without std::dec at the end, the next cell's coordinates would print in hex.
    out << "(" << i % kCols + 1 << "," << i / kCols + 1 << "): '" << a[i].ch << "'/" << std::hex
        << int(a[i].attr) << " vs '" << b[i].ch << "'/" << int(b[i].attr) << std::dec << "\n";
  }
  return out.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

LineStarts StartsOfLines(std::initializer_list<LineNo> lines) {
  LineStarts s;
  // One reader serves all the lines, so later seeks meet an index built by earlier ones, while top
  // starts afresh each time.
  TextReader wf;
  OpenWorkFile(wf);
  for (LineNo line : lines) {
    if (line < 1) continue;
    SeekLine(wf, line);
    s.indexed.push_back(wf.Tell());
    TextReader top;
    EXPECT_TRUE(top.Open(ed.WorkFilePath));
    top.SkipLines(line - 1);
    s.plain.push_back(top.Tell());
  }
  return s;
}

void ThrowEnded(int code) {
  throw ProgramEnded{code};
}

void RemoveTree(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void EditorTest::SetUp() {
  ResetEditorState();
  Con().Reset();
  Con().SetBackend(&keys);
  Con().timeOfDay = [] { return std::pair<int, int>{9, 5}; };
  dir = MakeTempDir();
  ed.StartDir = dir;
  ed.WorkDir = dir;
  ed.WorkFilePath = dir + "newasm.as~";
  WriteFileBytes(ed.WorkFilePath, "");
  RedrawText(1);
}

void EditorTest::TearDown() {
  // Con() outlives the fixture but keys does not, so the pointer is dropped here.
  Con().SetBackend(nullptr);
  ResetEditorState();
  RemoveTree(dir);
}

void EditorTest::SetDocument(const std::string& bytes) {
  WriteFileBytes(ed.WorkFilePath, bytes);
  ForgetLineIndex();  // written behind the editor's back
  TextReader wf;
  OpenWorkFile(wf);
  CountLines(wf);
  ed.CurLine = 1;
  RedrawText(1);
}

void EditorTest::SetNumberedDocument(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  SetDocument(s);
}

// Other exceptions, ProgramEnded among them, pass through to the test.
void EditorTest::RunKeys() {
  try {
    for (;;) MainLoopStep();
  } catch (const ScriptExhausted&) {
  }
}

std::string EditorTest::RowTrim(int row) const {
  std::string s = Row(row);
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

}  // namespace quill::testing
