// An in-memory file system for the fuzz targets: no disk traffic, and a cap on file size so
// that a header announcing billions of records cannot make a write allocate them.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/os.h"

namespace fuzz {

// Maps each path to a byte string held through a shared pointer and answers the Env calls from
// that map. Open hands out a MemFile sharing the string with the map, so a write through one
// handle shows in Get and in other handles opened on the same entry. A handle keeps its bytes even
// after Delete or Clear drops the entry.
class MemEnv : public base::os::Env {
 public:
  // 16 << 20 is 16,777,216 bytes. WriteAt and Truncate enforce it; Put stores a string of any
  // length.
  static constexpr uint64_t kMaxFileSize = 16 << 20;

  // Stores a new string instead of changing the old one, so handles opened earlier keep the former
  // bytes.
  void Put(const std::string& path, std::string bytes) { files_[path] = std::make_shared<std::string>(std::move(bytes)); }
  std::string Get(const std::string& path) { return files_.count(path) ? *files_[path] : std::string(); }
  void Clear() { files_.clear(); }

  int Open(const std::string& path, base::os::OpenMode mode, std::unique_ptr<base::os::File>* out) override {
    auto it = files_.find(path);
    if (mode == base::os::OpenMode::kCreate) {
      if (it == files_.end()) it = files_.emplace(path, std::make_shared<std::string>()).first;
      // An existing file is emptied in place, so handles already open on it see the length drop to
      // zero.
      it->second->clear();
    } else if (it == files_.end()) {
      return base::os::kFileNotFound;
    }
    *out = std::make_unique<MemFile>(path, it->second);
    return base::os::kOk;
  }
  bool Exists(const std::string& path) override { return files_.count(path) != 0; }
  int Delete(const std::string& path) override { return files_.erase(path) ? 0 : base::os::kFileNotFound; }
  int Rename(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) return base::os::kFileNotFound;
    files_[to] = it->second;
    files_.erase(from);
    return 0;
  }
  int FreeSpace(const std::string&, uint64_t* bytes) override {
    *bytes = kMaxFileSize;
    return 0;
  }
  int ListDir(const std::string&, std::vector<std::string>* names) override {
    for (auto& [name, data] : files_) names->push_back(name);
    return 0;
  }

 private:
  class MemFile : public base::os::File {
   public:
    MemFile(std::string path, std::shared_ptr<std::string> data) : path_(std::move(path)), data_(std::move(data)) {}
    int ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
      *got = 0;
      // Starting at or past the end succeeds with no bytes. A read across the end is short: 4
      // bytes at offset 8 of a 10-byte file give 2.
      if (offset >= data_->size()) return 0;
      *got = std::min<uint64_t>(n, data_->size() - offset);
      std::memcpy(buf, data_->data() + offset, *got);
      return 0;
    }
    int WriteAt(uint64_t offset, const void* buf, size_t n) override {
      if (offset + n > kMaxFileSize) return base::os::kDiskWrite;
      // Grows the file only when needed and fills a gap with zeros: 4 bytes at offset 20 of a
      // 10-byte file make it 24 long.
      if (data_->size() < offset + n) data_->resize(offset + n, '\0');
      std::memcpy(data_->data() + offset, buf, n);
      return 0;
    }
    int Size(uint64_t* size) override {
      *size = data_->size();
      return 0;
    }
    int Truncate(uint64_t size) override {
      if (size > kMaxFileSize) return base::os::kDiskWrite;
      data_->resize(size);
      return 0;
    }
    int Sync() override { return 0; }
    int Close() override { return 0; }
    const std::string& Path() const override { return path_; }

   private:
    std::string path_;
    std::shared_ptr<std::string> data_;
  };

  std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace fuzz
