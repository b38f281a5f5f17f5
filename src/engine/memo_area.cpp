// Memo operations that work through the work areas: the work-area forms of ReadMemo and
// WriteMemo, copying a memo from another area's memo file, and packing a memo file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/charset.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "engine/os.h"
#include "engine/work_area.h"
#include "engine/work_area_internal.h"

namespace engine {

namespace {

constexpr uint64_t kBlock = 512;

// The current area's memo file, or nullptr after reporting code 1019 for the operation.
MemoFile* RequireMemo(const char* operation) {
  WorkArea* wa = CurrentWorkArea();
  if (wa && wa->memo && wa->memo->file) return wa->memo.get();
  ReportDbError(1019, (wa ? wa->table.fileName : std::string()) + " No Memo Field [" + operation + "]");
  return nullptr;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

// Where the next text goes: over the end marker of a new (513-byte) file, else at the next
// block boundary after zero padding. A file shorter than its header block is padded to it,
// so a text never lands on the header.
int AppendPosition(os::File& f, uint64_t* offset) {
  uint64_t size = 0;
  int rc = f.Size(&size);
  if (rc != os::kOk) return rc;
  if (size == kBlock + 1) {
    *offset = kBlock;
    return os::kOk;
  }
  uint64_t target = size < kBlock ? kBlock : (size + kBlock - 1) / kBlock * kBlock;
  if (target > size) {
    std::vector<uint8_t> zeros(target - size, 0);
    rc = f.WriteAt(size, zeros.data(), zeros.size());
    if (rc != os::kOk) return rc;
  }
  *offset = target;
  return os::kOk;
}

// Next free block from the file size, and the replaced-block total grown by the block count
// of the most recent read.
int UpdateHeader(os::File& f) {
  uint64_t size = 0;
  int rc = f.Size(&size);
  if (rc != os::kOk) return rc;
  uint8_t b[4];
  PutU32(b, static_cast<uint32_t>(size / kBlock + (size % kBlock ? 1 : 0)));
  rc = f.WriteAt(0, b, 4);
  if (rc != os::kOk) return rc;
  uint32_t lastRead = LastMemoReadBlocks();
  if (lastRead > 0) {
    size_t got = 0;
    rc = f.ReadAt(32, b, 4, &got);
    if (rc != os::kOk) return rc;
    if (got < 4) std::memset(b + got, 0, 4 - got);
    PutU32(b, GetU32(b) + lastRead);
    rc = f.WriteAt(32, b, 4);
  }
  return rc;
}

int32_t MemoNumber(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return 0;
  int64_t v = 0;
  for (size_t i = b; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(v);
}

std::string RightAligned10(int32_t n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 10 ? 10 - s.size() : 0, ' ') + s;
}

}  // namespace

bool ReadMemo(int32_t block, char* buffer, uint16_t bufferSize, uint16_t wrapWidth) {
  MemoFile* memo = RequireMemo("ReadMemo");
  if (!memo) {
    if (buffer && bufferSize) std::memset(buffer, 0, bufferSize);
    return false;
  }
  return ReadMemoFrom(*memo, block, buffer, bufferSize, wrapWidth, CurrentWorkArea()->table.currentRecord);
}

int32_t WriteMemo(const char* text, uint8_t wrapWidth) {
  MemoFile* memo = RequireMemo("WriteMemo");
  if (!memo) return 0;
  return WriteMemoTo(*memo, text, wrapWidth);
}

int32_t CopyMemoFrom(uint8_t sourceArea, int32_t block) {
  MemoFile* target = RequireMemo("CopyMemoFrom");
  if (!target) return 0;
  WorkArea* src = GetWorkArea(sourceArea);
  if (!src || !src->memo || !src->memo->file) {
    ReportDbError(1019, (src ? src->table.fileName : std::string()) + " No Memo Field [CopyMemoFrom]");
    return 0;
  }
  os::File& in = *src->memo->file;
  os::File& out = *target->file;
  const std::string where = src->memo->name + " [AppendFrom/CopyTo]";
  // Reading stops at the source's size as it was when the copy began, so a copy within one
  // file never reads what it has just appended.
  uint64_t sourceSize = 0;
  int rc = in.Size(&sourceSize);
  if (rc != os::kOk) {
    ReportDbError(rc, where);
    return 0;
  }
  uint64_t from = static_cast<uint64_t>(block) * kBlock;
  if (block <= 0 || from >= sourceSize) {
    ReportDbError(1003, where);
    return 0;
  }
  uint64_t to = 0;
  rc = AppendPosition(out, &to);
  if (rc != os::kOk) {
    ReportDbError(rc, target->name);
    return 0;
  }
  const int32_t newBlock = static_cast<int32_t>(to / kBlock);
  uint8_t buf[kBlock];
  while (from < sourceSize) {
    size_t got = 0;
    rc = in.ReadAt(from, buf, static_cast<size_t>(std::min<uint64_t>(kBlock, sourceSize - from)), &got);
    if (rc != os::kOk) {
      ReportDbError(rc, where);
      return 0;
    }
    if (got == 0) break;
    rc = out.WriteAt(to, buf, got);
    if (rc != os::kOk) {
      ReportDbError(rc, where);
      return 0;
    }
    from += got;
    to += got;
    if (std::memchr(buf, 0x1A, got)) break;
  }
  rc = UpdateHeader(out);
  if (rc != os::kOk) {
    ReportDbError(rc, where);
    return 0;
  }
  return newBlock;
}

// Packing writes the texts that records refer to, in record order, into a temporary file
// beside the memo file. The new block numbers are written into the table only once the
// temporary file is complete, and the temporary file then replaces the memo file in one
// rename: a pack that fails on the way leaves table and memo file as they were.
void PackMemoFile() {
  MemoFile* memo = RequireMemo("PackMemoFile");
  if (!memo) return;
  WorkArea* wa = CurrentWorkArea();
  DbfTable& t = wa->table;
  const std::string memoName = memo->name;
  os::Env* env = os::CurrentEnv();

  uint64_t memoSize = 0, free = 0;
  int rc = memo->file->Size(&memoSize);
  if (rc == os::kOk) rc = env->FreeSpace(memoName, &free);
  if (rc != os::kOk) {
    ReportDbError(rc, memoName + " [PackMemoFile]");
    return;
  }
  if (free < memoSize) {
    ReportDbError(1012, t.fileName + " [PackMemoFile]");
    return;
  }

  const std::string tempName = os::WithExtension(memoName, "$$$");
  std::unique_ptr<os::File> temp;
  rc = env->Open(tempName, os::OpenMode::kCreate, &temp);
  if (rc != os::kOk) {
    ReportDbError(rc, "Unable to create temporary file for PackMemoFile");
    return;
  }
  auto abandon = [&](int code, const std::string& message) {
    temp->Close();
    ReportDbError(code, message);
  };
  uint8_t block[kBlock] = {};
  rc = temp->WriteAt(0, block, kBlock);
  if (rc != os::kOk) return abandon(rc, memoName + " [PackMemoFile]");
  uint64_t tempSize = kBlock;

  struct NewNumber {
    int32_t record;
    int field;
    int32_t block;
  };
  std::vector<NewNumber> renumbered;
  const int fieldCount = static_cast<int>(t.fields.size());
  for (int32_t r = 1; r <= t.recordCount; ++r) {
    for (int i = 1; i <= fieldCount; ++i) {
      if (t.fields[i - 1].type != 'M') continue;
      std::string text;
      uint16_t saved = DbErrorCode;
      DbErrorCode = 0;
      text = Peek(i, r);
      if (DbErrorCode != 0) {
        temp->Close();
        return;
      }
      DbErrorCode = saved;
      int32_t old = MemoNumber(text);
      if (old <= 0) continue;

      // Pad to a block boundary; the new text starts there.
      if (tempSize % kBlock) {
        std::vector<uint8_t> zeros(kBlock - tempSize % kBlock, 0);
        if (temp->WriteAt(tempSize, zeros.data(), zeros.size()) != os::kOk) return abandon(1005, memoName);
        tempSize += zeros.size();
      }
      const int32_t newBlock = static_cast<int32_t>(tempSize / kBlock);
      uint64_t from = static_cast<uint64_t>(old) * kBlock;
      if (from >= memoSize) return abandon(1003, memoName + " Record # " + std::to_string(r));
      for (;;) {
        size_t got = 0;
        rc = memo->file->ReadAt(from, block, kBlock, &got);
        if (rc != os::kOk) return abandon(rc, memoName);
        if (got == 0) break;
        const void* end = std::memchr(block, 0x1A, got);
        size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - block) + 1 : got;
        if (temp->WriteAt(tempSize, block, n) != os::kOk) return abandon(1005, memoName);
        tempSize += n;
        from += got;
        if (end) break;
      }
      renumbered.push_back({r, i, newBlock});
    }
  }
  block[0] = 0x1A;
  if (temp->WriteAt(tempSize, block, 1) != os::kOk) return abandon(1005, memoName);
  ++tempSize;
  PutU32(block, static_cast<uint32_t>(tempSize / kBlock + 1));
  if (temp->WriteAt(0, block, 4) != os::kOk) return abandon(1005, memoName);
  rc = temp->Sync();
  if (rc == os::kOk) rc = temp->Close();
  if (rc != os::kOk) return abandon(rc, memoName + " [PackMemoFile]");

  for (const auto& n : renumbered) {
    uint16_t saved = DbErrorCode;
    DbErrorCode = 0;
    Poke(RightAligned10(n.block), n.field, n.record);
    if (DbErrorCode != 0) return;
    DbErrorCode = saved;
  }

  CloseMemo(wa->memo);
  rc = env->Rename(tempName, memoName);
  wa->memo = OpenMemo(memoName);
  if (rc != os::kOk) {
    ReportDbError(rc, memoName + " [PackMemoFile]");
    return;
  }

  // Poke leaves the record buffer and the image alone; bring the current record's memo
  // numbers up to date, so a later Replace cannot write an old block number back.
  int32_t cur = t.currentRecord;
  for (const auto& n : renumbered) {
    if (n.record != cur) continue;
    const FieldDesc& f = t.fields[n.field - 1];
    std::string text = RightAligned10(n.block);
    std::memcpy(t.record.data() + f.offset, text.data(), std::min<size_t>(text.size(), f.length));
    std::memcpy(wa->image + ImageFieldOffset(t, n.field), &n.block, 4);
  }
}

}  // namespace engine
