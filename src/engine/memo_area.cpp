// The work-area forms of the memo operations: they act on the memo file of the current work
// area and name its current record in their messages.
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "engine/work_area.h"

namespace engine {

namespace {
// Callers reach these only for a table with a memo file; an empty area or a table without one
// gets the memo error instead of a crash.
MemoFile* CurrentMemo(const char* op) {
  WorkArea* area = CurrentWorkArea();
  if (area && area->memo) return area->memo.get();
  ReportDbError(1019, (area ? area->table.fileName : std::string()) + " No Memo Field [" + op + "]");
  return nullptr;
}
}  // namespace

bool ReadMemo(int32_t block, char* buffer, uint16_t bufferSize, uint16_t wrapWidth) {
  MemoFile* memo = CurrentMemo("ReadMemo");
  if (!memo) return false;
  return ReadMemoFrom(*memo, block, buffer, bufferSize, wrapWidth, CurrentWorkArea()->table.currentRecord);
}

int32_t WriteMemo(const char* text, uint8_t wrapWidth) {
  MemoFile* memo = CurrentMemo("WriteMemo");
  if (!memo) return 0;
  return WriteMemoTo(*memo, text, wrapWidth);
}

}  // namespace engine
