// Whole-file reads and safe whole-file writes for the small settings files (profile files,
// stream files). Results are DOS codes as the engine's file layer uses them (0 = success).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Reads a file from start to end through a buffer of its own, so a source of any size costs the
// buffer and no more. Found without regard to letter case, opened for reading only.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // 0 or the DOS code of the failure.
  int Open(const std::string& path);
  void Close();
  // The next byte (0-255), or -1 at the end of the file or after a failure (error() says which).
  int Get() { return pos_ < end_ || Fill() ? static_cast<unsigned char>(buffer_[pos_++]) : -1; }
  int Peek() { return pos_ < end_ || Fill() ? static_cast<unsigned char>(buffer_[pos_]) : -1; }
  // The bytes buffered from the current one on (at least one), for readers that take runs of
  // them at once; false at the end. Skip(n) takes n of them.
  bool Span(const char** data, size_t* n) {
    if (pos_ == end_ && !Fill()) return false;
    *data = buffer_ + pos_;
    *n = end_ - pos_;
    return true;
  }
  void Skip(size_t n) { pos_ += n; }
  // Takes the prefix when the bytes still to come start with it (a mark at a file's start).
  bool SkipPrefix(const std::string& prefix);
  // The bytes up to the next line feed (which is taken and not kept); false at the end.
  bool Line(std::string* line);
  // How many bytes were taken so far.
  size_t Offset() const { return consumed_ + pos_; }
  // 0, or the DOS code of a read that failed.
  int error() const { return error_; }

 private:
  bool Fill();
  int fd_ = -1;
  int error_ = 0;
  static constexpr size_t kBufferSize = 64 * 1024;
  char buffer_[kBufferSize];
  size_t pos_ = 0, end_ = 0, consumed_ = 0;
};

// Reads the whole file; the file is found without regard to letter case.
int ReadFileBytes(const std::string& path, std::string* bytes);
// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it
// over the target, so that a failure leaves the old file as it was.
int WriteFileBytesSafely(const std::string& path, const std::string& bytes);

}  // namespace platform
