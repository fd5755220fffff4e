// Enters that arrive faster than WorkFile can be rewritten, as a paste
// delivers them: while more keys are waiting, each new line is kept in
// memory with the counters moved on exactly as a rewrite would move them, and
// the whole burst goes into WorkFile in one pass, journaled commit by commit,
// once no key waits any longer (or after 50 ms or 1,000 lines). WorkFile is
// never behind while the editor waits for a key or runs any other command.
#pragma once

namespace quill {

// The main loop, around one key: whether that key is an Enter that may join
// a burst. Any other key must flush first.
void AllowBurst(bool allow);
// RewriteDocument's insert, taken into the burst; false when it must be
// written now (the burst, if any, is then written first).
bool TakeIntoBurst();
// Writes the pending lines in one pass, records each commit in the undo
// journal, and repaints; nothing when none are pending.
void FlushBurst();
bool BurstPending();
// Whether a key waits, the device asked now: a terminal may answer
// KeyWaiting from what it has read so far while more of a paste stands in
// the kernel's buffer, and a burst ended early costs a pass over WorkFile.
bool KeyWaitingNow();
// Painting is left out while a burst is pending and more keys wait: the
// burst ends with a repaint of the whole screen before anything is shown.
bool PaintingDeferred();

}  // namespace quill
