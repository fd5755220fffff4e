#include "core/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/document.h"
#include "core/line_index.h"
#include "core/screen.h"
#include "platform/console.h"
#include "platform/files.h"

namespace quill {

namespace {

// Journal layout: a header at offset 0, then records back to back. A record
// is a RecHead, its operations, and its length again as a trailer, so that
// the journal can be walked backwards from any record without absolute
// offsets inside it (dropping the oldest records is then a plain copy).
// Operations: 'K' + u64 lines kept; 'D' + u32 length + bytes, a line of the
// old document; 'I' + u32 length + bytes, a line of the new one; 'E' ends
// the record, the rest of the document being kept.
constexpr char kMagic[8] = {'Q', 'U', 'N', 'D', 'O', 'J', '2', '\n'};
constexpr uint32_t kRecMagic = 0x51524543;  // "QREC"
constexpr uint32_t kGroupStart = 1;

// At least this many changes are kept; past twice as many the oldest go.
constexpr uint64_t kKeepGroups = 1000;
// Past this size the oldest changes go until half of it is left; the
// newest change always stays.
constexpr uint64_t kMaxBytes = 256ull << 20;
constexpr size_t kFlushAt = 64 << 10;

struct State {
  int32_t cur, count, blockBegin, blockEnd;
  char name[12];
  // The source's form (line end, final line end, Ctrl-Z) goes with its
  // name, so that undoing a Load saves the old text in its own form.
  char form[4];
};

struct Header {
  char magic[8];
  uint64_t firstOff;  // the oldest record
  uint64_t topOff;    // the record undo takes back next; 0: none
  uint64_t topEnd;    // just past it (firstOff when none); redo starts here
  uint64_t endOff;    // just past the last record
  uint64_t baseId;    // the state before the oldest record
  uint64_t nextId;
  uint64_t groups;  // changes between firstOff and endOff
  FileStamp stamp;  // WorkFile as the top record left it
};

struct RecHead {
  uint32_t magic;
  uint32_t flags;
  uint64_t id;
  uint64_t length;  // head, operations and trailer
  State before, after;
};

struct Journal {
  int fd = -1;
  bool active = false;
  Header h{};
  uint64_t idsWithout = 1;

  bool applying = false;  // undo or redo is rewriting WorkFile
  bool painted = false;   // the last rewrite repainted the text area
  bool groupOpen = false;
  bool groupHasRecords = false;
  uint64_t lastRecOff = 0;

  bool passOpen = false;
  bool passChanged = false;
  bool replaceAll = false;
  uint64_t passOff = 0;
  uint64_t opsWritten = 0;
  State before{};
  std::string ops;
  LineNo keepRun = 0;
  bool held = false;
  std::string heldLine;

  // While a burst of commits is recorded, writes gather here and the stamp
  // and the header wait for its end; the header goes last, so a kill before
  // it leaves the journal as it was.
  bool batch = false;
  bool headerDue = false;
  std::string pending;
  uint64_t pendingOff = 0;
};

// At namespace scope: the hooks run once per line of a pass, and a local
// static would be guarded on every call.
Journal journal;

inline Journal& J() {
  return journal;
}

State CurState() {
  State s{};
  s.cur = ed.CurLine;
  s.count = ed.LineCount;
  s.blockBegin = ed.BlockBegin;
  s.blockEnd = ed.BlockEnd;
  std::memset(s.name, ' ', sizeof s.name);
  std::memcpy(s.name, ed.FileName.data(), std::min(ed.FileName.size(), sizeof s.name));
  s.form[0] = ed.SourceLineEnd == "\r\n" ? 'W' : ed.SourceLineEnd == "\r" ? 'R' : 'N';
  s.form[1] = ed.SourceFinalLineEnd ? 1 : 0;
  s.form[2] = ed.SourceCtrlZ ? 1 : 0;
  s.form[3] = 0;
  return s;
}

// The file name comes back only from the changes that set it (Load, New):
// a Save under another name since then still names the document.
void RestoreState(const State& s, bool name) {
  ed.CurLine = s.cur;
  ed.LineCount = s.count;
  ed.BlockBegin = s.blockBegin;
  ed.BlockEnd = s.blockEnd;
  if (!name) return;
  ed.FileName.assign(s.name, sizeof s.name);
  ed.SourceLineEnd = s.form[0] == 'W' ? "\r\n" : s.form[0] == 'R' ? "\r" : "\n";
  ed.SourceFinalLineEnd = s.form[1] != 0;
  ed.SourceCtrlZ = s.form[2] != 0;
}

std::string NewJournalPath() {
  return ed.StartDir + "undo$$$.new";
}

bool PWriteAll(int fd, const void* data, size_t len, uint64_t off) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = pwrite(fd, p, len, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, len -= static_cast<size_t>(n), off += static_cast<uint64_t>(n);
  }
  return true;
}

bool PReadAll(int fd, void* data, size_t len, uint64_t off) {
  char* p = static_cast<char*>(data);
  while (len > 0) {
    ssize_t n = pread(fd, p, len, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, len -= static_cast<size_t>(n), off += static_cast<uint64_t>(n);
  }
  return true;
}

// A journal that cannot be written is given up: the change itself matters
// more than its undo.
void GiveUp() {
  Journal& j = J();
  if (j.fd >= 0) close(j.fd);
  j.fd = -1;
  j.active = false;
  j.passOpen = false;
  j.groupOpen = false;
  j.batch = false;
  j.headerDue = false;
  j.pending.clear();
  unlink(UndoJournalPath().c_str());
}

void FlushPending() {
  Journal& j = J();
  if (j.pending.empty()) return;
  const bool ok = PWriteAll(j.fd, j.pending.data(), j.pending.size(), j.pendingOff);
  j.pending.clear();
  if (!ok) GiveUp();
}

// A write into the journal; inside a batch, gathered with the ones it
// touches or overlaps (a record's head goes in just before its operations).
// A write that leaves a gap sends the gathered bytes first: filling the gap
// would overwrite what the journal already holds there.
void Put(const void* data, size_t len, uint64_t off) {
  Journal& j = J();
  if (!j.batch) {
    if (!PWriteAll(j.fd, data, len, off)) GiveUp();
    return;
  }
  if (!j.pending.empty() && (off + len < j.pendingOff || off > j.pendingOff + j.pending.size()))
    FlushPending();
  if (j.pending.empty()) j.pendingOff = off;
  if (off < j.pendingOff) {
    j.pending.insert(0, j.pendingOff - off, '\0');  // all of it covered below
    j.pendingOff = off;
  }
  const size_t at = off - j.pendingOff;
  if (j.pending.size() < at + len) j.pending.resize(at + len);
  std::memcpy(j.pending.data() + at, data, len);
}

void WriteHeader() {
  Journal& j = J();
  if (j.batch) {
    j.headerDue = true;
    return;
  }
  if (!PWriteAll(j.fd, &j.h, sizeof j.h, 0)) GiveUp();
}

void StampNow() {
  Journal& j = J();
  // The batch's end takes the stamp once, of the file every record led to.
  if (j.batch) return;
  if (!StampOf(ed.WorkFilePath, j.h.stamp)) j.h.stamp = FileStamp{};
}

bool InitFresh() {
  Journal& j = J();
  j.fd = CreateFreshFile(UndoJournalPath(), 0666, true);
  if (j.fd < 0) return false;
  j.h = Header{};
  std::memcpy(j.h.magic, kMagic, sizeof kMagic);
  j.h.firstOff = j.h.topEnd = j.h.endOff = sizeof(Header);
  j.h.nextId = std::max(j.idsWithout, ed.ChangeId + 1);
  j.h.baseId = ed.ChangeId;
  StampNow();
  j.active = true;
  WriteHeader();
  return j.active;
}

// The smallest record: its head, an 'E' and the trailer.
constexpr uint64_t kMinRecord = sizeof(RecHead) + 1 + sizeof(uint64_t);

// A head that cannot lead a walk astray: its length stays inside the records.
bool ReadHead(uint64_t off, RecHead& r) {
  const Journal& j = J();
  return PReadAll(j.fd, &r, sizeof r, off) && r.magic == kRecMagic && r.length >= kMinRecord &&
         off >= j.h.firstOff && r.length <= j.h.endOff - std::min(off, j.h.endOff);
}

// The record before the one at off; false at the oldest.
bool PrevRecord(uint64_t off, uint64_t& prev) {
  Journal& j = J();
  if (off <= j.h.firstOff) return false;
  uint64_t len = 0;
  if (!PReadAll(j.fd, &len, sizeof len, off - sizeof len) || len > off - j.h.firstOff) return false;
  prev = off - len;
  return true;
}

bool TakeOver() {
  Journal& j = J();
  j.fd = open(UndoJournalPath().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (j.fd < 0) return false;
  struct stat st {};
  Header h{};
  FileStamp now;
  const bool fits =
      fstat(j.fd, &st) == 0 && S_ISREG(st.st_mode) && PReadAll(j.fd, &h, sizeof h, 0) &&
      std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.firstOff == sizeof(Header) &&
      h.topEnd <= h.endOff && h.endOff <= static_cast<uint64_t>(st.st_size) &&
      StampOf(ed.WorkFilePath, now) && now == h.stamp;
  if (!fits) {
    close(j.fd);
    j.fd = -1;
    return false;
  }
  j.h = h;
  RecHead top{};
  if (h.topOff != 0 && (!ReadHead(h.topOff, top) || h.topOff + top.length != h.topEnd)) {
    close(j.fd);
    j.fd = -1;
    return false;
  }
  j.active = true;
  ed.ChangeId = h.topOff != 0 ? top.id : h.baseId;
  j.idsWithout = h.nextId;
  ed.SavedKnown = false;
  ed.NewDocument = false;
  return true;
}

// Operations -----------------------------------------------------------

void FlushOps() {
  Journal& j = J();
  if (j.ops.empty() || !j.active) return;
  Put(j.ops.data(), j.ops.size(), j.passOff + sizeof(RecHead) + j.opsWritten);
  if (!j.active) return;
  j.opsWritten += j.ops.size();
  j.ops.clear();
}

void PutU64(uint64_t v) {
  J().ops.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void EmitKeep() {
  Journal& j = J();
  if (j.keepRun == 0) return;
  j.ops.push_back('K');
  PutU64(static_cast<uint64_t>(j.keepRun));
  j.keepRun = 0;
}

void EmitLine(char op, std::string_view line) {
  Journal& j = J();
  EmitKeep();
  j.ops.push_back(op);
  const uint32_t len = static_cast<uint32_t>(line.size());
  j.ops.append(reinterpret_cast<const char*>(&len), sizeof len);
  j.ops.append(line);
  j.passChanged = true;
  if (j.ops.size() >= kFlushAt) FlushOps();
}

void FlushHeld() {
  Journal& j = J();
  if (!j.held) return;
  j.held = false;
  EmitLine('D', j.heldLine);
}

// Reads a record's operations in order, a piece of the journal at a time.
class OpReader {
 public:
  explicit OpReader(uint64_t off) : off_(off) {}
  // Next op: 'K' with n, 'D'/'I' with line, 'E'; 0 when the record is damaged.
  char Next(uint64_t& n, std::string& line) {
    char op = 0;
    if (!Take(&op, 1)) return 0;
    if (op == 'K') return Take(&n, sizeof n) ? op : 0;
    if (op == 'D' || op == 'I') {
      uint32_t len = 0;
      if (!Take(&len, sizeof len) || len > kLineMax) return 0;
      line.resize(len);
      return Take(line.data(), len) ? op : 0;
    }
    return op == 'E' ? op : 0;
  }
  // The journal offset of the next byte to be taken.
  uint64_t Offset() const { return off_ - (buf_.size() - pos_); }

 private:
  bool Take(void* out, size_t len) {
    char* p = static_cast<char*>(out);
    while (len > 0) {
      if (pos_ == buf_.size()) {
        buf_.resize(kFlushAt);
        ssize_t n = pread(J().fd, buf_.data(), buf_.size(), static_cast<off_t>(off_));
        if (n <= 0) return false;
        buf_.resize(static_cast<size_t>(n));
        off_ += static_cast<uint64_t>(n);
        pos_ = 0;
      }
      size_t k = std::min(len, buf_.size() - pos_);
      std::memcpy(p, buf_.data() + pos_, k);
      pos_ += k, p += k, len -= k;
    }
    return true;
  }
  uint64_t off_;
  std::string buf_;
  size_t pos_ = 0;
};

// One line changed by a record: the cheap form of undo and redo, one
// document rewrite like a commit.
struct SingleLine {
  LineNo kept = 0;
  bool hasOld = false, hasNew = false;
  std::string oldLine, newLine;
};

bool ReadSingleLine(uint64_t recOff, SingleLine& s) {
  OpReader r(recOff + sizeof(RecHead));
  uint64_t n = 0;
  std::string line;
  char op = r.Next(n, line);
  if (op == 'K') {
    s.kept = static_cast<LineNo>(n);
    op = r.Next(n, line);
  }
  if (op == 'D') {
    s.hasOld = true;
    s.oldLine = line;
    op = r.Next(n, line);
  }
  if (op == 'I') {
    s.hasNew = true;
    s.newLine = line;
    op = r.Next(n, line);
  }
  return op == 'E' && (s.hasOld || s.hasNew);
}

void Refuse() {
  Con().Beep(330, 50);
}

// Every operation readable and the 'E' just before the trailer: a record
// is applied whole or not at all.
bool RecordIntact(uint64_t recOff) {
  RecHead r{};
  if (!ReadHead(recOff, r)) return false;
  const uint64_t end = recOff + r.length - sizeof(uint64_t);
  uint64_t trailer = 0;
  if (!PReadAll(J().fd, &trailer, sizeof trailer, end) || trailer != r.length) return false;
  OpReader ops(recOff + sizeof(RecHead));
  uint64_t n = 0;
  std::string line;
  char op;
  while ((op = ops.Next(n, line)) != 0 && op != 'E') {
  }
  return op == 'E' && ops.Offset() == end;
}

bool WorkFileChanged(const FileStamp& before) {
  FileStamp now;
  return StampOf(ed.WorkFilePath, now) && !(now == before);
}

// Rewrites WorkFile by the record at recOff: forward (redo) from the old
// document to the new, or back (undo). False when WorkFile could not be
// rewritten (the rewrite has said so).
bool Apply(uint64_t recOff, bool forward) {
  if (!RecordIntact(recOff)) {
    // A damaged journal is no guide: start a new one, the document as it is.
    Refuse();
    close(J().fd);
    InitFresh();
    return false;
  }
  FileStamp before;
  StampOf(ed.WorkFilePath, before);
  SingleLine s;
  if (ReadSingleLine(recOff, s)) {
    const bool from = forward ? s.hasOld : s.hasNew;  // the line to go
    const bool to = forward ? s.hasNew : s.hasOld;    // the line to come
    int kind = 0;
    if (from && to) {
      kind = 3, ed.CurLine = s.kept + 1;
    } else if (from) {
      kind = 1, ed.CurLine = s.kept + 1;
    } else if (s.kept >= 1) {
      kind = 2, ed.CurLine = s.kept;
    }
    if (kind != 0) {
      const std::string commit = ed.CommitText;
      ed.CommitText = forward ? s.newLine : s.oldLine;
      RewriteDocument(kind);
      J().painted = true;
      ed.CommitText = commit;
      return WorkFileChanged(before);
    }
  }
  J().painted = false;
  DocumentPass pass;
  if (!pass.Begin()) return false;
  OpReader r(recOff + sizeof(RecHead));
  uint64_t n = 0;
  std::string line;
  for (;;) {
    const char op = r.Next(n, line);
    if (op == 'K') {
      pass.Copy(static_cast<LineNo>(n));
    } else if (op == 'D' || op == 'I') {
      if ((op == 'I') == forward) {
        pass.Write(line);
      } else {
        pass.Skip(1);
      }
    } else {
      // 'E', or a damaged record: the rest as it stands, so nothing is lost.
      pass.CopyRest();
      break;
    }
  }
  pass.Finish();
  return true;
}

bool HoldsText() {
  if (ed.LineCount > 1) return true;
  TextReader wf;
  if (!wf.Open(ed.WorkFilePath)) return true;
  return !wf.ReadLine(kLineMax).empty();
}

// The journal must describe WorkFile as it is; anything else rewrote it
// behind the journal's back, and undoing over that would damage it.
bool JournalMatches() {
  Journal& j = J();
  FileStamp now;
  if (StampOf(ed.WorkFilePath, now) && now == j.h.stamp) return true;
  close(j.fd);
  j.fd = -1;
  j.active = false;
  InitFresh();
  return false;
}

void AfterUndoRedo(const State& s, const State& was, bool name) {
  const bool marksMoved = s.blockBegin != was.blockBegin || s.blockEnd != was.blockEnd;
  const State now = CurState();
  // A one-line rewrite has painted the screen already, often as it is to be.
  const bool shown = J().painted && std::memcmp(&now, &s, sizeof s) == 0;
  RestoreState(s, name);
  // The block file follows the marks; left alone it keeps the line index
  // trusted, which the next repaint and commit use.
  if (marksMoved) WriteBlockFile();
  if (!shown) RedrawText(1);
  UpdateModified();
}

// Drops the oldest changes once there are twice as many as are kept, or
// the journal is over its size.
void Compact() {
  Journal& j = J();
  if (!j.active || j.h.topOff == 0) return;
  if (j.h.groups <= 2 * kKeepGroups && j.h.endOff <= kMaxBytes) return;
  FlushPending();
  std::vector<uint64_t> starts;
  uint64_t topGroup = 0;
  for (uint64_t off = j.h.firstOff; off < j.h.endOff;) {
    RecHead r{};
    if (!ReadHead(off, r)) return;
    if (r.flags & kGroupStart) {
      if (off <= j.h.topOff) topGroup = starts.size();
      starts.push_back(off);
    }
    off += r.length;
  }
  if (starts.empty()) return;
  size_t keep = topGroup;
  for (size_t i = 0; i < topGroup; ++i) {
    if (starts.size() - i <= kKeepGroups && j.h.endOff - starts[i] <= kMaxBytes / 2) {
      keep = i;
      break;
    }
  }
  const uint64_t from = starts[keep];
  if (from <= j.h.firstOff) return;
  uint64_t lastOff = 0;
  RecHead last{};
  if (!PrevRecord(from, lastOff) || !ReadHead(lastOff, last)) return;

  const std::string newPath = NewJournalPath();
  int fd = CreateFreshFile(newPath, 0666, true);
  if (fd < 0) return;
  Header h = j.h;
  const uint64_t shift = from - sizeof(Header);
  h.topOff -= shift;
  h.topEnd -= shift;
  h.endOff -= shift;
  h.baseId = last.id;
  h.groups = starts.size() - keep;
  bool ok = PWriteAll(fd, &h, sizeof h, 0);
  std::string buf(1 << 20, '\0');
  for (uint64_t off = from; ok && off < j.h.endOff;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), j.h.endOff - off));
    ok = PReadAll(j.fd, buf.data(), n, off) && PWriteAll(fd, buf.data(), n, off - shift);
    off += n;
  }
  if (!ok || std::rename(newPath.c_str(), UndoJournalPath().c_str()) != 0) {
    close(fd);
    unlink(newPath.c_str());
    return;
  }
  close(j.fd);
  j.fd = fd;
  j.h = h;
}

}  // namespace

std::string UndoJournalPath() {
  return ed.StartDir + "undo$$$.tmp";
}

void StartUndoJournal(bool keepExisting) {
  Journal& j = J();
  if (j.fd >= 0) close(j.fd);
  const uint64_t ids = j.idsWithout;
  j = Journal{};
  j.idsWithout = ids;
  if (!keepExisting || !TakeOver()) {
    InitFresh();
    // Without a journal to go by, a recovered document differs from any file.
    ed.SavedChangeId = ed.ChangeId;
    ed.SavedKnown = !keepExisting;
    ed.NewDocument = !keepExisting;
  }
  UpdateModified();
}

void EndUndoJournal() {
  Journal& j = J();
  if (j.fd >= 0) close(j.fd);
  if (!ed.StartDir.empty()) {
    unlink(UndoJournalPath().c_str());
    unlink(NewJournalPath().c_str());
  }
  j = Journal{};
}

void AbandonUndoJournal() {
  Journal& j = J();
  if (j.fd >= 0) close(j.fd);
  j = Journal{};
}

void JournalBatch(bool on) {
  Journal& j = J();
  if (on || !j.batch) {
    j.batch = on && j.active;
    return;
  }
  j.batch = false;
  if (!j.active) return;
  FlushPending();
  if (!j.active) return;
  const bool headerDue = j.headerDue;
  j.headerDue = false;
  if (headerDue) {
    StampNow();
    WriteHeader();
  }
}

bool JournalRecording() {
  const Journal& j = J();
  return j.active && j.passOpen && !j.applying;
}

void JournalBeforeChange() {
  Journal& j = J();
  if (!j.active || j.applying) return;
  if (!j.groupOpen) {
    j.groupOpen = true;
    j.groupHasRecords = false;
  }
  // A new change drops what could have been redone.
  if (j.h.endOff > j.h.topEnd) {
    FlushPending();
    j.h.endOff = j.h.topEnd;
    RecHead r{};
    uint64_t groups = 0;
    for (uint64_t off = j.h.firstOff; off < j.h.endOff && ReadHead(off, r); off += r.length)
      groups += r.flags & kGroupStart;
    j.h.groups = groups;
    WriteHeader();
    if (!j.active || ftruncate(j.fd, static_cast<off_t>(j.h.endOff)) != 0) {
      GiveUp();
      return;
    }
  }
  j.passOpen = true;
  j.passChanged = false;
  j.replaceAll = false;
  j.passOff = j.h.topEnd;
  j.opsWritten = 0;
  j.before = CurState();
  j.ops.clear();
  j.keepRun = 0;
  j.held = false;
}

void JournalKeep(LineNo n) {
  if (!JournalRecording() || n <= 0) return;
  FlushHeld();
  J().keepRun += n;
}

void JournalRead(const std::string& line) {
  if (!JournalRecording()) return;
  FlushHeld();
  J().held = true;
  J().heldLine = line;
}

void JournalWrite(std::string_view line) {
  if (!JournalRecording()) return;
  Journal& j = J();
  if (j.held && j.heldLine == line) {
    // Written back as it was: the line is unchanged.
    j.held = false;
    ++j.keepRun;
    return;
  }
  FlushHeld();
  EmitLine('I', line);
}

void JournalChange(std::string_view before, std::string_view after) {
  if (!JournalRecording()) return;
  if (before == after) {
    JournalKeep(1);
    return;
  }
  FlushHeld();
  EmitKeep();
  // Both operations in one go: a conversion records one pair per line.
  Journal& j = J();
  const uint32_t lens[2] = {static_cast<uint32_t>(before.size()),
                            static_cast<uint32_t>(after.size())};
  j.ops.push_back('D');
  j.ops.append(reinterpret_cast<const char*>(&lens[0]), sizeof lens[0]);
  j.ops.append(before);
  j.ops.push_back('I');
  j.ops.append(reinterpret_cast<const char*>(&lens[1]), sizeof lens[1]);
  j.ops.append(after);
  j.passChanged = true;
  if (j.ops.size() >= kFlushAt) FlushOps();
}

void JournalRewrite(int kind) {
  JournalBeforeChange();
  if (!JournalRecording()) return;
  const std::string_view commit = std::string_view(ed.CommitText).substr(0, kLineMax);
  if (kind == 2) {
    JournalKeep(ed.CurLine);
    JournalWrite(commit);
    return;
  }
  TextReader wf;
  if (!wf.Open(ed.WorkFilePath)) {
    J().passOpen = false;  // the rewrite fails the same way and says so
    return;
  }
  SeekLine(wf, ed.CurLine);
  JournalKeep(ed.CurLine - 1);
  JournalRead(wf.ReadLine(kLineMax));
  if (kind == 3) JournalWrite(commit);
}

void JournalReplaceAll(const std::string& nameBefore) {
  JournalBeforeChange();
  if (!JournalRecording()) return;
  std::memset(J().before.name, ' ', sizeof J().before.name);
  std::memcpy(J().before.name, nameBefore.data(),
              std::min(nameBefore.size(), sizeof J().before.name));
  TextReader wf;
  if (!wf.Open(ed.WorkFilePath)) return;
  std::string line;
  if (!wf.Eof()) do {
      wf.ReadLineInto(line, kLineMax);
      JournalRead(line);
    } while (!wf.Eof());
  FlushHeld();
  J().replaceAll = true;
}

void JournalCommit() {
  Journal& j = J();
  if (j.applying) return;
  if (!j.active) {
    ed.ChangeId = j.idsWithout++;
    return;
  }
  if (!j.passOpen) return;
  FlushHeld();
  if (j.replaceAll) {
    TextReader wf;
    if (wf.Open(ed.WorkFilePath) && !wf.Eof()) {
      std::string line;
      do {
        wf.ReadLineInto(line, kLineMax);
        EmitLine('I', line);
      } while (!wf.Eof());
    }
  }
  j.passOpen = false;
  if (!j.passChanged) {
    // The same lines again: no change to take back.
    StampNow();
    WriteHeader();
    return;
  }
  j.ops.push_back('E');
  FlushOps();
  if (!j.active) return;
  RecHead r{};
  r.magic = kRecMagic;
  r.flags = j.groupHasRecords ? 0 : kGroupStart;
  r.id = j.h.nextId++;
  j.idsWithout = j.h.nextId;
  r.length = sizeof(RecHead) + j.opsWritten + sizeof(uint64_t);
  r.before = j.before;
  r.after = CurState();
  Put(&r, sizeof r, j.passOff);
  Put(&r.length, sizeof r.length, j.passOff + r.length - sizeof r.length);
  if (!j.active) return;
  j.h.topOff = j.passOff;
  j.h.topEnd = j.h.endOff = j.passOff + r.length;
  j.h.groups += r.flags & kGroupStart;
  StampNow();
  WriteHeader();
  ed.ChangeId = r.id;
  j.groupHasRecords = true;
  j.lastRecOff = j.passOff;
}

void EndOfCommand() {
  Journal& j = J();
  j.passOpen = false;
  if (j.groupOpen && j.active) {
    j.groupOpen = false;
    if (j.groupHasRecords) {
      // The command has set the state it leaves: that is what redo brings back.
      const State after = CurState();
      Put(&after, sizeof after, j.lastRecOff + offsetof(RecHead, after));
    }
    Compact();
  }
  j.groupOpen = false;
  UpdateModified();
}

bool CanUndo() {
  EndOfCommand();
  return J().active && J().h.topOff != 0;
}

bool CanRedo() {
  EndOfCommand();
  return J().active && J().h.topEnd < J().h.endOff;
}

void Undo() {
  if (!CanUndo() || !JournalMatches()) {
    Refuse();
    return;
  }
  Journal& j = J();
  RecHead r{};
  State restore{};
  const State was = CurState();
  bool name = false;
  j.applying = true;
  for (;;) {
    const uint64_t off = j.h.topOff;
    if (!ReadHead(off, r) || !Apply(off, false)) break;
    restore = r.before;
    name = name || std::memcmp(r.before.name, r.after.name, sizeof r.before.name) != 0;
    uint64_t prev = 0;
    RecHead p{};
    if (PrevRecord(off, prev) && ReadHead(prev, p)) {
      j.h.topOff = prev;
      ed.ChangeId = p.id;
    } else {
      j.h.topOff = 0;
      ed.ChangeId = j.h.baseId;
    }
    j.h.topEnd = off;
    StampNow();
    WriteHeader();
    if ((r.flags & kGroupStart) || j.h.topOff == 0 || !j.active) break;
  }
  j.applying = false;
  AfterUndoRedo(restore.count > 0 ? restore : was, was, name);
}

void Redo() {
  if (!CanRedo() || !JournalMatches()) {
    Refuse();
    return;
  }
  Journal& j = J();
  RecHead r{};
  State restore{};
  const State was = CurState();
  bool name = false;
  j.applying = true;
  for (bool first = true; j.active && j.h.topEnd < j.h.endOff; first = false) {
    const uint64_t off = j.h.topEnd;
    if (!ReadHead(off, r) || (!first && (r.flags & kGroupStart)) || !Apply(off, true)) break;
    restore = r.after;
    name = name || std::memcmp(r.before.name, r.after.name, sizeof r.before.name) != 0;
    j.h.topOff = off;
    j.h.topEnd = off + r.length;
    ed.ChangeId = r.id;
    StampNow();
    WriteHeader();
  }
  j.applying = false;
  AfterUndoRedo(restore.count > 0 ? restore : was, was, name);
}

void NoteDocumentSaved() {
  ed.SavedChangeId = ed.ChangeId;
  ed.SavedKnown = true;
  ed.NewDocument = false;
  UpdateModified();
}

void NoteDocumentReplaced(bool fromFile) {
  EndOfCommand();
  ++ed.DocumentSerial;
  ed.SavedChangeId = ed.ChangeId;
  ed.SavedKnown = true;
  ed.NewDocument = !fromFile;
  UpdateModified();
}

void UpdateModified() {
  bool modified;
  if (ed.SavedKnown && ed.ChangeId == ed.SavedChangeId) {
    modified = false;
  } else {
    modified = !ed.NewDocument || HoldsText();
  }
  if (modified != ed.Modified) {
    ed.Modified = modified;
    ShowModifiedMark();
  }
}

}  // namespace quill
