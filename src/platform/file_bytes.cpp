#include "platform/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

int WriteFileBytesSafely(const std::string& path, const std::string& bytes) {
  return base::os::ReplaceFileContents(path, bytes.data(), bytes.size());
}

}  // namespace platform
