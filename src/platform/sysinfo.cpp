/*
 * Asks the system how much memory programs can still get and how many files this process may open,
 * raising that second limit when it is too low.
 */
#include "platform/sysinfo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

uint64_t FreeMemoryBytes() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        found = true;
        break;
      }
    std::fclose(f);
    // The kernel's kB are units of 1024 bytes.
    if (found) return static_cast<uint64_t>(kb) * 1024;
  }
  // Reached when /proc/meminfo cannot be opened or has no MemAvailable line; a result of 0 means
  // that this source gave no answer either.
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

long RaiseFileLimit(long n) {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return -1;
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < static_cast<rlim_t>(n)) {
    rlim_t want = static_cast<rlim_t>(n);
    if (rl.rlim_max != RLIM_INFINITY && want > rl.rlim_max) want = rl.rlim_max;
    rl.rlim_cur = want;
    setrlimit(RLIMIT_NOFILE, &rl);
    // Read again because setrlimit may have been refused: the caller gets the limit in force, not
    // the one wished for.
    getrlimit(RLIMIT_NOFILE, &rl);
  }
  return rl.rlim_cur == RLIM_INFINITY ? n : static_cast<long>(rl.rlim_cur);
}

}  // namespace platform
