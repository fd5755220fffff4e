#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console.h"

namespace quill {

namespace {

constexpr size_t kBufSize = 1 << 18;
// A read after opening or jumping is small, since a repaint wants only a
// screenful; each further read doubles, so a whole-file pass soon reads in
// large pieces.
constexpr size_t kFirstRead = 1 << 14;
// Larger reads are slower, not faster: the kernel's copy into a buffer that
// outgrows the processor's cache costs several times a cached one.
constexpr size_t kMaxRead = 1 << 17;
constexpr size_t kBlock = 64;
static_assert(kBufSize >= kMaxRead + TextReader::kReadSlack);

// Where the CR, LF and Ctrl-Z bytes of a 64-byte block stand, one bit each.
struct BlockMasks {
  uint64_t cr, lf, z;
};

// Without the processor's instruction the compiler calls a library routine;
// the bit-twiddling form is faster than that call.
inline int64_t PopCount(uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int64_t>((x * 0x0101010101010101ULL) >> 56);
#endif
}

inline BlockMasks Classify(const char* p) {
  BlockMasks m{0, 0, 0};
#if defined(__SSE2__)
  const __m128i vcr = _mm_set1_epi8('\r'), vlf = _mm_set1_epi8('\n'), vz = _mm_set1_epi8(26);
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const int shift = 16 * i;
    m.cr |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vcr)))) << shift;
    m.lf |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vlf)))) << shift;
    m.z |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vz)))) << shift;
  }
#else
  for (size_t i = 0; i < kBlock; ++i) {
    const uint64_t bit = uint64_t(1) << i;
    if (p[i] == '\r') m.cr |= bit;
    if (p[i] == '\n') m.lf |= bit;
    if (p[i] == kCtrlZ) m.z |= bit;
  }
#endif
  return m;
}

}  // namespace

namespace {

uint64_t writeGeneration = 0;

// Buffers are handed round rather than allocated per file: a large
// allocation costs a map, page faults and an unmap every time. They start on
// a page: the kernel copies into or out of a buffer that is not aligned to a
// cache line several times slower, and a plain large allocation starts just
// past its header.
constexpr std::align_val_t kBufAlign{4096};
struct BufferPool {
  std::vector<char*> free;
  ~BufferPool() {
    for (char* b : free) operator delete[](b, kBufAlign);
  }
};

std::vector<char*>& FreeBuffers() {
  static BufferPool pool;
  return pool.free;
}

char* TakeBuffer() {
  auto& free = FreeBuffers();
  if (free.empty()) return static_cast<char*>(operator new[](kBufSize, kBufAlign));
  char* b = free.back();
  free.pop_back();
  return b;
}

void GiveBuffer(char* b) {
  if (!b) return;
  auto& free = FreeBuffers();
  if (free.size() < 4) {
    free.push_back(b);
  } else {
    operator delete[](b, kBufAlign);
  }
}

}  // namespace

uint64_t WriteGeneration() {
  return writeGeneration;
}

bool StampOf(const std::string& path, FileStamp& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  return true;
}

void FatalIoStop(int err, const std::string& file) {
  Con().Suspend();
  std::fprintf(stderr, "I/O error %d: %s: %s\n", err, std::strerror(err), file.c_str());
  std::fflush(stderr);
  std::_Exit(err != 0 ? err : 1);
}

TextReader::~TextReader() {
  Close();
  GiveBuffer(buf_);
}

bool TextReader::Open(const std::string& path) {
  Close();
  path_ = path;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = e;
    return false;
  }
  fd_ = fd;
  stamp_ = {st.st_dev, st.st_ino, st.st_size,
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  if (!buf_) buf_ = TakeBuffer();
  pos_ = len_ = 0;
  fileOff_ = 0;
  readSize_ = kFirstRead;
  return true;
}

void TextReader::Seek(int64_t offset) {
  if (::lseek(fd_, offset, SEEK_SET) < 0) FatalIoStop(errno, path_);
  pos_ = len_ = 0;
  fileOff_ = offset;
  readSize_ = kFirstRead;
}

void TextReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pos_ = len_ = 0;
}

bool TextReader::Fill() {
  if (pos_ < len_) return true;
  if (fd_ < 0) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buf_, readSize_);
    readSize_ = std::min(readSize_ * 2, kMaxRead);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FatalIoStop(errno, path_);
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    fileOff_ += n;
    return n > 0;
  }
}

int TextReader::Peek() {
  return Fill() ? static_cast<unsigned char>(buf_[pos_]) : -1;
}

bool TextReader::Eof() {
  int c = Peek();
  return c < 0 || c == kCtrlZ;
}

std::string_view TextReader::Buffered() {
  Fill();
  return std::string_view(buf_ + pos_, len_ - pos_);
}

void TextReader::Consume(size_t n) {
  pos_ += std::min(n, len_ - pos_);
}

int TextReader::GetLineChar() {
  int c = Peek();
  if (c < 0 || c == '\r' || c == '\n' || c == kCtrlZ) return -1;
  ++pos_;
  return c;
}

template <class Take>
void TextReader::ConsumeLine(Take&& take) {
  for (;;) {
    if (!Fill()) return;
    // Scan the buffered bytes for the end of the line in one go.
    const char* start = buf_ + pos_;
    const char* end = buf_ + len_;
    const char* p = FindLineEnd(start, end);
    take(std::string_view(start, static_cast<size_t>(p - start)));
    pos_ += static_cast<size_t>(p - start);
    if (p == end) continue;
    if (*p == kCtrlZ) return;  // the text ends; Eof() now answers true
    ++pos_;
    if (*p == '\r' && Peek() == '\n') ++pos_;
    return;
  }
}

void TextReader::ReadLineInto(std::string& out, size_t max) {
  out.clear();
  ConsumeLine([&](std::string_view part) {
    if (out.size() < max) out.append(part.substr(0, max - out.size()));
  });
}

std::string TextReader::ReadLine(size_t max) {
  std::string s;
  ReadLineInto(s, max);
  return s;
}

void TextReader::SkipLine() {
  ConsumeLine([](std::string_view) {});
}

int64_t TextReader::SkipLines(int64_t n) {
  int64_t done = 0;
  // A block can stop inside a line; that line counts even when the text
  // ends right after the block, with no line end of its own.
  bool inLine = false;
  while (done < n && (inLine || !Eof())) {
    // Whole blocks that end fewer lines than are left go in one step. A block
    // ending in CR is left to the line reader, which pairs it with its LF.
    while (len_ - pos_ >= kBlock) {
      BlockMasks m = Classify(buf_ + pos_);
      if (m.z || (m.cr >> 63)) break;
      int64_t ends = PopCount(m.cr) + PopCount(m.lf & ~(m.cr << 1));
      if (done + ends >= n) break;
      done += ends;
      pos_ += kBlock;
      inLine = !(m.lf >> 63);
    }
    if (done < n && (inLine || !Eof())) {
      SkipLine();
      ++done;
      inLine = false;
    }
  }
  return done;
}

void TextReader::CopyLineTail(TextWriter& out, size_t max, size_t col) {
  ConsumeLine([&](std::string_view part) {
    if (col < max) out.Write(part.substr(0, max - col));
    col += part.size();
  });
  out.Write("\r\n");
}

void TextReader::CopyLinesImpl(TextWriter& out, int64_t n, size_t max, bool untilEof) {
  int64_t done = 0;
  size_t col = 0;  // characters of the current line already written
  while (done < n && !(untilEof && col == 0 && Eof())) {
    // A block already in the written form (CR LF line ends, no Ctrl-Z, no
    // line longer than max) is copied as it stands.
    size_t runStart = pos_;
    while (len_ - pos_ >= kBlock) {
      const char* b = buf_ + pos_;
      BlockMasks m = Classify(b);
      if (m.z || m.lf != (m.cr << 1) || (m.cr >> 63)) break;
      int64_t ends = PopCount(m.lf);
      if (done + ends >= n) break;
      size_t c = col;
      bool fits = true;
      int last = -1;
      for (uint64_t lf = m.lf; lf; lf &= lf - 1) {
        int q = __builtin_ctzll(lf);
        if (c + static_cast<size_t>(q - 2 - last) > max) {
          fits = false;
          break;
        }
        c = 0;
        last = q;
      }
      c += static_cast<size_t>(63 - last);
      if (!fits || c > max) break;
      col = c;
      done += ends;
      pos_ += kBlock;
    }
    if (pos_ > runStart) out.Write(std::string_view(buf_ + runStart, pos_ - runStart));
    if (done < n && !(untilEof && col == 0 && Eof())) {
      CopyLineTail(out, max, col);
      col = 0;
      ++done;
    }
  }
}

void TextReader::CopyLines(TextWriter& out, int64_t n, size_t max) {
  CopyLinesImpl(out, n, max, false);
}

void TextReader::CopyRest(TextWriter& out, size_t max) {
  CopyLinesImpl(out, INT64_MAX, max, true);
}

int64_t TextReader::CopyWrittenForm(TextWriter& out, size_t max, int64_t first, int64_t spacing,
                                    std::vector<std::pair<int32_t, int64_t>>& starts) {
  Fill();
  const char* base = buf_ + pos_;
  const size_t avail = len_ - pos_;
  const int64_t outBase = out.written();
  size_t off = 0, taken = 0;  // scanned, and copied: just past a line end
  size_t col = 0;
  int64_t lines = 0;
  // The count of the next copied line that starts a marked one: a division
  // per line would cost more than the scan.
  const int64_t phase = ((1 - first) % spacing + spacing) % spacing;
  int64_t nextMark = phase == 0 ? spacing : phase;
  // The byte after a block must be buffered: only it tells whether the
  // block's last line is the text's last, which an importer writes apart.
  while (avail - off > kBlock) {
    const BlockMasks m = Classify(base + off);
    if (m.z || m.lf != (m.cr << 1) || (m.cr >> 63)) break;
    // Most blocks need no look at each line: only the line that began in an
    // earlier block can be too long, and only a line end in the last place
    // can stand before a Ctrl-Z.
    if (max >= kBlock && (m.lf >> 63) == 0) {
      const int firstEnd = m.lf ? __builtin_ctzll(m.lf) : static_cast<int>(kBlock);
      if (col + static_cast<size_t>(firstEnd) <= max + 1) {
        const int64_t n = PopCount(m.lf);
        while (lines + n >= nextMark) {
          // The line end that closes the marked line.
          uint64_t lf = m.lf;
          for (int64_t k = nextMark - lines; k > 1; --k) lf &= lf - 1;
          starts.emplace_back(static_cast<int32_t>(first + nextMark),
                              outBase + static_cast<int64_t>(off) + __builtin_ctzll(lf) + 1);
          nextMark += spacing;
        }
        if (n > 0) {
          const int last = 63 - __builtin_clzll(m.lf);
          lines += n;
          taken = off + static_cast<size_t>(last) + 1;
          col = static_cast<size_t>(63 - last);
        } else {
          col += kBlock;
        }
        if (col > max) break;
        off += kBlock;
        continue;
      }
    }
    int last = -1;
    bool fits = true;
    for (uint64_t lf = m.lf; lf; lf &= lf - 1) {
      const int q = __builtin_ctzll(lf);
      if (col + static_cast<size_t>(q - 2 - last) > max ||
          (q == 63 && static_cast<uint8_t>(base[off + kBlock]) == kCtrlZ)) {
        fits = false;
        break;
      }
      col = 0;
      last = q;
      ++lines;
      taken = off + static_cast<size_t>(q) + 1;
      if (lines == nextMark) {
        nextMark += spacing;
        starts.emplace_back(static_cast<int32_t>(first + lines),
                            outBase + static_cast<int64_t>(taken));
      }
    }
    col += static_cast<size_t>(63 - last);
    if (!fits || col > max) break;
    off += kBlock;
  }
  if (taken > 0) out.Write(std::string_view(base, taken));
  pos_ += taken;
  return lines;
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
  GiveBuffer(buf_);
}

bool TextWriter::Create(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = path;
  err_ = 0;
  int fd = CreateFreshFile(path);
  if (fd < 0) return false;
  fd_ = fd;
  ++writeGeneration;
  if (!buf_) buf_ = TakeBuffer();
  len_ = 0;
  written_ = 0;
  return true;
}

bool TextWriter::CreateBeside(const std::string& target) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  err_ = 0;
  const size_t slash = target.rfind('/');
  std::string name =
      (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "quisave.XXXXXX";
  // Exclusive and of a random name: never another file, never through a link,
  // and no clash with a second editor saving into the same directory.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    // As root, the file stays its owner's; elsewhere this fails harmlessly.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    int e = errno;
    ::close(fd);
    ::unlink(name.c_str());
    errno = e;
    return false;
  }
  fd_ = fd;
  path_ = name;
  ++writeGeneration;
  if (!buf_) buf_ = TakeBuffer();
  len_ = 0;
  written_ = 0;
  return true;
}

void TextWriter::Fail(int err) {
  if (err_ == 0) err_ = err != 0 ? err : EIO;
}

void TextWriter::FlushBuf() {
  size_t off = 0;
  while (off < len_ && err_ == 0) {
    ssize_t n = ::write(fd_, buf_ + off, len_ - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) Fail(ENOSPC);
    if (n > 0) off += static_cast<size_t>(n);
  }
  written_ += static_cast<int64_t>(len_);
  len_ = 0;
}

void TextWriter::CopyRange(int inFd, int64_t offset, int64_t len) {
  FlushBuf();
  off64_t in = offset;
  // The kernel copies page by page: bytes that land at another place within
  // the page (after an inserted line, say) cost it half as much again as
  // two plain copies through the buffer.
  const bool samePlace = (offset - written_) % 4096 == 0;
  while (samePlace && len > 0 && err_ == 0) {
    ssize_t n = ::copy_file_range(inFd, &in, fd_, nullptr, static_cast<size_t>(len), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EIO || errno == EFBIG)) {
      Fail(errno);
      return;
    }
    if (n <= 0) break;  // not supported here, or the file ended: copy by hand
    len -= n;
    written_ += n;
  }
  while (len > 0 && err_ == 0) {
    ssize_t n = ::pread(inFd, buf_, static_cast<size_t>(std::min<int64_t>(len, kMaxRead)), in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(errno);
      return;
    }
    if (n == 0) break;
    len_ = static_cast<size_t>(n);
    FlushBuf();
    in += n;
    len -= n;
  }
}

void TextWriter::Write(std::string_view s) {
  if (s.size() >= kBufSize / 4) {
    // A large stretch goes from where it stands: one copy fewer.
    FlushBuf();
    while (!s.empty() && err_ == 0) {
      ssize_t n = ::write(fd_, s.data(), s.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno);
      if (n == 0) Fail(ENOSPC);
      if (n > 0) {
        written_ += n;
        s.remove_prefix(static_cast<size_t>(n));
      }
    }
    written_ += static_cast<int64_t>(s.size());  // counted as the buffer counts a failed write
    return;
  }
  while (!s.empty()) {
    if (len_ == kBufSize) FlushBuf();
    size_t n = std::min(s.size(), kBufSize - len_);
    std::memcpy(buf_ + len_, s.data(), n);
    len_ += n;
    s.remove_prefix(n);
  }
}

void TextWriter::Put(uint8_t c) {
  if (len_ == kBufSize) FlushBuf();
  buf_[len_++] = static_cast<char>(c);
}

bool TextWriter::Close(bool sync) {
  if (fd_ < 0) {
    if (err_ != 0) errno = err_;
    return err_ == 0;
  }
  FlushBuf();
  // A file system without fsync (EINVAL) keeps the data all the same.
  if (sync && err_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
  len_ = 0;
  if (err_ != 0) errno = err_;
  return err_ == 0;
}

void EraseFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) FatalIoStop(errno, path);
}

bool ReplaceFile(const std::string& from, const std::string& to, bool swap) {
  // Swapped rather than renamed over where the caller does not sync: ext4
  // writes back the new file before a rename that replaces another, which
  // doubles the cost of a large rewrite. Either way the target is whole.
  // Only a regular file is swapped: an exchange would happily move a
  // directory or a link planted under the name to the old file's place.
  struct stat st {};
  if (swap && ::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(from.c_str());  // the old text; a leftover is cleared at the next start
    return true;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

int CreateFreshFile(const std::string& path, unsigned mode, bool read) {
  // A directory of that name is left alone: the exclusive create then fails.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
    return -1;
  return ::open(path.c_str(),
                (read ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(mode));
}

int OpenNoFollow(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool CommitFile(TextWriter& out, const std::string& target, bool sync) {
  const std::string temp = out.path();
  if (!out.Close(sync)) {
    int e = errno;
    ::unlink(temp.c_str());
    errno = e;
    return false;
  }
  if (!ReplaceFile(temp, target, !sync)) {
    int e = errno;
    ::unlink(temp.c_str());
    errno = e;
    return false;
  }
  if (sync) {
    // The rename itself is only durable once the directory is.
    int d = ::open(DirOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      ::fsync(d);
      ::close(d);
    }
  }
  return true;
}

std::string StripDirSlash(const std::string& path) {
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

}  // namespace quill
