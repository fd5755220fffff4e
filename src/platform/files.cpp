#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

namespace quill {

namespace {
constexpr size_t kBufSize = 1 << 16;
}

void FatalIoStop(int err, const std::string& file) {
  Con().Suspend();
  std::fprintf(stderr, "I/O error %d: %s: %s\n", err, std::strerror(err), file.c_str());
  std::fflush(stderr);
  std::_Exit(err != 0 ? err : 1);
}

TextReader::~TextReader() { Close(); }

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
  buf_.resize(kBufSize);
  pos_ = len_ = 0;
  return true;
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
    ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FatalIoStop(errno, path_);
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    return n > 0;
  }
}

int TextReader::Peek() { return Fill() ? static_cast<unsigned char>(buf_[pos_]) : -1; }

bool TextReader::Eof() {
  int c = Peek();
  return c < 0 || c == kCtrlZ;
}

int TextReader::GetLineChar() {
  int c = Peek();
  if (c < 0 || c == '\r' || c == '\n' || c == kCtrlZ) return -1;
  ++pos_;
  return c;
}

void TextReader::ReadLineInto(std::string& out, size_t max) {
  out.clear();
  for (;;) {
    if (!Fill()) return;
    // Scan the buffered bytes for the end of the line in one go.
    const char* start = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* p = start;
    while (p < end && *p != '\r' && *p != '\n' && *p != kCtrlZ) ++p;
    size_t take = static_cast<size_t>(p - start);
    if (out.size() < max) out.append(start, std::min(take, max - out.size()));
    pos_ += take;
    if (p == end) continue;
    char c = *p;
    if (c == kCtrlZ) return;  // the text ends; Eof() now answers true
    ++pos_;
    if (c == '\r' && Peek() == '\n') ++pos_;
    return;
  }
}

std::string TextReader::ReadLine(size_t max) {
  std::string s;
  ReadLineInto(s, max);
  return s;
}

void TextReader::SkipLine() {
  for (;;) {
    if (!Fill()) return;
    const char* start = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* p = start;
    while (p < end && *p != '\r' && *p != '\n' && *p != kCtrlZ) ++p;
    pos_ += static_cast<size_t>(p - start);
    if (p == end) continue;
    if (*p == kCtrlZ) return;
    ++pos_;
    if (*p == '\r' && Peek() == '\n') ++pos_;
    return;
  }
}

void TextReader::SkipLines(int64_t n) {
  for (int64_t i = 0; i < n && !Eof(); ++i) SkipLine();
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextWriter::Create(const std::string& path) {
  path_ = path;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  buf_.clear();
  buf_.reserve(kBufSize);
  return true;
}

void TextWriter::FlushBuf() {
  size_t off = 0;
  while (off < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + off, buf_.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FatalIoStop(errno, path_);
    off += static_cast<size_t>(n);
  }
  buf_.clear();
}

void TextWriter::Write(std::string_view s) {
  if (buf_.size() + s.size() > kBufSize) FlushBuf();
  if (s.size() >= kBufSize) {
    buf_.assign(s);
    FlushBuf();
    return;
  }
  buf_.append(s);
}

void TextWriter::Put(uint8_t c) {
  if (buf_.size() + 1 > kBufSize) FlushBuf();
  buf_.push_back(static_cast<char>(c));
}

void TextWriter::Close(bool sync) {
  if (fd_ < 0) return;
  FlushBuf();
  if (sync && ::fsync(fd_) != 0 && errno != EINVAL) FatalIoStop(errno, path_);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) FatalIoStop(errno, path_);
}

void EraseFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) FatalIoStop(errno, path);
}

}  // namespace quill
