#include "platform/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/os.h"

namespace platform {

int ReadFileBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::string real = engine::os::ResolveCase(path);
  int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return engine::os::DosCodeFromErrno(errno);
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = engine::os::DosCodeFromErrno(errno);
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
  std::string real = engine::os::ResolveCase(path);
  std::string temp = real + ".~$$";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return engine::os::DosCodeFromErrno(errno, true);
  size_t done = 0;
  int code = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = engine::os::DosCodeFromErrno(errno, true);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (code == 0 && ::fsync(fd) != 0) code = engine::os::DosCodeFromErrno(errno, true);
  if (::close(fd) != 0 && code == 0) code = engine::os::DosCodeFromErrno(errno, true);
  if (code == 0 && std::rename(temp.c_str(), real.c_str()) != 0) code = engine::os::DosCodeFromErrno(errno, true);
  if (code != 0) ::unlink(temp.c_str());
  return code;
}

}  // namespace platform
