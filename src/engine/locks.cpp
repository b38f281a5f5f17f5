// Record locks and direct field access.
//
// Locks are bookkeeping inside the process: each work area keeps the record numbers it has
// marked, newest first. Nothing is placed on the file; other processes and other work areas
// are not affected.
//
// Peek and Poke read and write one field of any record straight in the table file, without
// touching the record buffer, the image, the header or any index.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/charset.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "engine/work_area_internal.h"

namespace engine {

using detail::RequireArea;

namespace {

void RemoveAt(WorkArea& wa, std::list<int32_t>::iterator it) {
  wa.lockList.erase(it);
  --wa.lockCount;
  if (wa.lockCount == 0) wa.lockState = 0;
}

// The file position and width of field n (0 = the deletion flag) of record r, or false
// when the numbers are out of range.
bool FieldSpan(const WorkArea& wa, int n, int32_t r, uint64_t* offset, int* width) {
  const DbfTable& t = wa.table;
  if (r < 1 || r > t.recordCount || n < 0 || n > static_cast<int>(t.fields.size())) return false;
  uint64_t recordStart = t.headerLength + static_cast<uint64_t>(r - 1) * t.recordLength;
  if (n == 0) {
    *offset = recordStart;
    *width = 1;
  } else {
    *offset = recordStart + t.fields[n - 1].offset;
    *width = t.fields[n - 1].length;
  }
  return true;
}

}  // namespace

bool ALock() {
  RequireArea("ALock");
  return true;
}

bool RLock() {
  WorkArea* wa = RequireArea("RLock");
  if (!wa) return true;
  int32_t r = wa->table.currentRecord;
  if (wa->lockState == 3 && std::find(wa->lockList.begin(), wa->lockList.end(), r) != wa->lockList.end())
    return true;
  try {
    wa->lockList.push_front(r);
  } catch (const std::bad_alloc&) {
    ReportDbError(217, "[RLOCK]");
    return false;
  }
  wa->lockState = 3;
  ++wa->lockCount;
  return true;
}

bool UnlockRec(int32_t n) {
  WorkArea* wa = RequireArea("UnlockRec");
  if (!wa) return true;
  DbErrorCode = 0;
  // The two failures below only set the error state: an unlock that finds nothing to do
  // never stops the program.
  if (n >= 1) {
    auto it = std::find(wa->lockList.begin(), wa->lockList.end(), n);
    if (it == wa->lockList.end()) {
      SetDbError(220, "Record not locked. [UnlockRec(" + std::to_string(n) + ")]");
      return false;
    }
    RemoveAt(*wa, it);
    return true;
  }
  switch (n) {
    case -1:  // the oldest entry
      if (!wa->lockList.empty()) RemoveAt(*wa, std::prev(wa->lockList.end()));
      return true;
    case -2:  // the newest entry
      if (!wa->lockList.empty()) RemoveAt(*wa, wa->lockList.begin());
      return true;
    case -3:
      while (!wa->lockList.empty()) RemoveAt(*wa, wa->lockList.begin());
      return true;
    default:
      SetDbError(220, "[UnlockRec(" + std::to_string(n) + ")]");
      return false;
  }
}

void Unlock() {
  WorkArea* wa = RequireArea("Unlock");
  if (!wa || wa->lockState != 3) return;
  while (!wa->lockList.empty()) RemoveAt(*wa, wa->lockList.begin());
}

std::string Peek(int field, int32_t record) {
  WorkArea* wa = RequireArea("Peek");
  if (!wa) return "";
  uint64_t offset;
  int width;
  if (!FieldSpan(*wa, field, record, &offset, &width)) return "";
  std::string text(width, '\0');
  size_t got = 0;
  int rc = wa->table.file->ReadAt(offset, text.data(), text.size(), &got);
  if (rc == base::os::kOk && got < text.size()) rc = 100;  // the record lies beyond the file's end
  if (rc != base::os::kOk) {
    ReportDbError(rc, "Fehler beim Lesen von " + wa->table.fileName + " [Peek(" + std::to_string(field) + "," +
                          std::to_string(record) + ")]");
    return "";
  }
  return text;
}

void Poke(const std::string& text, int field, int32_t record) {
  WorkArea* wa = RequireArea("Poke");
  if (!wa) return;
  uint64_t offset;
  int width;
  if (!FieldSpan(*wa, field, record, &offset, &width)) return;
  size_t n = std::min(text.size(), static_cast<size_t>(width));
  if (n == 0) return;
  int rc = wa->table.file->WriteAt(offset, text.data(), n);
  if (rc != base::os::kOk)
    ReportDbError(rc, "[Poke(" + base::Cp1252ToUtf8(text) + "," + std::to_string(field) + "," + std::to_string(record) + ")]");
}

}  // namespace engine
