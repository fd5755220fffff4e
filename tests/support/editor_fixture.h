// A fresh editor for each test: a temporary StartDir with an empty (or
// given) WorkFile, a reset EditorState, the memory console with scripted keys
// and a clock fixed at 9:05.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "platform/console.h"

namespace quill::testing {

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A new empty directory under the system's temporary directory, ending in "/".
std::string MakeTempDir();
// The cells where two screens differ, for failure messages; empty when equal.
std::string DiffScreens(const ScreenCells& a, const ScreenCells& b);
void RemoveTree(const std::string& dir);
// Whether anything stands under the name, a dangling link included.
bool Exists(const std::string& path);

// For each of the lines (those below 1 left out): where the line index puts
// its start in WorkFile, and where reading from the top finds it.
struct LineStarts {
  std::vector<int64_t> indexed, plain;
};
LineStarts StartsOfLines(std::initializer_list<LineNo> lines);

// What SetProgramExit's stand-in throws, so a test sees the exit code
// without the test program ending.
struct ProgramEnded {
  int code;
};
[[noreturn]] void ThrowEnded(int code);

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces WorkFile by these bytes and counts its lines; CurLine 1.
  void SetDocument(const std::string& bytes);
  // A document of n lines "line 1" .. "line n".
  void SetNumberedDocument(int n);
  std::string WorkFileBytes() const { return ReadFileBytes(ed.WorkFilePath); }
  // Runs the main loop until the scripted keys are used up.
  void RunKeys();
  void Type(const std::string& text) { keys.PushText(text); }
  void Ext(uint8_t scan) { keys.PushExt(scan); }
  void Ctrl(uint8_t code) { keys.PushCtrl(code); }

  std::string Row(int row) const { return Con().RowText(row); }
  // The row's text without trailing blanks.
  std::string RowTrim(int row) const;
  Cell At(int col, int row) const { return Con().At(col, row); }
  int Fg(int col, int row) const { return At(col, row).attr & 0x0F; }
  int Bg(int col, int row) const { return (At(col, row).attr >> 4) & 0x07; }
  std::string EditText() const { return ed.EditBuf.Text(); }

  ScriptedBackend keys;
  std::string dir;
};

}  // namespace quill::testing
