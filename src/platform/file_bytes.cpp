/*
 * Reads files either whole or piece by piece through FileReader's fixed buffer, and passes safe
 * writes on to the base layer. Get, Peek, Span and Line take bytes between pos_ and end_ and call
 * Fill() when none are left. Failures come back as DOS codes made from errno.
 */
#include "platform/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/os.h"

namespace platform {

int ReadFileBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::string real = base::os::ResolveCase(path);
  int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::os::DosCodeFromErrno(errno);
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Taken before close(), which may change errno.
      int code = base::os::DosCodeFromErrno(errno);
      ::close(fd);
      bytes->clear();
      return code;
    }
    if (n == 0) break;
    bytes->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

FileReader::~FileReader() { Close(); }

int FileReader::Open(const std::string& path) {
  Close();
  error_ = 0;
  pos_ = end_ = consumed_ = 0;
  fd_ = ::open(base::os::ResolveCase(path).c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ < 0 ? base::os::DosCodeFromErrno(errno) : 0;
}

void FileReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FileReader::Fill() {
  if (fd_ < 0 || error_) return false;
  // Keeps Offset() right across refills: after a full first buffer consumed_ is 65536 and pos_
  // starts again at 0.
  consumed_ += end_;
  pos_ = end_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = base::os::DosCodeFromErrno(errno);
    if (n <= 0) return false;
    end_ = static_cast<size_t>(n);
    return true;
  }
}

bool FileReader::SkipPrefix(const std::string& prefix) {
  if (Peek() < 0 || end_ - pos_ < prefix.size() || std::memcmp(buffer_ + pos_, prefix.data(), prefix.size()) != 0)
    return false;
  pos_ += prefix.size();
  return true;
}

bool FileReader::Line(std::string* line) {
  line->clear();
  if (Peek() < 0) return false;
  for (;;) {
    // Peek() has already found a byte, so the end here closes a last line without a line feed:
    // "a\nb" gives "a", then "b", then false.
    if (pos_ == end_ && !Fill()) return true;
    const char* start = buffer_ + pos_;
    const void* nl = std::memchr(start, '\n', end_ - pos_);
    if (nl) {
      const size_t n = static_cast<size_t>(static_cast<const char*>(nl) - start);
      line->append(start, n);
      pos_ += n + 1;
      return true;
    }
    line->append(start, end_ - pos_);
    pos_ = end_;
  }
}

int WriteFileBytesSafely(const std::string& path, const std::string& bytes) {
  return base::os::ReplaceFileContents(path, bytes.data(), bytes.size());
}

}  // namespace platform
