// Undo and redo, kept on disk in a journal beside WorkFile so that memory
// stays flat whatever the document's size and the number of changes.
//
// A change is what one command did to the document. Each rewrite of
// WorkFile adds one record: the editor state before and after, and the
// rewrite as a stream of operations (keep n lines, a line removed with its
// text, a line inserted with its text). A command that rewrites WorkFile
// several times leaves several records, undone together.
//
// The hooks do nothing until StartUndoJournal() has run, so the document
// code works the same without a journal.
#pragma once

#include <string>
#include <string_view>

#include "core/editor_state.h"

namespace quill {

// StartDir + "undo$$$.tmp".
std::string UndoJournalPath();
// Start-up, after WorkFile holds the document. keepExisting: take over the
// journal a killed run left, when it still describes WorkFile as it is, so
// that a recovered document can be undone; otherwise (or when it does not
// fit) a new empty journal.
void StartUndoJournal(bool keepExisting);
// Exit: closes and removes the journal.
void EndUndoJournal();
// Closes the journal and leaves the file, as a kill would (for tests).
void AbandonUndoJournal();

// Ctrl+Z and Ctrl+R; a beep when there is nothing to undo or redo.
void Undo();
void Redo();
bool CanUndo();
bool CanRedo();

// The main loop calls this after each key's operation: the next rewrite
// starts a new change, and the mark is brought up to date.
void EndOfCommand();

// Hooks for the code that rewrites WorkFile. A rewrite opens with
// JournalBeforeChange, reports what it does line by line while it copies,
// and after WorkFile has been replaced calls JournalCommit. A rewrite that
// fails before that simply never commits.
void JournalBeforeChange();
void JournalKeep(LineNo n);                 // n lines copied unchanged
void JournalRead(const std::string& line);  // a line read; gone unless written back
void JournalWrite(std::string_view line);   // a line written
// A line read and another written in its place: the block-wise form of
// JournalRead and JournalWrite, for passes that keep unchanged runs with
// JournalKeep.
void JournalChange(std::string_view before, std::string_view after);
// RewriteDocument's change, described before it copies (the old line is read here).
void JournalRewrite(int kind);
// Every line of WorkFile goes (Load, New); the new lines are read at commit.
// nameBefore: FileName as it was before the command.
void JournalReplaceAll(const std::string& nameBefore);
void JournalCommit();
// Whether the rewrite under way is being recorded.
bool JournalRecording();
// Around the records of a burst of commits: their writes go out together,
// and the header, with WorkFile's stamp, once at the end.
void JournalBatch(bool on);

// Save wrote the document to its file.
void NoteDocumentSaved();
// Load (fromFile) or New has replaced the document: it now matches its file,
// or is a new one, unmodified until it holds text.
void NoteDocumentReplaced(bool fromFile);
// Recomputes ed.Modified and repaints the mark when it changed.
void UpdateModified();

}  // namespace quill
