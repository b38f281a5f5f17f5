#include "engine/memo_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/errors.h"

namespace engine {

namespace {

constexpr uint64_t kBlock = 512;
constexpr uint64_t kNewFileSize = 513;
// Block numbers from here on are refused when read, so they are never handed out either.
constexpr uint64_t kBlockLimit = 0x400000;

constexpr char kEnd = 0x1A;
constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr char kSoftCR = static_cast<char>(0x8D);

// Blocks the most recent read went through; every write adds it to the replaced-block total.
uint32_t gLastReadBlocks = 0;

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Creates a memo file with its 513 initial bytes. Returns the I/O code; *created tells whether
// the create itself succeeded (the callers word the two failures differently).
int WriteNewMemoFile(const std::string& name, bool* created) {
  *created = false;
  std::unique_ptr<base::os::File> file;
  int rc = base::os::CurrentEnv()->Open(name, base::os::OpenMode::kCreate, &file);
  if (rc != base::os::kOk) return rc;
  *created = true;
  uint8_t initial[kNewFileSize] = {};
  initial[0] = 1;
  initial[512] = static_cast<uint8_t>(kEnd);
  rc = file->WriteAt(0, initial, sizeof initial);
  int closeRc = file->Close();
  return rc != base::os::kOk ? rc : closeRc;
}

// Fills the caller's buffer piece by piece; remembers when it is full.
class MemoBuffer {
 public:
  MemoBuffer(char* buf, size_t size) : buf_(buf), size_(size) {}
  void Add(const char* p, size_t n) {
    if (full()) return;
    if (n > size_ - len_) n = size_ - len_;
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
    if (len_ == size_) full_ = true;
  }
  void LineEnd() {
    if (len_ + 2 < size_) Add("\r\n", 2);
  }
  bool full() const { return full_ || size_ == 0; }

 private:
  char* buf_;
  size_t size_;
  size_t len_ = 0;
  bool full_ = false;
};

}  // namespace

std::string MemoFileName(const std::string& tableName) {
  if (base::os::Extension(tableName).empty()) {
    if (!tableName.empty() && tableName.back() == '.') return tableName + "DBT";
    return tableName + ".DBT";
  }
  // The T takes the letter case of the table's extension: adressen.dbf → adressen.dbt.
  std::string name = tableName;
  name.back() = base::os::UpperCaseExtension(tableName) ? 'T' : 't';
  return name;
}

void CreateMemoFile(const std::string& name) {
  bool created = false;
  int rc = WriteNewMemoFile(name, &created);
  if (rc != base::os::kOk) ReportDbError(rc, name + " [CreateMemoFile]");
}

std::unique_ptr<MemoFile> OpenMemo(const std::string& memoName, bool readOnly) {
  std::unique_ptr<MemoFile> memo;
  try {
    memo = std::make_unique<MemoFile>();
  } catch (const std::bad_alloc&) {
    ReportDbError(217, memoName + " [USE or PACK]");
    return nullptr;
  }
  memo->name = memoName;
  int rc = base::os::CurrentEnv()->Open(
      memoName, readOnly ? base::os::OpenMode::kReadOnly : base::os::OpenMode::kReadWrite, &memo->file);
  if (rc != base::os::kOk) {
    ReportDbError(rc, memoName + " [USE or PACK]");
    return nullptr;
  }
  return memo;
}

void CloseMemo(std::unique_ptr<MemoFile>& memo) {
  if (!memo) return;
  int rc = memo->file ? memo->file->Close() : base::os::kOk;
  std::string name = memo->name;
  memo.reset();
  if (rc != base::os::kOk) ReportDbError(rc, name + " [USE, CloseDatabases]");
}

// Where the next text goes: over the end mark of a new file, else at the next block boundary,
// the gap filled with zeros. A file shorter than its header block gets the header block filled
// first, so that no text ever lands in block 0.
int MemoAppendPosition(MemoFile& memo, uint64_t* start) {
  uint64_t size = 0;
  int rc = memo.file->Size(&size);
  if (rc != base::os::kOk) return rc;
  if (size == kNewFileSize) {
    *start = kBlock;
    return base::os::kOk;
  }
  uint64_t at = size < kBlock ? kBlock : (size + kBlock - 1) / kBlock * kBlock;
  if (at > size) {
    std::vector<uint8_t> zeros(at - size, 0);
    rc = memo.file->WriteAt(size, zeros.data(), zeros.size());
    if (rc != base::os::kOk) return rc;
  }
  *start = at;
  return base::os::kOk;
}

// Next free block at offset 0; the replaced-block total at 32 grows by the latest read.
int UpdateMemoHeader(MemoFile& memo) {
  uint64_t size = 0;
  int rc = memo.file->Size(&size);
  if (rc != base::os::kOk) return rc;
  uint8_t le[4];
  PutLE32(le, static_cast<uint32_t>(size / kBlock + (size % kBlock != 0 ? 1 : 0)));
  rc = memo.file->WriteAt(0, le, 4);
  if (rc != base::os::kOk) return rc;
  if (gLastReadBlocks > 0) {
    size_t got = 0;
    uint8_t total[4] = {};
    rc = memo.file->ReadAt(32, total, 4, &got);
    if (rc != base::os::kOk) return rc;
    PutLE32(total, GetLE32(total) + gLastReadBlocks);
    rc = memo.file->WriteAt(32, total, 4);
  }
  return rc;
}

bool ReadMemoFrom(MemoFile& memo, int32_t block, char* buffer, uint16_t bufferSize, uint16_t wrapWidth,
                  int32_t currentRecord) {
  gLastReadBlocks = 0;
  if (buffer && bufferSize > 0) std::memset(buffer, 0, bufferSize);
  if (block == 0) return true;
  if (!memo.file) {
    ReportDbError(base::os::kFileNotOpen, memo.name);
    return false;
  }
  uint64_t size = 0;
  int rc = memo.file->Size(&size);
  if (rc != base::os::kOk) {
    ReportDbError(rc, memo.name);
    return false;
  }
  if (block < 0 || static_cast<uint64_t>(block) >= kBlockLimit || static_cast<uint64_t>(block) * kBlock > size) {
    ReportDbError(1003, memo.name + " Record # " + std::to_string(currentRecord));
    return false;
  }
  MemoBuffer out(buffer, buffer ? bufferSize : 0);
  const size_t width = wrapWidth;
  std::string piece;
  bool skipLF = false;  // the byte after a hard or soft return
  uint32_t blocks = 0;
  uint64_t at = static_cast<uint64_t>(block) * kBlock;
  char data[kBlock];
  bool done = false;
  while (!done && !out.full()) {
    size_t got = 0;
    rc = memo.file->ReadAt(at, data, kBlock, &got);
    if (rc != base::os::kOk) {
      gLastReadBlocks = blocks;
      ReportDbError(rc, memo.name);
      return false;
    }
    if (got == 0) break;
    ++blocks;
    at += got;
    // Pieces run on across block boundaries: a line split by a boundary is still one line.
    for (size_t i = 0; i < got && !done && !out.full(); ++i) {
      char c = data[i];
      if (skipLF) {
        skipLF = false;
        // Only a line feed belongs to the return; anything else is text (or the end mark).
        if (c == kLF) continue;
      }
      if (c == kCR) {
        out.Add(piece.data(), piece.size());
        piece.clear();
        out.LineEnd();
        skipLF = true;
      } else if (c == kSoftCR) {
        // A soft return joins the two pieces again.
        out.Add(piece.data(), piece.size());
        piece.clear();
        skipLF = true;
      } else if (c == kEnd) {
        done = true;
      } else {
        if (width > 0 && piece.size() >= width) {
          // The piece is full and the line goes on: break it at its last blank, which is
          // dropped; a piece without a blank breaks at the width.
          if (c == ' ') {
            out.Add(piece.data(), piece.size());
            piece.clear();
            out.LineEnd();
            continue;
          }
          size_t blank = piece.rfind(' ');
          if (blank == std::string::npos) {
            out.Add(piece.data(), piece.size());
            piece.clear();
          } else {
            out.Add(piece.data(), blank);
            piece.erase(0, blank + 1);
          }
          out.LineEnd();
        }
        piece.push_back(c);
      }
    }
    if (got < kBlock) break;
  }
  out.Add(piece.data(), piece.size());
  gLastReadBlocks = blocks;
  return true;
}

int32_t WriteMemoTo(MemoFile& memo, const char* text, uint8_t wrapWidth) {
  if (text == nullptr || text[0] == '\0') return 0;
  if (!memo.file) {
    ReportDbError(base::os::kFileNotOpen, memo.name);
    return 0;
  }
  const size_t len = std::strlen(text);
  uint64_t free = 0;
  int rc = base::os::kOk;
  const auto now = std::chrono::steady_clock::now();
  // A margin of whole blocks beyond the text, so the estimate is never the last word on a
  // nearly full disk.
  constexpr uint64_t kMargin = uint64_t(1) << 20;
  if (memo.bulk && now - memo.freeAskedAt < std::chrono::seconds(1) &&
      memo.knownFree >= memo.writtenSinceFree + len + 1 + kMargin) {
    free = memo.knownFree - memo.writtenSinceFree;
  } else {
    rc = base::os::CurrentEnv()->FreeSpace(memo.file->Path(), &free);
    if (rc != base::os::kOk) {
      ReportDbError(rc, memo.name);
      return 0;
    }
    memo.knownFree = free;
    memo.writtenSinceFree = 0;
    memo.freeAskedAt = now;
  }
  memo.writtenSinceFree += len + kBlock;
  if (free < len + 1) {
    ReportDbError(1004, memo.name);
    return 0;
  }
  uint64_t start = 0;
  rc = MemoAppendPosition(memo, &start);
  if (rc == base::os::kOk && start / kBlock >= kBlockLimit) rc = 1004;
  if (rc != base::os::kOk) {
    ReportDbError(rc, memo.name);
    return 0;
  }

  // Everything goes out through one 512-byte staging block.
  char staging[kBlock] = {};
  size_t used = 0;
  uint64_t written = 0;
  rc = base::os::kOk;
  auto put = [&](const char* p, size_t n) {
    while (n > 0 && rc == base::os::kOk) {
      size_t k = std::min(n, static_cast<size_t>(kBlock) - used);
      std::memcpy(staging + used, p, k);
      used += k;
      p += k;
      n -= k;
      if (used == kBlock) {
        rc = memo.file->WriteAt(start + written, staging, kBlock);
        written += kBlock;
        used = 0;
        std::memset(staging, 0, sizeof staging);
      }
    }
  };
  static const char kHardEnd[2] = {kCR, kLF};
  static const char kSoftEnd[2] = {kSoftCR, kLF};

  const size_t width = wrapWidth;  // 0: no wrapping
  size_t pos = 0;
  bool afterHard = false;
  while (pos < len && rc == base::os::kOk) {
    size_t count = 0;
    if (afterHard && text[pos] == kLF) {
      // The line feed of the caller's line break counts towards the width but is not copied:
      // the stored line end brings its own.
      ++pos;
      count = 1;
      if (pos == len) break;
    }
    afterHard = false;
    const size_t lineStart = pos;
    size_t i = pos;
    while (i < len && text[i] != kCR && (width == 0 || count < width)) {
      ++i;
      ++count;
    }
    if (i >= len || text[i] == kCR) {
      put(text + lineStart, i - lineStart);
      put(kHardEnd, 2);
      if (i < len) afterHard = true, pos = i + 1;
      else pos = i;
      continue;
    }
    // The width is reached and the line goes on: end it before its last blank (the blank
    // begins the next piece, so removing the soft line ends gives back the text); a line
    // without a blank after its first character is broken at the width.
    size_t cut = i;
    for (size_t b = i; b > lineStart; --b) {
      if (text[b] == ' ') {
        cut = b;
        break;
      }
    }
    put(text + lineStart, cut - lineStart);
    put(kSoftEnd, 2);
    pos = cut;
  }
  put(&kEnd, 1);
  if (rc == base::os::kOk && used > 0) rc = memo.file->WriteAt(start + written, staging, used);
  if (rc == base::os::kOk) rc = UpdateMemoHeader(memo);
  if (rc != base::os::kOk) {
    // The text may be partly written; its block number must not reach a record.
    ReportDbError(rc, memo.name);
    return 0;
  }
  return static_cast<int32_t>(start / kBlock);
}

uint32_t LastMemoReadBlocks() { return gLastReadBlocks; }
void ResetMemoState() { gLastReadBlocks = 0; }

}  // namespace engine
