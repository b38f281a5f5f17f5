#include "folders/core/folder_table.h"

#include <cstring>

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "engine/work_area.h"

namespace folders {
namespace {

using cardfile::FolderImage;

constexpr int kDeletedOrder = 1;  // .ode
constexpr int kFolderOrder = 2;   // .orx

void WriteLocked() {
  engine::RLock();
  engine::Replace();
  engine::Unlock();
}

// Goes to a record of the current area; false when it is not there.
bool GoTo(int32_t record) {
  if (record < 1 || record > engine::RecCount()) return false;
  engine::GO(record);
  return engine::RecNo() == record && !engine::dEOF();
}

// The path as filed: the table pads the field with blanks.
std::string StoredName() {
  std::string name = FolderImage.Name.str();
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

DocumentItem ItemFromPath(const std::string& path, int32_t memo, int32_t record) {
  DocumentItem item;
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    item.displayName = path;
  } else {
    item.directory = path.substr(0, slash + 1);
    item.displayName = path.substr(slash + 1);
  }
  item.memo = memo;
  item.record = record;
  return item;
}

std::string FolderText(int folder) { return std::string(" ") + static_cast<char>('0' + folder); }

std::string OwnerText(int32_t owner) {
  std::string digits = std::to_string(owner);
  return std::string(digits.size() < 10 ? 10 - digits.size() : 0, ' ') + digits;
}

std::vector<DocumentItem> FolderTable::ListDocuments(int folder, int32_t owner, bool allOwners, bool includeDeleted) {
  std::vector<DocumentItem> items;
  if (!IsOpen()) return items;
  handle_.Select();
  const std::string key = allOwners ? FolderText(folder) : FolderText(folder) + OwnerText(owner);
  {
    engine::QuietRun quiet;
    engine::SeekNear(key);
  }
  // Keys hold only blanks and digits, so comparing them as they stand is comparing without
  // regard to case.
  for (int32_t steps = 0; !engine::dEOF() && steps <= engine::RecCount(); ++steps) {
    const std::string recordKey = cardfile::FolderKeyOf(kFolderOrder, FolderImage, engine::RecNo());
    if (recordKey.compare(0, key.size(), key) != 0) break;
    if (!FolderImage.deleted || includeDeleted)
      items.push_back(ItemFromPath(StoredName(), FolderImage.Memo, engine::RecNo()));
    engine::SKIP(1);
  }
  return items;
}

int32_t FolderTable::AddDocument(int folder, int32_t owner, const std::string& path) {
  if (!IsOpen()) return 0;
  handle_.Select();
  // A deleted entry stands first in .ode order; it is taken when it can be locked.
  int32_t reused = 0;
  {
    engine::QuietRun quiet;
    engine::SET_ORDER_TO(kDeletedOrder);
    engine::GoTop();
    if (!quiet.failed() && !engine::dEOF() && FolderImage.deleted && engine::RLock()) reused = engine::RecNo();
    engine::SET_ORDER_TO(kFolderOrder);
  }
  handle_.Select();
  const bool reuse = reused != 0 && GoTo(reused);
  const uint16_t before = engine::DbErrorCode;
  engine::DbErrorCode = 0;
  if (reuse) {
    FolderImage.deleted = false;
  } else {
    engine::ClearRecord();
  }
  FolderImage.Memo = 0;
  FolderImage.Name = path.size() > kNameWidth ? std::string_view(path).substr(0, kNameWidth) : path;
  FolderImage.Besitzer = owner;
  FolderImage.Ordner = FolderText(folder);
  if (reuse) {
    engine::Replace();
    engine::Unlock();
  } else {
    engine::ALock();
    engine::Append();
    engine::Unlock();
  }
  const bool failed = engine::DbErrorCode != 0;
  if (!failed) engine::DbErrorCode = before;
  if (failed) return 0;
  int32_t record = engine::RecNo();
  engine::CommitArea();
  return record;
}

void FolderTable::RemoveDocument(int32_t record) {
  if (!IsOpen()) return;
  handle_.Select();
  if (!GoTo(record)) return;
  FolderImage.deleted = true;
  FolderImage.Memo = 0;
  FolderImage.Besitzer = 0;
  WriteLocked();
  engine::CommitArea();
}

std::string FolderTable::ReadMemo(const DocumentItem& item) {
  if (!IsOpen()) return {};
  handle_.Select();
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  if (!GoTo(item.record) || FolderImage.Memo == 0) return {};
  char buffer[kMemoReadBytes];
  if (!engine::ReadMemo(FolderImage.Memo, buffer, sizeof buffer, 0) || quiet.failed()) return {};
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

bool FolderTable::WriteMemo(DocumentItem& item, const std::string& text) {
  if (!IsOpen()) return false;
  handle_.Select();
  if (!GoTo(item.record)) return false;
  const uint16_t before = engine::DbErrorCode;
  engine::DbErrorCode = 0;
  int32_t block = text.empty() ? 0 : engine::WriteMemo(text.c_str(), kMemoWrapWidth);
  if (engine::DbErrorCode != 0) return false;
  // The write may have moved nothing, but make sure the record is still the current one.
  if (engine::RecNo() != item.record) GoTo(item.record);
  FolderImage.Memo = block;
  WriteLocked();
  if (engine::DbErrorCode != 0) return false;
  engine::DbErrorCode = before;
  engine::CommitArea();
  item.memo = block;
  return true;
}

}  // namespace folders
