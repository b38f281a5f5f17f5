// The engine's only door to the operating system: files, directories, free space.
// Every result is a DOS error code (0 = success) so that the engine's messages can
// name the same codes the card files have always reported.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace base::os {

// DOS codes the file layer produces.
enum DosCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,     // also: another process holds the file (sharing rule)
  kInvalidHandle = 6,
  kNoMemory = 8,
  kWriteProtected = 19,
  kGeneralFailure = 31,
  kDiskRead = 100,
  kDiskWrite = 101,      // also a short write (disk full)
  kFileNotOpen = 103,
};

int DosCodeFromErrno(int err, bool writing = false);

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; *got receives how many arrived (fewer at end of file).
  virtual int ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  // Writes n bytes at offset; a short write is reported as kDiskWrite.
  virtual int WriteAt(uint64_t offset, const void* buf, size_t n) = 0;
  virtual int Size(uint64_t* size) = 0;
  virtual int Truncate(uint64_t size) = 0;
  virtual int Sync() = 0;
  // A bulk append whose result counts only after its Sync (an import) may have its writes
  // gathered in memory until then: fewer, larger writes. Reads, Size and every handle of the file
  // see them at once. Files that cannot gather write at once.
  virtual int HoldWrites(bool on) {
    (void)on;
    return kOk;
  }
  virtual int Close() = 0;  // idempotent
  virtual const std::string& Path() const = 0;
};

enum class OpenMode {
  kReadWrite,  // existing file, read and write
  kCreate,     // create or truncate, read and write
  kReadOnly,   // existing file, read only: writes are refused with kWriteProtected. The sharing
               // rule is the same: another process that holds the file keeps it out (code 5).
};

class Env {
 public:
  virtual ~Env() = default;
  virtual int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual int Delete(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Bytes free on the file system that holds path (or its directory).
  virtual int FreeSpace(const std::string& path, uint64_t* bytes) = 0;
  // Names (not paths) of the regular files in dir.
  virtual int ListDir(const std::string& dir, std::vector<std::string>* names) = 0;
  // Microseconds of a steady clock: when a bulk run's commit is due. Tests give it their own
  // pace, so a kill lands after a known amount of work however busy the machine is.
  virtual int64_t NowMicros();
};

// The Env in force; tests swap in a fault-injecting one.
Env* CurrentEnv();
void SetEnv(Env* env);  // nullptr restores the POSIX one
Env* PosixEnv();
// Bytes the POSIX files may keep cached in memory for reading, across all files (0 = none).
void SetCacheBudget(size_t bytes);

// Path helpers (pure; they touch the file system only to resolve letter case).
std::string FullPath(const std::string& path);  // absolute, "." and ".." removed
// An existing path found without regard to letter case; for a path that does not exist,
// the longest existing prefix is resolved and the rest kept as written.
std::string ResolveCase(const std::string& path);
bool SameFileName(const std::string& a, const std::string& b);  // case-insensitive on full paths
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);  // last component
std::string Extension(const std::string& path);  // without the dot, "" if none
bool HasExtension(const std::string& path);
std::string WithExtension(const std::string& path, const std::string& ext);  // replaces or adds
bool MatchWildcard(const std::string& pattern, const std::string& name);  // DOS ? and *, no case
// Whether two paths reach the same file: the same device and inode when both exist (a hard
// link or a symlinked folder names one file twice), else the same full name without regard to
// case.
bool SameFile(const std::string& a, const std::string& b);
// Whether this process may write the existing file (its permissions and the file system).
bool MayWrite(const std::string& path);
// The letter case of new companion files: a suffix is written in upper case when the file's
// extension has letters and none of them is lower case, else in lower case (adressen.dbf gets
// .dbt, ADRESSEN.DBF gets .DBT). Other dBase programs on Linux look for companions that way.
bool UpperCaseExtension(const std::string& path);
std::string SuffixInCaseOf(const std::string& path, const std::string& suffix);

// Replaces a whole file (found without regard to case) by the given bytes: written to
// path + ".~$$", synced, then renamed over it, so a kill or a failed write at any point leaves
// the old file or the new one, never a cut one. 0 or the DOS code of the failure; on failure
// the temporary file is gone.
int ReplaceFileContents(const std::string& path, const void* data, size_t size);
// Brings what was written to an existing file onto the disk. 0 or the DOS code of the failure.
int SyncFile(const std::string& path);

// File names in engine commands (Use, CopyTo, index names with options). A command names its
// file up to the first blank; a name in double quotes, with every quote inside written twice,
// may hold blanks and any other character. QuotedFileName writes a path that way;
// SplitFileCommand takes the name (unquoted) and the rest of a command apart, leading blanks
// skipped.
std::string QuotedFileName(const std::string& path);
void SplitFileCommand(const std::string& command, std::string* name, std::string* rest);

// A file system wrapper that fails the Nth operation from a given point on; tests use it
// to show that an I/O error in the middle of a write leaves readable files behind.
// Memory for large working arrays of a build (sort items and the room to sort them): zero
// pages, in huge pages where the system offers them, so that filling them costs few page
// faults. Throws std::bad_alloc when there is not enough.
class LargeBuffer {
 public:
  explicit LargeBuffer(size_t bytes);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env* base) : base_(base) {}
  // Fail the nth (1-based) write-like call (WriteAt/Truncate/Sync/Open(kCreate)) from now on;
  // 0 disables. failAll keeps failing after the first fault.
  void FailWriteAfter(int n, bool failAll = true, int code = kDiskWrite);
  void FailReadAfter(int n, bool failAll = true, int code = kDiskRead);
  void FakeFreeSpace(int64_t bytes) { fakeFree_ = bytes; }  // -1 = real
  int writeCalls() const { return writes_; }
  // Called with its number before each write-like call, faulty or not; a crash test ends the
  // process there, at a point it can name however fast the machine runs.
  void BeforeEachWrite(std::function<void(int call)> hook) { beforeEachWrite_ = std::move(hook); }

  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override;
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  int Delete(const std::string& path) override { return base_->Delete(path); }
  int Rename(const std::string& from, const std::string& to) override { return base_->Rename(from, to); }
  int FreeSpace(const std::string& path, uint64_t* bytes) override;
  int ListDir(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListDir(dir, names);
  }
  int64_t NowMicros() override { return base_->NowMicros(); }

  // Called by the wrapped files.
  int BeforeWrite();
  int BeforeRead();

 private:
  Env* base_;
  int writes_ = 0, failWriteAt_ = 0, writeCode_ = kDiskWrite;
  bool failAllWrites_ = true;
  int reads_ = 0, failReadAt_ = 0, readCode_ = kDiskRead;
  bool failAllReads_ = true;
  int64_t fakeFree_ = -1;
  std::function<void(int)> beforeEachWrite_;
};

}  // namespace base::os
