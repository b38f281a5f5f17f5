#include "folders/core/folder_table.h"

#include <cstring>
#include <optional>

#include "cardfile/core/card_file.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "engine/work_area.h"
#include "base/charset.h"
#include "platform/busy.h"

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
std::string StoredName(const cardfile::FolderRecord& entry) {
  std::string name = entry.Name.str();
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

std::string DocumentItem::DisplayNameUtf8() const { return base::Cp1252ToUtf8(displayName); }
std::string DocumentItem::DirectoryUtf8() const { return base::Cp1252ToUtf8(directory); }
std::string DocumentItem::PathUtf8() const { return base::Cp1252ToUtf8(Path()); }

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

std::vector<DocumentItem> FolderTable::ListDocuments(int folder, int32_t owner, bool allOwners, bool includeDeleted) {
  std::vector<DocumentItem> items;
  if (!IsOpen()) return items;
  // A folder of every card may hold many entries: nothing from outside runs into the walk.
  std::optional<platform::BusyScope> busy;
  if (allOwners) busy.emplace();
  handle_.Select();
  // Keys hold only blanks and digits, so comparing them as they stand is comparing without
  // regard to case.
  const std::string key = allOwners ? cardfile::FolderField(folder) : cardfile::FolderOwnerKey(folder, owner);
  cardfile::WalkFolderOrder(key, [&](int32_t record, const cardfile::FolderRecord& entry) {
    if (!entry.deleted || includeDeleted) items.push_back(ItemFromPath(StoredName(entry), entry.Memo, record));
  });
  return items;
}

int32_t FolderTable::AddDocument(int folder, int32_t owner, const std::string& path) {
  if (!IsOpen()) return 0;
  handle_.Select();
  // Deleted entries stand first in .ode order. Only one that was taken out (owner 0) is free:
  // the others belong to a deleted card and come back when the card is undeleted.
  int32_t reused = 0;
  {
    engine::QuietRun quiet;
    engine::SET_ORDER_TO(kDeletedOrder);
    engine::GoTop();
    while (!quiet.failed() && !engine::dEOF() && FolderImage.deleted) {
      if (FolderImage.Besitzer == 0 && engine::RLock()) {
        reused = engine::RecNo();
        break;
      }
      engine::SKIP(1);
    }
    engine::SET_ORDER_TO(kFolderOrder);
  }
  handle_.Select();
  const bool reuse = reused != 0 && GoTo(reused);
  engine::EngineRun run;
  if (reuse) {
    FolderImage.deleted = false;
  } else {
    engine::ClearRecord();
  }
  FolderImage.Memo = 0;
  FolderImage.Name = path.size() > kNameWidth ? std::string_view(path).substr(0, kNameWidth) : path;
  FolderImage.Besitzer = owner;
  FolderImage.Ordner = cardfile::FolderField(folder);
  if (reuse) {
    engine::Replace();
    engine::Unlock();
  } else {
    engine::ALock();
    engine::Append();
    engine::Unlock();
  }
  if (run.failed()) return 0;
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
  engine::EngineRun run;
  int32_t block = text.empty() ? 0 : engine::WriteMemo(text.c_str(), kMemoWrapWidth);
  if (run.failed()) return false;
  // The write may have moved nothing, but make sure the record is still the current one.
  if (engine::RecNo() != item.record) GoTo(item.record);
  FolderImage.Memo = block;
  WriteLocked();
  if (run.failed()) return false;
  engine::CommitArea();
  item.memo = block;
  return true;
}

}  // namespace folders
