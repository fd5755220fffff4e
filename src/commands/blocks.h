// Blocks of whole lines and the block file.
#pragma once

#include <string>
#include <string_view>

#include "core/editor_state.h"
#include "platform/files.h"

namespace quill {

void MarkBlockBegin();  // Ctrl+B
void MarkBlockEnd();    // Ctrl+K
void ConvertBlock();    // Ctrl+U
// Writes the block file from the marks and WorkFile. False, after error 24,
// when the file cannot be created.
bool WriteBlockFile();
void PasteBlock();                // Ctrl+C
void DeleteBlock(bool keepFile);  // Ctrl+D with keepFile clear
void MoveBlock();                 // Ctrl+X
// StartDir + "block$$$.tmp".
std::string BlockFilePath();

// The line-by-line definitions, one document rewrite per line: what the
// commands above must match, kept to check them against.
void PasteBlockReference();
void DeleteBlockReference(bool keepFile);
void MoveBlockReference();

// One pass that rebuilds WorkFile through ScratchFile and then puts the new
// file in its place in one step, so an interruption leaves one of the two
// documents whole. Lines pass through the 255-character buffer of the
// document store.
class DocumentPass {
 public:
  // Opens WorkFile and creates ScratchFile. When WorkFile cannot be opened,
  // error 24 is shown and nothing has changed.
  bool Begin();
  // The next line of WorkFile; empty past the end of the text.
  const std::string& Read();
  void Write(std::string_view line);
  // The next n lines, written as read (empty lines past the end of the text).
  void Copy(LineNo n);
  void Skip(LineNo n);
  void CopyRest();
  // Replaces WorkFile by what was written. When the writing failed, error
  // 24 is shown, the scratch file is gone and WorkFile is as it was: the
  // caller must leave the counters alone.
  bool Finish();
  // Passes that could not begin or finish so far, so that a caller can tell
  // whether a command built on passes has failed and said so.
  static uint64_t Failures() { return failures_; }

 private:
  static inline uint64_t failures_ = 0;
  TextReader in_;
  TextWriter out_;
  std::string line_;
};

}  // namespace quill
