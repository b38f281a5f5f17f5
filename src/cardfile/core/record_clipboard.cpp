#include "cardfile/core/record_clipboard.h"

#include "cardfile/core/card_file.h"
#include "cardfile/core/controller.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/record_form.h"
#include "cardfile/core/schema.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"

namespace cardfile {
namespace {

void DeleteIfThere(const std::string& path) {
  base::os::Env* env = base::os::CurrentEnv();
  if (env->Exists(path)) env->Delete(path);
}

// The memo file first under its table's memo name (AZF gives AZT), then the table.
bool CreateTable(const std::string& path, std::vector<engine::FieldDesc> fields) {
  engine::EngineRun run;
  engine::CreateMemoFile(engine::MemoFileName(path));
  if (run.failed()) return false;
  engine::DbfTable table;
  engine::CreateDbf(table, path, static_cast<int>(fields.size()), fields);
  return !run.failed();
}

// Opens a table in a free work area; the area, or 0 when the engine reported an error.
int OpenInFreeArea(const std::string& path, void* image, uint16_t size) {
  engine::EngineRun run;
  engine::Select(0);
  if (run.failed()) return 0;
  int area = engine::CurrentArea();
  // Quoted: the start directory may hold blanks.
  engine::Use(engine::TableSpec(path), image, size);
  return run.failed() ? 0 : area;
}

constexpr int kBirthdayField = 18;

// Every entry of the folder table in area that owner owns (the area's order is .orx); a
// failed read stays in the engine's error state.
std::vector<FolderRecord> EntriesOf(int area, int32_t owner) {
  std::vector<FolderRecord> out;
  if (area == 0) return out;
  engine::Select(area);
  if (std::optional<std::vector<FolderEntry>> entries = FolderEntriesOf(owner))
    for (const FolderEntry& e : *entries) out.push_back(e.entry);
  return out;
}

// A memo of area `from` copied into the current area's memo file: its new block, 0 for none.
int32_t CopyMemo(int from, int32_t block) {
  if (block <= 0) return 0;
  return engine::CopyMemoFrom(static_cast<uint8_t>(from), block);
}

// The entries appended to the folder table in area `to`, owned by owner, memos copied from
// the folder table in area `from`.
void AppendEntries(const std::vector<FolderRecord>& entries, int from, int to, int32_t owner) {
  if (to == 0) return;
  for (const FolderRecord& entry : entries) {
    engine::Select(to);
    int32_t memo = CopyMemo(from, entry.Memo);
    FolderImage = entry;
    FolderImage.Besitzer = owner;
    FolderImage.Memo = memo;
    engine::Append();
  }
}

// The current record of the current area appended to the card table in area `to` with its
// memo copied (from the memo file of area `from`) and its stored birthday kept; the new record.
int32_t AppendCard(int from, int to) {
  engine::Select(from);
  const std::string stored = engine::Peek(kBirthdayField, engine::RecNo());
  CardRecord card = CardImage;
  ShowStoredYear(card, stored);
  engine::Select(to);
  card.Memo = CopyMemo(from, card.Memo);
  card.deleted = false;
  CardImage = card;
  engine::Append();
  return engine::RecNo();
}

}  // namespace

bool CopyToClipboard(RecordClipboard& clipboard, CardFileSession& from, const std::vector<int32_t>& records,
                     const ClipboardProgress& progress) {
  if (!clipboard.recreate() || !from.IsOpen()) return false;
  engine::EngineRun run;
  const int n = static_cast<int>(records.size());
  for (int i = 0; i < n; ++i) {
    if (progress) progress(i + 1, n);
    from.Card().Select();
    engine::GO(records[static_cast<size_t>(i)]);
    const int32_t clipped = AppendCard(from.Card().area, clipboard.cardArea());
    AppendEntries(EntriesOf(from.Folder().area, records[static_cast<size_t>(i)]), from.Folder().area,
                  clipboard.folderArea(), clipped);
    if (run.failed()) return false;
  }
  for (int area : {clipboard.cardArea(), clipboard.folderArea()}) {
    engine::Select(area);
    engine::CommitArea();
  }
  from.Card().Select();
  return !run.failed();
}

std::vector<int32_t> PasteFromClipboard(RecordClipboard& clipboard, CardFileSession& to,
                                        const ClipboardProgress& progress,
                                        const std::function<void(const CardRecord&)>& reminderWanted) {
  std::vector<int32_t> added;
  if (!clipboard.isOpen() || !to.IsOpen()) return added;
  engine::EngineRun run;
  engine::Select(clipboard.cardArea());
  const int n = engine::RecCount();
  for (int i = 1; i <= n; ++i) {
    if (progress) progress(i, n);
    engine::Select(clipboard.cardArea());
    engine::GO(i);
    const int32_t record = AppendCard(clipboard.cardArea(), to.Card().area);
    if (run.failed()) break;
    added.push_back(record);
    // A new card that wants its birthday reminded is a wish the reminder program must hear
    // of: a cut handed its withdrawal over.
    if (reminderWanted && CardImage.Erinnern) {
      const CardRecord card = CardImage;
      reminderWanted(card);
    }
    AppendEntries(EntriesOf(clipboard.folderArea(), i), clipboard.folderArea(), to.Folder().area, record);
    if (run.failed()) break;
  }
  to.CommitWork();
  to.Card().Select();
  return added;
}

bool CopySelection(CardFileController& window, RecordClipboard& clipboard, bool cut) {
  Collection& list = window.List();
  if (list.SelectedCount() == 0 || window.DeletedView() || !window.Session().IsOpen()) return false;
  std::vector<int32_t> records;
  for (int row : list.SelectedRows()) records.push_back(list.At(row).record);
  Host& host = window.GetHost();
  bool ok;
  {
    WaitCursor wait(host);
    ok = CopyToClipboard(clipboard, window.Session(), records,
                         [&host](int i, int n) { host.ShowCounts(i, n); });
  }
  if (ok && cut) {
    WaitCursor wait(host);
    for (auto it = records.rbegin(); it != records.rend(); ++it) window.DeleteRecord(*it);
    window.Session().CommitWork();
    window.Refresh();
  } else {
    host.ShowCounts(list.SelectedCount(), list.Count());
  }
  return ok;
}

void PasteIntoWindow(CardFileController& window, RecordClipboard& clipboard) {
  if (!window.Session().IsOpen()) return;
  Host& host = window.GetHost();
  {
    WaitCursor wait(host);
    PasteFromClipboard(clipboard, window.Session(), [&host](int i, int n) { host.ShowCounts(i, n); },
                       window.handOverReminder);
  }
  window.Refresh();
}

bool RecordClipboard::create(int instance) {
  close();
  instance_ = instance;
  int saved = engine::CurrentArea();
  std::string dir = base::os::FullPath(".");
  auto inDir = [&](const std::string& name) { return dir + "/" + name; };
  cardTable_ = inDir(ClipboardCardTableName(instance));
  folderTable_ = inDir(ClipboardFolderTableName(instance));
  std::string folderIndex = inDir(ClipboardFolderIndexName(instance));
  for (const std::string& f : {cardTable_, engine::MemoFileName(cardTable_), folderTable_,
                               engine::MemoFileName(folderTable_), folderIndex})
    DeleteIfThere(f);

  bool ok = CreateTable(cardTable_, CardFieldDescs()) &&
            CreateTable(folderTable_, FolderFieldDescs());
  if (ok) {
    cardArea_ = OpenInFreeArea(cardTable_, &CardImage, sizeof CardImage);
    ok = cardArea_ != 0;
  }
  if (ok) {
    folderArea_ = OpenInFreeArea(folderTable_, &FolderImage, sizeof FolderImage);
    ok = folderArea_ != 0;
  }
  if (ok) {
    engine::EngineRun run;
    engine::Index_On(engine::IndexName{folderIndex}, FolderKeyRoutine(2));
    ok = !run.failed();
  }
  if (!ok) close();
  engine::Select(saved);
  return ok;
}

void RecordClipboard::close() {
  if (!cardArea_ && !folderArea_) return;
  int saved = engine::CurrentArea();
  for (int* area : {&cardArea_, &folderArea_}) {
    if (*area) {
      engine::Select(*area);
      engine::Use("", nullptr, 0);
      *area = 0;
    }
  }
  engine::Select(saved);
}

}  // namespace cardfile
