// Memo operations that work through the work areas: the work-area forms of ReadMemo and
// WriteMemo, copying a memo from another area's memo file, and packing a memo file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/charset.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "base/os.h"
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

// ---- the pack record ----
//
// A pack renumbers the memo fields of the whole table after it swapped the memo file; a crash
// or a failed write in between would leave cards pointing at other cards' texts. So before the
// swap the pack writes down every new number in a pack record beside the memo file, and the
// next opening of the table finishes an interrupted pack from it (FinishInterruptedPack):
//
//   OFFSET  SIZE MEANING
//   0       8    "KVPACK1" and a zero byte
//   8       4    entry count n
//   12      9*n  entries: record number (4), field number (1, from 1), new block number (4)
//   12+9n   4    FNV-1a hash of bytes 0 .. 12+9n
//   16+9n   4    "DONE"
//
// The record is named after the memo file (PackRecordName).
// Only a complete record counts. The numbers are absolute, so finishing twice does no harm.

struct NewNumber {
  int32_t record;
  int field;
  int32_t block;
};

constexpr char kPackMagic[8] = {'K', 'V', 'P', 'A', 'C', 'K', '1', '\0'};
constexpr char kPackDone[4] = {'D', 'O', 'N', 'E'};

// Beside the memo file, named after its extension (DBT -> DB$, ORT -> OR$): a card table and
// its folder table share a base name, and each pack record must stay with its own table.
std::string PackRecordName(const std::string& memoName) {
  return base::os::WithExtension(memoName, base::os::Extension(memoName).substr(0, 2) + "$");
}

uint32_t Fnv1a(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Writes the pack record and commits it to disk; returns the I/O code.
int WritePackRecord(const std::string& name, const std::vector<NewNumber>& numbers) {
  std::vector<uint8_t> bytes(12 + 9 * numbers.size() + 8);
  std::memcpy(bytes.data(), kPackMagic, 8);
  PutU32(bytes.data() + 8, static_cast<uint32_t>(numbers.size()));
  uint8_t* p = bytes.data() + 12;
  for (const NewNumber& n : numbers) {
    PutU32(p, static_cast<uint32_t>(n.record));
    p[4] = static_cast<uint8_t>(n.field);
    PutU32(p + 5, static_cast<uint32_t>(n.block));
    p += 9;
  }
  PutU32(p, Fnv1a(bytes.data(), static_cast<size_t>(p - bytes.data())));
  std::memcpy(p + 4, kPackDone, 4);
  std::unique_ptr<base::os::File> f;
  int rc = base::os::CurrentEnv()->Open(name, base::os::OpenMode::kCreate, &f);
  if (rc != base::os::kOk) return rc;
  rc = f->WriteAt(0, bytes.data(), bytes.size());
  if (rc == base::os::kOk) rc = f->Sync();
  int closed = f->Close();
  return rc != base::os::kOk ? rc : closed;
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads a pack record; false when it is incomplete or not one (an interrupted pack that had
// not yet swapped the memo file).
bool ReadPackRecord(const std::string& name, std::vector<NewNumber>* numbers, int* rc) {
  std::unique_ptr<base::os::File> f;
  *rc = base::os::CurrentEnv()->Open(name, base::os::OpenMode::kReadWrite, &f);
  if (*rc != base::os::kOk) return false;
  uint64_t size = 0;
  *rc = f->Size(&size);
  std::vector<uint8_t> bytes;
  if (*rc == base::os::kOk && size >= 20 && size < (uint64_t(1) << 31)) {
    bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    *rc = f->ReadAt(0, bytes.data(), bytes.size(), &got);
    if (got != bytes.size()) bytes.clear();
  }
  f->Close();
  if (*rc != base::os::kOk || bytes.size() < 20 || std::memcmp(bytes.data(), kPackMagic, 8) != 0) return false;
  const uint64_t n = GetU32(bytes.data() + 8);
  if (bytes.size() != 12 + 9 * n + 8) return false;
  const uint8_t* end = bytes.data() + 12 + 9 * n;
  if (GetU32(end) != Fnv1a(bytes.data(), static_cast<size_t>(end - bytes.data())) ||
      std::memcmp(end + 4, kPackDone, 4) != 0)
    return false;
  numbers->clear();
  for (const uint8_t* p = bytes.data() + 12; p < end; p += 9)
    numbers->push_back({static_cast<int32_t>(GetU32(p)), p[4], static_cast<int32_t>(GetU32(p + 5))});
  return true;
}

// Writes the new block numbers into the table's memo fields and commits the table file; on an
// error its code is reported with the table's name.
bool ApplyNewNumbers(DbfTable& t, const std::vector<NewNumber>& numbers) {
  for (const NewNumber& n : numbers) {
    if (n.record < 1 || n.record > t.recordCount || n.field < 1 || n.field > static_cast<int>(t.fields.size()) ||
        t.fields[n.field - 1].type != 'M')
      continue;  // not a memo field of this table: nothing of it to renumber
    const FieldDesc& f = t.fields[n.field - 1];
    const std::string text = RightAligned10(n.block);
    const uint64_t at = t.headerLength + uint64_t(n.record - 1) * t.recordLength + f.offset;
    int rc = t.file->WriteAt(at, text.data(), std::min<size_t>(text.size(), f.length));
    if (rc != base::os::kOk) {
      ReportDbError(rc, "Datei:  " + t.fileName + " [PackMemoFile]");
      return false;
    }
  }
  uint16_t saved = DbErrorCode;
  DbErrorCode = 0;
  FlushFile(*t.file);
  if (DbErrorCode != 0) return false;
  DbErrorCode = saved;
  return true;
}

}  // namespace

bool PackInterrupted(const DbfTable& t) {
  if (!t.hasMemo) return false;
  const std::string recordName = PackRecordName(MemoFileName(t.fileName));
  if (!base::os::CurrentEnv()->Exists(recordName)) return false;
  std::vector<NewNumber> numbers;
  int rc = base::os::kOk;
  // A record that cannot be read whole stopped before the swap: the files are as they were.
  return ReadPackRecord(recordName, &numbers, &rc) || rc != base::os::kOk;
}

void FinishInterruptedPack(DbfTable& t) {
  if (!t.hasMemo || !t.file) return;
  const std::string memoName = MemoFileName(t.fileName);
  const std::string recordName = PackRecordName(memoName);
  base::os::Env* env = base::os::CurrentEnv();
  if (!env->Exists(recordName)) return;
  const std::string tempName = base::os::WithExtension(memoName, "$$$");
  std::vector<NewNumber> numbers;
  int rc = base::os::kOk;
  if (!ReadPackRecord(recordName, &numbers, &rc)) {
    if (rc != base::os::kOk) {
      ReportDbError(rc, recordName + " [PackMemoFile]");
      return;
    }
    // The pack stopped before it swapped the memo file: table and memo file are as they were.
    env->Delete(tempName);
    env->Delete(recordName);
    return;
  }
  if (env->Exists(tempName)) {
    rc = env->Rename(tempName, memoName);
    if (rc != base::os::kOk) {
      ReportDbError(rc, memoName + " [PackMemoFile]");
      return;
    }
  }
  if (!ApplyNewNumbers(t, numbers)) return;
  rc = env->Delete(recordName);
  if (rc != base::os::kOk) ReportDbError(rc, recordName + " [PackMemoFile]");
  if (t.recordCount > 0 && t.currentRecord >= 1) GetDbfRecord(t, t.currentRecord);
}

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
  base::os::File& in = *src->memo->file;
  base::os::File& out = *target->file;
  const std::string where = src->memo->name + " [AppendFrom/CopyTo]";
  // Reading stops at the source's size as it was when the copy began, so a copy within one
  // file never reads what it has just appended.
  uint64_t sourceSize = 0;
  int rc = in.Size(&sourceSize);
  if (rc != base::os::kOk) {
    ReportDbError(rc, where);
    return 0;
  }
  uint64_t from = static_cast<uint64_t>(block) * kBlock;
  if (block <= 0 || from >= sourceSize) {
    ReportDbError(1003, where);
    return 0;
  }
  uint64_t to = 0;
  rc = MemoAppendPosition(*target, &to);
  if (rc != base::os::kOk) {
    ReportDbError(rc, target->name);
    return 0;
  }
  const int32_t newBlock = static_cast<int32_t>(to / kBlock);
  uint8_t buf[kBlock];
  while (from < sourceSize) {
    size_t got = 0;
    rc = in.ReadAt(from, buf, static_cast<size_t>(std::min<uint64_t>(kBlock, sourceSize - from)), &got);
    if (rc != base::os::kOk) {
      ReportDbError(rc, where);
      return 0;
    }
    if (got == 0) break;
    rc = out.WriteAt(to, buf, got);
    if (rc != base::os::kOk) {
      ReportDbError(rc, where);
      return 0;
    }
    from += got;
    to += got;
    if (std::memchr(buf, 0x1A, got)) break;
  }
  rc = UpdateMemoHeader(*target);
  if (rc != base::os::kOk) {
    ReportDbError(rc, where);
    return 0;
  }
  return newBlock;
}

// Packing writes the texts that records refer to, in record order, into a temporary file
// beside the memo file. Once it is complete, the new block numbers go into the pack record,
// the temporary file replaces the memo file in one rename, and then the numbers go into the
// table: a pack that fails before the rename leaves table and memo file as they were, one
// that fails or is killed after it is finished at the next opening (FinishInterruptedPack).
void PackMemoFile() {
  MemoFile* memo = RequireMemo("PackMemoFile");
  if (!memo) return;
  WorkArea* wa = CurrentWorkArea();
  DbfTable& t = wa->table;
  const std::string memoName = memo->name;
  base::os::Env* env = base::os::CurrentEnv();

  uint64_t memoSize = 0, free = 0;
  int rc = memo->file->Size(&memoSize);
  if (rc == base::os::kOk) rc = env->FreeSpace(memoName, &free);
  if (rc != base::os::kOk) {
    ReportDbError(rc, memoName + " [PackMemoFile]");
    return;
  }
  if (free < memoSize) {
    ReportDbError(1012, t.fileName + " [PackMemoFile]");
    return;
  }

  const std::string tempName = base::os::WithExtension(memoName, "$$$");
  std::unique_ptr<base::os::File> temp;
  rc = env->Open(tempName, base::os::OpenMode::kCreate, &temp);
  if (rc != base::os::kOk) {
    ReportDbError(rc, "Unable to create temporary file for PackMemoFile");
    return;
  }
  auto abandon = [&](int code, const std::string& message) {
    temp->Close();
    ReportDbError(code, message);
  };
  uint8_t block[kBlock] = {};
  rc = temp->WriteAt(0, block, kBlock);
  if (rc != base::os::kOk) return abandon(rc, memoName + " [PackMemoFile]");
  uint64_t tempSize = kBlock;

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
        if (temp->WriteAt(tempSize, zeros.data(), zeros.size()) != base::os::kOk) return abandon(1005, memoName);
        tempSize += zeros.size();
      }
      const int32_t newBlock = static_cast<int32_t>(tempSize / kBlock);
      uint64_t from = static_cast<uint64_t>(old) * kBlock;
      if (from >= memoSize) return abandon(1003, memoName + " Record # " + std::to_string(r));
      for (;;) {
        size_t got = 0;
        rc = memo->file->ReadAt(from, block, kBlock, &got);
        if (rc != base::os::kOk) return abandon(rc, memoName);
        if (got == 0) break;
        const void* end = std::memchr(block, 0x1A, got);
        size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - block) + 1 : got;
        if (temp->WriteAt(tempSize, block, n) != base::os::kOk) return abandon(1005, memoName);
        tempSize += n;
        from += got;
        if (end) break;
      }
      renumbered.push_back({r, i, newBlock});
    }
  }
  block[0] = 0x1A;
  if (temp->WriteAt(tempSize, block, 1) != base::os::kOk) return abandon(1005, memoName);
  ++tempSize;
  PutU32(block, static_cast<uint32_t>(tempSize / kBlock + 1));
  if (temp->WriteAt(0, block, 4) != base::os::kOk) return abandon(1005, memoName);
  rc = temp->Sync();
  if (rc == base::os::kOk) rc = temp->Close();
  if (rc != base::os::kOk) {
    abandon(rc, memoName + " [PackMemoFile]");
    env->Delete(tempName);
    return;
  }

  // From the pack record on, the pack finishes: here, or at the next opening after a crash.
  const std::string recordName = PackRecordName(memoName);
  rc = WritePackRecord(recordName, renumbered);
  if (rc != base::os::kOk) {
    env->Delete(recordName);
    env->Delete(tempName);
    ReportDbError(rc, recordName + " [PackMemoFile]");
    return;
  }
  CloseMemo(wa->memo);
  rc = env->Rename(tempName, memoName);
  if (rc != base::os::kOk) {
    // The old memo file stays in use, so the record must not finish the pack later.
    env->Delete(recordName);
    wa->memo = OpenMemo(memoName);
    ReportDbError(rc, memoName + " [PackMemoFile]");
    return;
  }
  wa->memo = OpenMemo(memoName);
  if (!ApplyNewNumbers(t, renumbered)) return;  // the record stays: the next opening finishes
  rc = env->Delete(recordName);
  if (rc != base::os::kOk) {
    ReportDbError(rc, recordName + " [PackMemoFile]");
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
