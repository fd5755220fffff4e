// Text files as the editor reads and writes them, over POSIX file
// descriptors with large buffers.
//
// Reading rules shared by every reader: a line ends at CR, and one LF right
// after that CR belongs to the line end; a lone LF also ends a line (Linux
// text files); a Ctrl-Z (26) or the physical end ends the text; every other
// byte, NUL included, is content. A reader takes a line through a buffer of
// fixed size and skips the rest of a longer line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

constexpr uint8_t kCtrlZ = 26;

// Identifies one version of a file as well as the file system can tell.
struct FileStamp {
  uint64_t dev = 0, ino = 0;
  int64_t size = -1, mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
bool StampOf(const std::string& path, FileStamp& out);
// Counts the files created for writing by this program, so that a record
// about a file's contents can tell whether any writer has been at work since.
uint64_t WriteGeneration();

// Ends the program at once after a file failure that no command handles: the
// terminal is restored, one line names the error and the file, and the exit
// code is the error number.
[[noreturn]] void FatalIoStop(int err, const std::string& file);

class TextWriter;

// The first CR, LF or Ctrl-Z in [p, end), or end: where a line read from p
// stops. Inline: a pass over many lines asks once per line.
inline const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i vcr = _mm_set1_epi8('\r'), vlf = _mm_set1_epi8('\n'), vz = _mm_set1_epi8(26);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hit = _mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, vcr), _mm_cmpeq_epi8(v, vlf)), _mm_cmpeq_epi8(v, vz)));
    if (hit != 0) return p + __builtin_ctz(static_cast<unsigned>(hit));
    p += 16;
  }
#endif
  while (p < end && *p != '\r' && *p != '\n' && *p != 26) ++p;
  return p;
}

// FindLineEnd for p inside a reader's buffered bytes (up to end), whose
// slack makes 64 bytes readable from any such p: most lines end within
// them, found by a fixed run of vectors rather than a loop whose end the
// processor cannot guess.
inline const char* FindLineEndInBuffer(const char* p, const char* end) {
#if defined(__SSE2__)
  uint64_t hits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(26)));
    hits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hit))) << (16 * i);
  }
  if (hits) return end - p > __builtin_ctzll(hits) ? p + __builtin_ctzll(hits) : end;
  if (end - p <= 64) return end;
  return FindLineEnd(p + 64, end);
#else
  return FindLineEnd(p, end);
#endif
}

class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // False (errno kept) when the file cannot be opened for reading; a
  // directory cannot.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // At the physical end, or the next byte is a Ctrl-Z.
  bool Eof();
  // The next line, cut to max characters; the rest of the line and its end
  // are consumed. At the end of the text it gives an empty line.
  std::string ReadLine(size_t max);
  // Same, into a caller's buffer to spare allocations on hot paths.
  void ReadLineInto(std::string& out, size_t max);
  void SkipLine();
  // Skips n lines, fewer when the text ends first; returns how many.
  int64_t SkipLines(int64_t n);
  // Copies n lines to out exactly as n ReadLine(max) and WriteLine calls
  // would (past the end of the text, empty lines), but a stretch that is
  // already in that form goes across as one block.
  void CopyLines(TextWriter& out, int64_t n, size_t max);
  // Copies the remaining lines likewise, until Eof().
  void CopyRest(TextWriter& out, size_t max);
  // For an importer: copies the whole lines at the front of the buffer that
  // are already in the written form (CR LF ends, at most max characters, no
  // Ctrl-Z) and are followed by more text, as one block, and returns how
  // many. Line first is the next one; of the lines after the copied ones,
  // those whose number is 1 modulo spacing go into starts with the offset
  // out gives them. Leaves the reader at a line start.
  int64_t CopyWrittenForm(TextWriter& out, size_t max, int64_t first, int64_t spacing,
                          std::vector<std::pair<int32_t, int64_t>>& starts);
  // Consumes the next byte of the current line, or returns -1 at a line
  // end, Ctrl-Z or the physical end (none of which is consumed).
  int GetLineChar();
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  const FileStamp& stamp() const { return stamp_; }
  // The buffered bytes from the next one to be read on, reading more when
  // none are; empty at the physical end. With Consume a scanner passes over
  // raw bytes faster than line by line. At least kReadSlack bytes past the
  // view are readable too, of no meaning, so that a scanner may load whole
  // vectors.
  static constexpr size_t kReadSlack = 256;
  std::string_view Buffered();
  void Consume(size_t n);  // n at most Buffered().size()
  // Offset of the next byte to be read, and a jump to another one.
  int64_t Tell() const { return fileOff_ - static_cast<int64_t>(len_ - pos_); }
  void Seek(int64_t offset);

 private:
  bool Fill();  // false at the physical end
  int Peek();   // -1 at the physical end
  // Copies one line as ReadLine(max) plus WriteLine would, col characters
  // of it being written already.
  void CopyLineTail(TextWriter& out, size_t max, size_t col);
  // Consumes the rest of the current line, handing each buffered stretch of
  // it to take, then its line end (a Ctrl-Z stays unread).
  template <class Take>
  void ConsumeLine(Take&& take);
  void CopyLinesImpl(TextWriter& out, int64_t n, size_t max, bool untilEof);

  int fd_ = -1;
  std::string path_;
  char* buf_ = nullptr;  // kBufferSize bytes from a pool, kept until destruction
  size_t pos_ = 0, len_ = 0;
  int64_t fileOff_ = 0;  // offset just past the buffered bytes
  size_t readSize_ = 0;  // how much the next read asks for
  FileStamp stamp_;
};

class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Makes path anew through CreateFreshFile; false (errno kept) when it
  // cannot.
  bool Create(const std::string& path);
  // Makes a new file of a name nobody else uses in target's directory, to be
  // put in target's place by CommitFile. It gets target's permission bits,
  // or those a new file gets when there is no target. False (errno kept)
  // when it cannot.
  bool CreateBeside(const std::string& target);
  void Write(std::string_view s);
  void Put(uint8_t c);
  void WriteLine(std::string_view s) {  // followed by CR LF
    Write(s);
    Write("\r\n");
  }
  // Flushes and closes. With sync the data reaches the disk before the call
  // returns. False when this or any earlier write failed; errno then holds
  // the first failure.
  bool Close(bool sync = false);
  bool IsOpen() const { return fd_ >= 0; }
  // A write has failed (a full disk, a read-only file system): the rest is
  // not written, and Close reports it.
  bool failed() const { return err_ != 0; }
  const std::string& path() const { return path_; }
  // Appends len bytes of the file open as inFd, from offset on, inside the
  // kernel where it can. A failure is recorded as for Write.
  void CopyRange(int inFd, int64_t offset, int64_t len);
  int64_t written() const { return written_ + static_cast<int64_t>(len_); }

 private:
  void FlushBuf();
  void Fail(int err);

  int fd_ = -1;
  int err_ = 0;
  std::string path_;
  char* buf_ = nullptr;
  size_t len_ = 0;
  int64_t written_ = 0;
};

// Erases a file; a failure other than "no such file" is fatal.
void EraseFile(const std::string& path);
// Puts the file at from in the place of the one at to in one step, as
// rename does; false (errno kept) when it cannot. The old file is erased.
// With swap the two are exchanged and the old one then erased, which spares
// the write-back some file systems force on a rename over a file.
bool ReplaceFile(const std::string& from, const std::string& to, bool swap = true);

// Makes path anew for writing and returns its descriptor, or -1 with errno
// kept. Whatever stood under the name (a file, a link, another user's link)
// is removed first and the file is created exclusively, never through a
// link, so nothing but a new file of our own is ever written by that name.
// mode is filtered by the umask as usual; readable too when read is set.
int CreateFreshFile(const std::string& path, unsigned mode = 0666, bool read = false);
// Opens an existing file for reading, refusing a link in the last place
// (ELOOP); -1 with errno kept.
int OpenNoFollow(const std::string& path);
// Closes out and puts its file in target's place in one rename, so target
// is always either the old file or the new one, whole. With sync the data
// and then the directory entry reach the disk. On any failure the new file
// is erased, target is left as it was, and errno holds the cause.
bool CommitFile(TextWriter& out, const std::string& target, bool sync);

// The path without its trailing "/", except for the root "/" itself.
std::string StripDirSlash(const std::string& path);

}  // namespace quill
