// Append runs that land whole or not at all (see work_area.h). The record beside the table:
//
//   OFFSET  SIZE MEANING
//   0       8    "KVAPPND" and a zero byte
//   8       4    record count before the run
//   12      2    header length of the table
//   14      2    record length of the table
//   16      8    memo file size before the run (0: no memo file)
//   24      4    n = bytes of the memo file's head kept
//   28      n    the memo file's head before the run (its header with the next free block)
//   28+n    4    FNV-1a hash of bytes 0 .. 28+n
//   32+n    4    "DONE"
//
// Only a complete record counts: it is written and synced before the first append, so an
// incomplete one means nothing was appended yet.
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "engine/work_area_internal.h"

namespace engine {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'A', 'P', 'P', 'N', 'D', '\0'};
constexpr char kDone[4] = {'D', 'O', 'N', 'E'};
constexpr size_t kMemoHead = 512;

struct RunRecord {
  uint32_t records = 0;
  uint16_t headerLength = 0, recordLength = 0;
  uint64_t memoSize = 0;
  std::string memoHead;
};

uint32_t Hash(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

int WriteRecord(const std::string& name, const RunRecord& r) {
  std::vector<uint8_t> bytes(kMagic, kMagic + 8);
  Put(bytes, r.records, 4);
  Put(bytes, r.headerLength, 2);
  Put(bytes, r.recordLength, 2);
  Put(bytes, r.memoSize, 8);
  Put(bytes, r.memoHead.size(), 4);
  bytes.insert(bytes.end(), r.memoHead.begin(), r.memoHead.end());
  Put(bytes, Hash(bytes.data(), bytes.size()), 4);
  bytes.insert(bytes.end(), kDone, kDone + 4);
  std::unique_ptr<base::os::File> f;
  int rc = base::os::CurrentEnv()->Open(name, base::os::OpenMode::kCreate, &f);
  if (rc != base::os::kOk) return rc;
  rc = f->WriteAt(0, bytes.data(), bytes.size());
  if (rc == base::os::kOk) rc = f->Sync();
  int closed = f->Close();
  return rc != base::os::kOk ? rc : closed;
}

bool ReadRecord(const std::string& name, RunRecord* r) {
  std::unique_ptr<base::os::File> f;
  if (base::os::CurrentEnv()->Open(name, base::os::OpenMode::kReadWrite, &f) != base::os::kOk) return false;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
  if (f->Size(&size) == base::os::kOk && size >= 36 && size < (1u << 20)) {
    bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    if (f->ReadAt(0, bytes.data(), bytes.size(), &got) != base::os::kOk || got != bytes.size()) bytes.clear();
  }
  f->Close();
  if (bytes.size() < 36 || std::memcmp(bytes.data(), kMagic, 8) != 0) return false;
  const size_t n = static_cast<size_t>(Get(bytes.data() + 24, 4));
  if (bytes.size() != 36 + n) return false;
  const uint8_t* end = bytes.data() + 28 + n;
  if (Get(end, 4) != Hash(bytes.data(), 28 + n) || std::memcmp(end + 4, kDone, 4) != 0) return false;
  r->records = static_cast<uint32_t>(Get(bytes.data() + 8, 4));
  r->headerLength = static_cast<uint16_t>(Get(bytes.data() + 12, 2));
  r->recordLength = static_cast<uint16_t>(Get(bytes.data() + 14, 2));
  r->memoSize = Get(bytes.data() + 16, 8);
  r->memoHead.assign(reinterpret_cast<const char*>(bytes.data() + 28), n);
  return true;
}

// Table and memo file back to the noted state: the old count in the header, the end mark after
// the old records and nothing behind it; the memo file's head and length as they were.
int PutBack(const std::string& tableName, const RunRecord& r) {
  base::os::Env* env = base::os::CurrentEnv();
  std::unique_ptr<base::os::File> f;
  int rc = env->Open(tableName, base::os::OpenMode::kReadWrite, &f);
  if (rc != base::os::kOk) return rc;
  uint8_t count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>(r.records >> (8 * i));
  const uint64_t end = r.headerLength + uint64_t(r.recordLength) * r.records;
  const char eof = 0x1A;
  rc = f->WriteAt(4, count, 4);
  if (rc == base::os::kOk) rc = f->WriteAt(end, &eof, 1);
  if (rc == base::os::kOk) rc = f->Truncate(end + 1);
  if (rc == base::os::kOk) rc = f->Sync();
  f->Close();
  if (rc != base::os::kOk || r.memoSize == 0) return rc;
  const std::string memoName = MemoFileName(tableName);
  rc = env->Open(memoName, base::os::OpenMode::kReadWrite, &f);
  if (rc != base::os::kOk) return rc;
  rc = f->WriteAt(0, r.memoHead.data(), r.memoHead.size());
  if (rc == base::os::kOk) rc = f->Truncate(r.memoSize);
  if (rc == base::os::kOk) rc = f->Sync();
  f->Close();
  return rc;
}

}  // namespace

std::string AppendRunRecordName(const std::string& tableName) {
  // Beside the table, named after its extension (DBF -> DB#, dbf -> db#).
  return base::os::WithExtension(tableName, base::os::Extension(tableName).substr(0, 2) + "#");
}

bool BeginAppendRun() {
  WorkArea* wa = CurrentWorkArea();
  if (!wa || wa->table.state == DbfState::Closed) {
    ReportDbError(215, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [BeginAppendRun]");
    return false;
  }
  // What came before the run counts as done first.
  CommitArea();
  if (DbErrorCode) return false;
  RunRecord r;
  r.records = static_cast<uint32_t>(wa->table.recordCount);
  r.headerLength = wa->table.headerLength;
  r.recordLength = wa->table.recordLength;
  if (wa->memo && wa->memo->file) {
    int rc = wa->memo->file->Size(&r.memoSize);
    r.memoHead.assign(static_cast<size_t>(std::min<uint64_t>(r.memoSize, kMemoHead)), '\0');
    size_t got = 0;
    if (rc == base::os::kOk) rc = wa->memo->file->ReadAt(0, r.memoHead.data(), r.memoHead.size(), &got);
    if (rc != base::os::kOk || got != r.memoHead.size()) {
      ReportDbError(rc != base::os::kOk ? rc : base::os::kDiskRead, MemoFileName(wa->table.fileName) + " [BeginAppendRun]");
      return false;
    }
  }
  const std::string name = AppendRunRecordName(wa->table.fileName);
  int rc = WriteRecord(name, r);
  if (rc != base::os::kOk) {
    base::os::CurrentEnv()->Delete(name);
    ReportDbError(rc, name + " [BeginAppendRun]");
    return false;
  }
  wa->holdCommits = true;
  wa->runFrom = wa->table.recordCount;
  // Nothing of the run counts before its end, so its writes may gather until then.
  wa->table.file->HoldWrites(true);
  if (wa->memo && wa->memo->file) {
    wa->memo->file->HoldWrites(true);
    wa->memo->bulk = true;
  }
  return true;
}

void NoteAppendRunRecord(WorkArea& wa, int32_t n) {
  if (n != wa.runFrom + 1 || !wa.table.file) return;
  wa.runFirstFlag = wa.table.record.empty() ? ' ' : wa.table.record[0];
  const char eof = 0x1A;
  const uint64_t at = wa.table.headerLength + uint64_t(n - 1) * wa.table.recordLength;
  int rc = wa.table.file->WriteAt(at, &eof, 1);
  if (rc != base::os::kOk) ReportDbError(rc, "Datei:  " + wa.table.fileName + " [Append]");
}

bool EndAppendRun() {
  WorkArea* wa = CurrentWorkArea();
  if (!wa) return false;
  wa->holdCommits = false;
  // The memo first, the table last: once the header counts the run's cards, their memos are on
  // the disk.
  if (wa->memo && wa->memo->file) {
    int rc = wa->memo->file->Sync();
    if (rc != base::os::kOk) {
      ReportDbError(rc, MemoFileName(wa->table.fileName) + " [EndAppendRun]");
      return false;
    }
  }
  CommitArea();
  if (DbErrorCode) return false;
  // Only now the run's first record gives up the end mark it carried.
  if (wa->runFrom >= 0 && wa->table.recordCount > wa->runFrom) {
    const uint64_t at = wa->table.headerLength + uint64_t(wa->runFrom) * wa->table.recordLength;
    int rc = wa->table.file->WriteAt(at, &wa->runFirstFlag, 1);
    if (rc == base::os::kOk) rc = wa->table.file->Sync();
    if (rc != base::os::kOk) {
      ReportDbError(rc, "Datei:  " + wa->table.fileName + " [EndAppendRun]");
      return false;
    }
  }
  wa->runFrom = -1;
  if (wa->memo && wa->memo->file) {
    int rc = wa->memo->file->Sync();
    if (rc != base::os::kOk) {
      ReportDbError(rc, MemoFileName(wa->table.fileName) + " [EndAppendRun]");
      return false;
    }
  }
  wa->table.file->HoldWrites(false);
  if (wa->memo && wa->memo->file) {
    wa->memo->file->HoldWrites(false);
    wa->memo->bulk = false;
  }
  const std::string name = AppendRunRecordName(wa->table.fileName);
  int rc = base::os::CurrentEnv()->Delete(name);
  if (rc != base::os::kOk) {
    ReportDbError(rc, name + " [EndAppendRun]");
    return false;
  }
  return true;
}

bool InterruptedAppendCount(const std::string& tableName, uint32_t* records) {
  RunRecord r;
  if (!base::os::CurrentEnv()->Exists(AppendRunRecordName(tableName)) ||
      !ReadRecord(AppendRunRecordName(tableName), &r))
    return false;
  *records = r.records;
  return true;
}

void AbandonAppendRun(const std::string& tableName) { base::os::CurrentEnv()->Delete(AppendRunRecordName(tableName)); }

void FinishInterruptedAppend(const std::string& tableName) {
  const std::string name = AppendRunRecordName(tableName);
  base::os::Env* env = base::os::CurrentEnv();
  if (!env->Exists(name)) return;
  RunRecord r;
  if (ReadRecord(name, &r)) {
    int rc = PutBack(tableName, r);
    if (rc != base::os::kOk) {
      ReportDbError(rc, tableName + " [FinishInterruptedAppend]");
      return;
    }
  }
  env->Delete(name);
}

}  // namespace engine
