// EditorState: the one record of global editor state that every subsystem
// reads and writes directly. Tests start each case from ResetEditorState().
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quill {

struct NameNode;

// 80 character cells indexed 1..80; a NUL cell is empty. Index 0 is unused
// and index 81 always reads NUL, so a scan that runs one past column 80 finds
// the end of the line.
struct LineBuf {
  std::array<uint8_t, 82> cell{};
  uint8_t& operator[](int col) { return cell[col]; }
  uint8_t operator[](int col) const { return cell[col]; }
  // A column past the line reads NUL.
  uint8_t At(int col) const { return col >= 1 && col <= 80 ? cell[col] : 0; }
  void Clear() { cell.fill(0); }
  // Columns 1..80, NULs included.
  std::string All() const { return std::string(cell.begin() + 1, cell.begin() + 81); }
  // The text up to the first NUL.
  std::string Text() const;
};

// Line numbers are 32-bit so that documents of millions of lines work.
using LineNo = int32_t;

struct EditorState {
  // The edit line.
  LineBuf EditBuf;           // row 25; text runs from column 1 to the first NUL
  uint8_t CursorCol = 1;     // 1..80
  uint8_t MinCol = 1;        // leftmost reachable column: 1, or past a prompt
  bool RoomFlag = true;      // the edit line takes further typed characters
  bool ReplaceMode = false;  // Enter replaces the current line (O) or inserts after it (I)
  uint8_t PromptMode = 0;    // 0 editing, 1..10 the prompt on the edit line
  uint8_t LastKey = 0;       // last key byte read; also working storage
  LineBuf CommitBuf;         // the edit line as AdjustLine lays it out
  std::string CommitText;    // the line RewriteDocument writes (at most 255)

  // The document.
  LineNo CurLine = 1;                         // 1..LineCount, always on row 13
  LineNo LineCount = 1;                       // at least 1: an empty document is one empty line
  LineNo BlockBegin = 1;                      // the block is BlockBegin..BlockEnd,
  LineNo BlockEnd = 0;                        // empty while BlockEnd < BlockBegin
  std::string WorkFilePath;                   // StartDir + "newasm.as~"
  std::string FileName = "NONAME##.ASM";      // exactly 12 bytes, blank padded
  std::string PrevFileName = "NONAME##.ASM";  // FileName before the running file command
  uint8_t PendingError = 0;                   // a file command's code for ShowError
  // The form of the loaded source, which Save writes back so that an
  // unchanged file comes back byte for byte. A document that was never
  // loaded has the form of a Linux text file.
  std::string SourceLineEnd = "\n";  // its first line end: "\r\n", "\n" or "\r"
  bool SourceFinalLineEnd = true;    // its last line had a line end
  bool SourceCtrlZ = false;          // its text ended with a Ctrl-Z
  bool Modified = false;  // the document differs from its file (the "*" on the status line)
  // Changes are numbered as the undo journal records them; the document is
  // as it was saved or loaded while ChangeId is SavedChangeId.
  uint64_t ChangeId = 0;
  uint64_t SavedChangeId = 0;
  bool SavedKnown = true;    // false after a resumed run: the saved state is unknown
  bool NewDocument = true;   // never loaded or saved: modified only once it holds text
  uint32_t DocumentSerial = 0;  // counts the Loads and News that replaced the document

  // Layout and options.
  uint8_t LabelEnd = 10, InstrEnd = 18, OperandEnd = 40;  // last column of each field
  bool AdjustOn = true;                      // column-aware typing, formatting and highlighting
  bool TasmType = false;                     // the EdType option: Tasm (set) or Norm
  std::string StartDir;                      // current directory at start-up, ending in "/"
  std::string WorkDir;                       // directory of source files, ending in "/"
  std::string AsmArgs, LinkArgs, DebugArgs;  // argument text last used per tool
  std::string InsDbPath;                     // the instruction database
  NameNode* InstrList = nullptr;             // sorted instruction names
  std::string SearchText;                    // last search text, at most 10
  std::array<uint8_t, 11> MenuSel{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // [1] bar item, [2..6] rows
};

extern EditorState ed;

// A fresh record with the start values (the instruction list is released).
void ResetEditorState();

}  // namespace quill
