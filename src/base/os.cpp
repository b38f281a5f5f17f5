#include "base/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace base::os {

int DosCodeFromErrno(int err, bool writing) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNoMemory;
    case EROFS: return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWrite;
    case EIO: return writing ? kDiskWrite : kDiskRead;
    default: return kGeneralFailure;
  }
}

namespace {

// A read cache below the engine, one per file and shared by every handle of that file in
// this process. Writes go straight to the file and update the cached pages, so the disk is
// always current; another process cannot write a file we hold (sharing rule), so the cache
// never goes stale. Pages are evicted least recently used first under a process-wide budget.
constexpr size_t kPageSize = 16 * 1024;
constexpr size_t kBypassRead = 64 * 1024;  // big sequential reads go around the cache

class PageCache;
struct LruEntry {
  PageCache* cache;
  uint64_t page;
};

// The default holds the indexes and the table of an ordinary card file. A walk over a full one
// (999,999 cards, a 421 MB table) reads the rest from the system's own file cache, so that a
// list of all cards does not leave the table resident in the program beside the list: with
// 256 MiB the program kept 428 bytes a card after "Alle Datensätze"; with 64 MiB the walk of
// such a file takes about 1.6 times as long and the fill 1.2 times.
struct CacheBudget {
  size_t limit = 64u * 1024 * 1024;
  size_t used = 0;
  std::list<LruEntry> lru;  // most recent at the front
};
// The file layer's process-wide state is never destroyed: files still open at exit (closed by
// the engine's exit procedure, or by whatever static ends last) must find it intact.
CacheBudget& Budget() {
  static CacheBudget* b = new CacheBudget;
  return *b;
}

class PageCache {
 public:
  explicit PageCache(uint64_t size) : size_(size) {}
  ~PageCache() {
    for (auto& [n, p] : pages_) Forget(p);
  }

  uint64_t size() const { return size_; }

  int Read(int fd, uint64_t offset, char* buf, size_t n, size_t* got) {
    *got = 0;
    if (offset >= size_) return kOk;
    if (offset + n > size_) n = static_cast<size_t>(size_ - offset);
    // Pages are read whole: held writes anywhere in them go to the file first.
    if (!held_.empty() &&
        HeldOverlaps(offset / kPageSize * kPageSize, (offset + n + kPageSize - 1) / kPageSize * kPageSize, held_.size()))
      if (int rc = Flush()) return rc;
    if (n >= kBypassRead || Budget().limit == 0) return RawRead(fd, offset, buf, n, got);
    while (*got < n) {
      uint64_t pos = offset + *got;
      uint64_t pageNo = pos / kPageSize;
      Page* p = nullptr;
      if (int rc = Load(fd, pageNo, &p)) return rc;
      size_t inPage = static_cast<size_t>(pos - pageNo * kPageSize);
      if (inPage >= p->valid) break;  // the file ends inside this page
      size_t take = std::min(n - *got, p->valid - inPage);
      std::memcpy(buf + *got, p->data.get() + inPage, take);
      *got += take;
    }
    return kOk;
  }

  // After a successful write: bring cached pages up to date.
  void Wrote(uint64_t offset, const char* buf, size_t n) {
    uint64_t end = offset + n;
    for (uint64_t pageNo = offset / kPageSize; pageNo * kPageSize < end; ++pageNo) {
      auto it = pages_.find(pageNo);
      if (it == pages_.end()) continue;
      Page& p = it->second;
      uint64_t pageStart = pageNo * kPageSize;
      size_t from = static_cast<size_t>(std::max(offset, pageStart) - pageStart);
      size_t to = static_cast<size_t>(std::min(end, pageStart + kPageSize) - pageStart);
      if (from > p.valid) {  // a gap the cache never saw: read the page again when needed
        Drop(it);
        continue;
      }
      std::memcpy(p.data.get() + from, buf + (pageStart + from - offset), to - from);
      p.valid = std::max(p.valid, to);
    }
    size_ = std::max(size_, end);
  }

  void Truncated(uint64_t size) {
    for (auto it = pages_.begin(); it != pages_.end();) {
      uint64_t pageStart = it->first * kPageSize;
      if (pageStart >= size) {
        it = Drop(it);
      } else {
        it->second.valid = std::min<size_t>(it->second.valid, static_cast<size_t>(size - pageStart));
        ++it;
      }
    }
    size_ = size;
  }

  // After a failed write the file may hold anything in that range.
  void Unknown(int fd) {
    while (!pages_.empty()) Drop(pages_.begin());
    struct stat st;
    if (fstat(fd, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
  }

  void Evict(uint64_t pageNo) {
    auto it = pages_.find(pageNo);
    if (it != pages_.end()) Drop(it);
  }

  // Writes of a bulk append (File::HoldWrites) are gathered here, shared by every handle of the
  // file, and handed to the system in the order they were last written: before a read that
  // reaches them, when they grow past kHoldLimit, and at Sync, Truncate, Close or the end of the
  // hold. A bulk append counts only after its Sync, so a killed process loses nothing that
  // counted; otherwise every write goes straight to the file.
  void Hold(int fd) { holders_.push_back(fd); }
  int Release(int fd) {
    int rc = Flush();
    holders_.erase(std::find(holders_.begin(), holders_.end(), fd));
    if (holders_.empty()) failed_ = kOk;
    return rc;
  }
  int Write(int fd, uint64_t offset, const char* p, size_t n) {
    if (failed_) return failed_;
    if (!holders_.empty() && n < kHoldLimit) {
      if (int rc = HoldWrite(offset, p, n)) return rc;
      Wrote(offset, p, n);
      return heldBytes_ > kHoldLimit ? Flush() : kOk;
    }
    if (int rc = Flush()) return rc;
    if (int rc = RawWrite(fd, offset, p, n)) {
      Unknown(fd);
      return rc;
    }
    Wrote(offset, p, n);
    return kOk;
  }
  int Flush() {
    // A flush that failed, whoever asked for it, fails every later write, flush and sync of the
    // hold: the run must not count once held bytes are lost.
    if (failed_) return failed_;
    if (held_.empty()) return kOk;
    // Any handle that holds writes may hand them over: they are the file's, not the handle's.
    const int fd = holders_.back();
    for (size_t i = 0; i < held_.size(); ++i) {
      if (int rc = RawWrite(fd, held_[i].at, held_[i].bytes.data(), held_[i].bytes.size())) {
        held_.clear();
        heldBytes_ = 0;
        Unknown(fd);
        failed_ = rc;
        return rc;
      }
    }
    held_.clear();
    heldBytes_ = 0;
    return kOk;
  }

 private:
  static constexpr size_t kHoldLimit = 1u << 20;
  static constexpr size_t kHeldRanges = 4;
  struct HeldRange {
    uint64_t at;
    std::vector<char> bytes;
    uint64_t end() const { return at + bytes.size(); }
  };

  bool HeldOverlaps(uint64_t from, uint64_t to, size_t except) const {
    for (size_t i = 0; i < held_.size(); ++i)
      if (i != except && held_[i].at < to && from < held_[i].end()) return true;
    return false;
  }

  int HoldWrite(uint64_t offset, const char* p, size_t n) {
    const uint64_t to = offset + n;
    for (size_t i = 0; i < held_.size(); ++i) {
      HeldRange& h = held_[i];
      if (offset < h.at || offset > h.end()) continue;
      if (HeldOverlaps(h.at, std::max(h.end(), to), i)) break;
      if (to > h.end()) {
        heldBytes_ += static_cast<size_t>(to - h.end());
        h.bytes.resize(static_cast<size_t>(to - h.at));
      }
      std::memcpy(h.bytes.data() + (offset - h.at), p, n);
      // The range last written goes out last.
      std::rotate(held_.begin() + static_cast<std::ptrdiff_t>(i), held_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  held_.end());
      return kOk;
    }
    if (held_.size() == kHeldRanges || HeldOverlaps(offset, to, held_.size()))
      if (int rc = Flush()) return rc;
    held_.push_back(HeldRange{offset, std::vector<char>(p, p + n)});
    heldBytes_ += n;
    return kOk;
  }

  static int RawWrite(int fd, uint64_t offset, const char* p, size_t n) {
    size_t done = 0;
    while (done < n) {
      ssize_t w = pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return DosCodeFromErrno(errno, true);
      }
      if (w == 0) return kDiskWrite;
      done += static_cast<size_t>(w);
    }
    return kOk;
  }

  std::vector<HeldRange> held_;
  size_t heldBytes_ = 0;
  int failed_ = kOk;  // the first failed flush of the hold under way
  std::vector<int> holders_;  // the descriptors of the handles that hold writes

  struct Page {
    std::unique_ptr<char[]> data;
    size_t valid = 0;
    std::list<LruEntry>::iterator lru;
  };
  using Map = std::unordered_map<uint64_t, Page>;

  static int RawRead(int fd, uint64_t offset, char* buf, size_t n, size_t* got) {
    while (*got < n) {
      ssize_t r = pread(fd, buf + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return DosCodeFromErrno(errno);
      }
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return kOk;
  }

  int Load(int fd, uint64_t pageNo, Page** out) {
    auto& b = Budget();
    auto it = pages_.find(pageNo);
    if (it != pages_.end()) {
      b.lru.splice(b.lru.begin(), b.lru, it->second.lru);
      *out = &it->second;
      return kOk;
    }
    Page p;
    p.data.reset(new char[kPageSize]);
    size_t got = 0;
    if (int rc = RawRead(fd, pageNo * kPageSize, p.data.get(), kPageSize, &got)) return rc;
    p.valid = got;
    while (b.used + kPageSize > b.limit && !b.lru.empty()) {
      LruEntry victim = b.lru.back();
      victim.cache->Evict(victim.page);
    }
    b.lru.push_front(LruEntry{this, pageNo});
    p.lru = b.lru.begin();
    b.used += kPageSize;
    auto [ins, ok] = pages_.emplace(pageNo, std::move(p));
    *out = &ins->second;
    return kOk;
  }

  void Forget(Page& p) {
    auto& b = Budget();
    b.lru.erase(p.lru);
    b.used -= kPageSize;
  }

  Map::iterator Drop(Map::iterator it) {
    Forget(it->second);
    return pages_.erase(it);
  }

  uint64_t size_;
  Map pages_;
};

// DOS compatibility sharing, emulated: a process that opens a file takes an exclusive
// flock on it, held by one descriptor per file for the whole process, so further opens
// inside the same process succeed while another process is refused with code 5.
struct HeldFile {
  int lockFd = -1;
  int users = 0;
  std::shared_ptr<PageCache> cache;
};
std::map<std::pair<dev_t, ino_t>, HeldFile>& HeldFiles() {
  static auto& held = *new std::map<std::pair<dev_t, ino_t>, HeldFile>;
  static pid_t owner = getpid();
  if (owner != getpid()) {
    // A forked child is another process: the locks it inherited are its parent's.
    for (auto& [key, h] : held) close(h.lockFd);
    held.clear();
    owner = getpid();
  }
  return held;
}

int TakeShare(int fd, std::pair<dev_t, ino_t>* key, std::shared_ptr<PageCache>* cache) {
  struct stat st;
  if (fstat(fd, &st) != 0) return DosCodeFromErrno(errno);
  *key = {st.st_dev, st.st_ino};
  auto& held = HeldFiles();
  auto it = held.find(*key);
  if (it != held.end()) {
    ++it->second.users;
    *cache = it->second.cache;
    return kOk;
  }
  int lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lockFd < 0) return DosCodeFromErrno(errno);
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    close(lockFd);
    return e == EWOULDBLOCK ? kAccessDenied : DosCodeFromErrno(e);
  }
  auto c = std::make_shared<PageCache>(static_cast<uint64_t>(st.st_size));
  held[*key] = HeldFile{lockFd, 1, c};
  *cache = c;
  return kOk;
}

void ReleaseShare(const std::pair<dev_t, ino_t>& key) {
  auto& held = HeldFiles();
  auto it = held.find(key);
  if (it == held.end()) return;
  if (--it->second.users == 0) {
    close(it->second.lockFd);  // releases the flock
    held.erase(it);
  }
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path, std::pair<dev_t, ino_t> key, std::shared_ptr<PageCache> cache, bool readOnly)
      : fd_(fd), readOnly_(readOnly), path_(std::move(path)), key_(key), cache_(std::move(cache)) {}
  ~PosixFile() override { Close(); }

  int ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (fd_ < 0) return kInvalidHandle;
    return cache_->Read(fd_, offset, static_cast<char*>(buf), n, got);
  }
  int WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (fd_ < 0) return kInvalidHandle;
    if (readOnly_) return kWriteProtected;
    return cache_->Write(fd_, offset, static_cast<const char*>(buf), n);
  }
  int HoldWrites(bool on) override {
    if (fd_ < 0) return kInvalidHandle;
    if (readOnly_) return kOk;
    if (on == holding_) return kOk;
    holding_ = on;
    if (on) {
      cache_->Hold(fd_);
      return kOk;
    }
    return cache_->Release(fd_);
  }
  int Size(uint64_t* size) override {
    if (fd_ < 0) return kInvalidHandle;
    *size = cache_->size();
    return kOk;
  }
  int Truncate(uint64_t size) override {
    if (fd_ < 0) return kInvalidHandle;
    if (readOnly_) return kWriteProtected;
    if (int rc = cache_->Flush()) return rc;
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      int rc = DosCodeFromErrno(errno, true);
      cache_->Unknown(fd_);
      return rc;
    }
    cache_->Truncated(size);
    return kOk;
  }
  int Sync() override {
    if (fd_ < 0) return kInvalidHandle;
    if (int rc = cache_->Flush()) return rc;
    if (readOnly_) return kOk;  // nothing of its own to bring to the disk
    return fdatasync(fd_) == 0 ? kOk : DosCodeFromErrno(errno, true);
  }
  int Close() override {
    if (fd_ < 0) return kOk;
    const int held = holding_ ? cache_->Release(fd_) : cache_->Flush();
    holding_ = false;
    int rc = close(fd_) == 0 ? held : DosCodeFromErrno(errno);
    fd_ = -1;
    cache_.reset();
    ReleaseShare(key_);
    return rc;
  }
  const std::string& Path() const override { return path_; }

 private:
  int fd_;
  bool readOnly_;
  bool holding_ = false;
  std::string path_;
  std::pair<dev_t, ino_t> key_;
  std::shared_ptr<PageCache> cache_;
};

class PosixEnvImpl : public Env {
 public:
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override {
    std::string real = ResolveCase(path);
    int flags = (mode == OpenMode::kReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (mode == OpenMode::kCreate) flags |= O_CREAT;
    int fd = ::open(real.c_str(), flags, 0644);
    if (fd < 0) return DosCodeFromErrno(errno);
    std::pair<dev_t, ino_t> key;
    std::shared_ptr<PageCache> cache;
    int rc = TakeShare(fd, &key, &cache);
    if (rc != kOk) {
      close(fd);
      return rc;
    }
    // Truncate only once the file is ours, so a refused create leaves the other's data.
    if (mode == OpenMode::kCreate) {
      if (ftruncate(fd, 0) != 0) {
        rc = DosCodeFromErrno(errno, true);
        close(fd);
        cache.reset();
        ReleaseShare(key);
        return rc;
      }
      cache->Truncated(0);
    }
    *out = std::make_unique<PosixFile>(fd, real, key, std::move(cache), mode == OpenMode::kReadOnly);
    return kOk;
  }
  bool Exists(const std::string& path) override {
    struct stat st;
    return stat(ResolveCase(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  int Delete(const std::string& path) override {
    return unlink(ResolveCase(path).c_str()) == 0 ? kOk : DosCodeFromErrno(errno);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return rename(ResolveCase(from).c_str(), ResolveCase(to).c_str()) == 0 ? kOk
                                                                           : DosCodeFromErrno(errno);
  }
  int FreeSpace(const std::string& path, uint64_t* bytes) override {
    std::string real = ResolveCase(path);
    struct statvfs vfs;
    if (statvfs(real.c_str(), &vfs) != 0 && statvfs(DirName(real).c_str(), &vfs) != 0)
      return DosCodeFromErrno(errno);
    *bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return kOk;
  }
  int ListDir(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = opendir(ResolveCase(dir.empty() ? "." : dir).c_str());
    if (!d) return errno == ENOENT ? kPathNotFound : DosCodeFromErrno(errno);
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st;
      std::string p = (dir.empty() ? "." : dir) + "/" + n;
      if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names->push_back(n);
    }
    closedir(d);
    return kOk;
  }
};

Env* g_env = nullptr;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

}  // namespace

void SetCacheBudget(size_t bytes) {
  auto& b = Budget();
  b.limit = bytes;
  while (b.used > b.limit && !b.lru.empty()) b.lru.back().cache->Evict(b.lru.back().page);
}

int64_t Env::NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Env* PosixEnv() {
  static PosixEnvImpl* env = new PosixEnvImpl;
  return env;
}
Env* CurrentEnv() { return g_env ? g_env : PosixEnv(); }
void SetEnv(Env* env) { g_env = env; }

std::string FullPath(const std::string& path) {
  std::string p = path;
  if (p.empty() || p[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) p = std::string(cwd) + "/" + p;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (auto& s : parts) out += "/" + s;
  return out.empty() ? "/" : out;
}

std::string ResolveCase(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) == 0) return path;
  // Walk the components, replacing each missing one by a directory entry that differs
  // only in letter case; stop at the first component that has no such entry.
  std::string out = path[0] == '/' ? "" : ".";
  size_t i = path[0] == '/' ? 1 : 0;
  bool resolving = true;
  std::string result;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    std::string next = out + "/" + part;
    if (resolving && !part.empty() && stat(next.c_str(), &st) != 0) {
      bool found = false;
      if (DIR* d = opendir(out.empty() ? "/" : out.c_str())) {
        while (dirent* e = readdir(d)) {
          if (EqualNoCase(e->d_name, part)) {
            next = out + "/" + e->d_name;
            found = true;
            break;
          }
        }
        closedir(d);
      }
      if (!found) resolving = false;
    }
    out = next;
    i = j + 1;
  }
  if (path[0] != '/' && out.rfind("./", 0) == 0) out = out.substr(2);
  return out;
}

bool SameFileName(const std::string& a, const std::string& b) {
  return EqualNoCase(FullPath(a), FullPath(b));
}

std::string DirName(const std::string& path) {
  size_t s = path.rfind('/');
  if (s == std::string::npos) return ".";
  if (s == 0) return "/";
  return path.substr(0, s);
}

std::string BaseName(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

std::string Extension(const std::string& path) {
  std::string base = BaseName(path);
  size_t d = base.rfind('.');
  if (d == std::string::npos || d == 0) return "";
  return base.substr(d + 1);
}

bool HasExtension(const std::string& path) {
  std::string base = BaseName(path);
  size_t d = base.rfind('.');
  return d != std::string::npos && d != 0;
}

std::string WithExtension(const std::string& path, const std::string& ext) {
  std::string base = BaseName(path);
  size_t d = base.rfind('.');
  std::string stem = (d == std::string::npos || d == 0) ? path : path.substr(0, path.size() - base.size() + d);
  return ext.empty() ? stem : stem + "." + ext;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(ResolveCase(a).c_str(), &sa) == 0 && stat(ResolveCase(b).c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return SameFileName(a, b);
}

bool MayWrite(const std::string& path) { return access(ResolveCase(path).c_str(), W_OK) == 0; }

bool UpperCaseExtension(const std::string& path) {
  bool letters = false;
  for (char c : Extension(path)) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') letters = true;
  }
  return letters;
}

std::string SuffixInCaseOf(const std::string& path, const std::string& suffix) {
  const bool upper = UpperCaseExtension(path);
  std::string s = suffix;
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

int ReplaceFileContents(const std::string& path, const void* data, size_t size) {
  Env* env = CurrentEnv();
  const std::string real = ResolveCase(path);
  const std::string temp = real + ".~$$";
  std::unique_ptr<File> file;
  int rc = env->Open(temp, OpenMode::kCreate, &file);
  if (rc != kOk) return rc;
  rc = size == 0 ? kOk : file->WriteAt(0, data, size);
  if (rc == kOk) rc = file->Sync();
  const int closed = file->Close();
  if (rc == kOk) rc = closed;
  if (rc == kOk) rc = env->Rename(temp, real);
  if (rc != kOk) env->Delete(temp);
  return rc;
}

int SyncFile(const std::string& path) {
  std::unique_ptr<File> file;
  int rc = CurrentEnv()->Open(path, OpenMode::kReadWrite, &file);
  if (rc != kOk) return rc;
  rc = file->Sync();
  const int closed = file->Close();
  return rc != kOk ? rc : closed;
}

std::string QuotedFileName(const std::string& path) {
  std::string q = "\"";
  for (char c : path) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + "\"";
}

void SplitFileCommand(const std::string& command, std::string* name, std::string* rest) {
  size_t i = command.find_first_not_of(' ');
  name->clear();
  rest->clear();
  if (i == std::string::npos) return;
  if (command[i] != '"') {
    size_t end = command.find(' ', i);
    *name = command.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (end != std::string::npos) *rest = command.substr(end);
    return;
  }
  // A quoted name ends at a quote that is not doubled; an unclosed one runs to the end.
  for (++i; i < command.size(); ++i) {
    if (command[i] == '"') {
      if (i + 1 < command.size() && command[i + 1] == '"') {
        *name += '"';
        ++i;
        continue;
      }
      *rest = command.substr(i + 1);
      return;
    }
    *name += command[i];
  }
}

bool MatchWildcard(const std::string& pattern, const std::string& name) {
  // Iterative glob with backtracking on the last '*'.
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// ---- fault injection ----

namespace {
class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> base, FaultEnv* env) : base_(std::move(base)), env_(env) {}
  int ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (int rc = env_->BeforeRead()) return rc;
    return base_->ReadAt(offset, buf, n, got);
  }
  int WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (int rc = env_->BeforeWrite()) return rc;
    return base_->WriteAt(offset, buf, n);
  }
  int Size(uint64_t* size) override { return base_->Size(size); }
  int Truncate(uint64_t size) override {
    if (int rc = env_->BeforeWrite()) return rc;
    return base_->Truncate(size);
  }
  int Sync() override {
    if (int rc = env_->BeforeWrite()) return rc;
    return base_->Sync();
  }
  int Close() override { return base_->Close(); }
  const std::string& Path() const override { return base_->Path(); }

 private:
  std::unique_ptr<File> base_;
  FaultEnv* env_;
};
}  // namespace

void FaultEnv::FailWriteAfter(int n, bool failAll, int code) {
  writes_ = 0;
  failWriteAt_ = n;
  failAllWrites_ = failAll;
  writeCode_ = code;
}

void FaultEnv::FailReadAfter(int n, bool failAll, int code) {
  reads_ = 0;
  failReadAt_ = n;
  failAllReads_ = failAll;
  readCode_ = code;
}

int FaultEnv::BeforeWrite() {
  ++writes_;
  if (beforeEachWrite_) beforeEachWrite_(writes_);
  if (failWriteAt_ > 0 && (writes_ == failWriteAt_ || (failAllWrites_ && writes_ > failWriteAt_)))
    return writeCode_;
  return kOk;
}

int FaultEnv::BeforeRead() {
  ++reads_;
  if (failReadAt_ > 0 && (reads_ == failReadAt_ || (failAllReads_ && reads_ > failReadAt_)))
    return readCode_;
  return kOk;
}

int FaultEnv::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) {
  if (mode == OpenMode::kCreate) {
    if (int rc = BeforeWrite()) return rc;
  }
  std::unique_ptr<File> f;
  int rc = base_->Open(path, mode, &f);
  if (rc != kOk) return rc;
  *out = std::make_unique<FaultFile>(std::move(f), this);
  return kOk;
}

int FaultEnv::FreeSpace(const std::string& path, uint64_t* bytes) {
  if (fakeFree_ >= 0) {
    *bytes = static_cast<uint64_t>(fakeFree_);
    return kOk;
  }
  return base_->FreeSpace(path, bytes);
}

LargeBuffer::LargeBuffer(size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages the buffer works the same
  data_ = p;
}

LargeBuffer::~LargeBuffer() {
  if (data_) munmap(data_, size_);
}

}  // namespace base::os
