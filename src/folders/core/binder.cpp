/*
 * Holds the state of one open folder and carries out its commands on it. The constructor lists the
 * documents and selects the first; afterwards each change of selection goes through Select or
 * RemoveSelected, which keep the memo text and the button flags in step with it. Commands that add
 * or remove a document change the table first and then the list in memory, so the list is not read
 * again. Opening and deleting files and converting text are left to the document functions.
 */
#include "folders/core/binder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/charset.h"
#include "platform/prompt_service.h"

namespace folders {
namespace {

const char kTitleNewDocument[] = "Neues Dokument";
// "\r" is the line break inside prompt texts, so a text ending in it puts the path on a line of
// its own.
const char kUnstorableNameText[] =
    "Der Name dieser Datei enthält Zeichen, die die Kartei nicht speichern kann:\r";
const char kPathTooLongText[] =
    "Der Pfad dieser Datei ist länger als 80 Zeichen und kann nicht abgelegt werden:\r";
const char kPathTooLongHint[] = "\rBitte legen Sie die Datei in einem Ordner mit kürzerem Pfad ab.";
const char kNoDirectoryText[] = "Das Verzeichnis dieses Ordners gibt es nicht:\r";
const char kDirectoryClosedText[] = "Das Verzeichnis dieses Ordners kann nicht geöffnet werden:\r";
const char kDirectoryHint[] = "\rBitte ändern Sie es in den Ordneroptionen.";
const char kNoFolderTableText[] =
    "Die Ordnertabelle dieser Kartei konnte beim Öffnen nicht geöffnet werden; es können keine Dokumente "
    "abgelegt werden.";

void Inform(const std::string& text) { platform::Prompts().inform(text, "KORVEN", platform::BoxIcon::kInformation); }

}  // namespace

// A click at x = 45 on spine 2 gives 3, one at x = 40 stays with 2, and spine 4 has no neighbour
// to pass to. The recursive call hands on x = 0, so a click moves by one spine at most.
int SpineForClick(int index, int x) {
  if (index >= 1 && index <= 3 && x > kSpineStep) return SpineForClick(index + 1, 0);
  return index;
}

// Folder 13 becomes folder 3 in the mode for every card, while 3 stays 3 without it. The table and
// the host are kept by reference and must outlive the binder.
Binder::Binder(FolderTable& table, FolderHost& host, const BinderSetup& setup)
    : table_(table),
      host_(host),
      folder_(setup.folder > kOpenFolderModeOffset ? setup.folder - kOpenFolderModeOffset : setup.folder),
      openFolderMode_(setup.folder > kOpenFolderModeOffset),
      owner_(setup.owner),
      definition_(setup.definition) {
  items_ = table_.ListDocuments(folder_, owner_, openFolderMode_, setup.deletedView);
  Select(items_.empty() ? -1 : 0);
}

// The pointer leads into items_ and becomes invalid once a document is added or removed.
const DocumentItem* Binder::SelectedItem() const {
  return selected_ >= 0 && selected_ < static_cast<int>(items_.size()) ? &items_[selected_] : nullptr;
}

// A row outside the list counts as no selection and empties the memo. A pending memo edit must
// reach MemoEdited before this call, because that method writes to the row selected at the time.
void Binder::Select(int row) {
  selected_ = row >= 0 && row < static_cast<int>(items_.size()) ? row : -1;
  memoText_ = selected_ >= 0 ? EditTextFromMemo(table_.ReadMemo(items_[selected_])) : std::string();
  UpdateButtons();
}

void Binder::UpdateButtons() {
  // The commands on a document follow the selection (not the list's focus, so that they can
  // be reached from the keyboard and clicked without losing their target).
  const bool some = SelectedItem() != nullptr;
  // These flags are set anew at each selection change, so a value given by EnableButton lasts
  // until then. For the insert button in a folder of every card, insertOverride_ carries the
  // override across.
  for (int b : {kEditButton, kTakeOutButton, kMemoButton, kDeleteButton}) enabled_[b] = some;
  enabled_[kInsertButton] = !openFolderMode_ || insertOverride_;
  enabled_[kMemoInfoButton] = true;
}

// Buttons count from 1; slot 0 is unused. In a folder of every card EnableButton(2, true) leaves
// inserting off, and only EnableButton(2, true, true) turns it on.
void Binder::EnableButton(int index, bool enable, bool override) {
  if (index < 1 || index > 6) return;
  if (index == kInsertButton && openFolderMode_) {
    insertOverride_ = enable && override;
    enabled_[index] = insertOverride_;
    return;
  }
  enabled_[index] = enable;
}

// The text in memory follows only a successful write, so MemoText keeps the last stored note when
// writing fails.
void Binder::MemoEdited(const std::string& editText) {
  if (selected_ < 0) return;
  if (table_.WriteMemo(items_[selected_], MemoFromEditText(editText))) memoText_ = editText;
}

// Without a selection the null pointer is passed on, and OpenDocument then starts the bare command
// line.
void Binder::Edit() { OpenDocument(host_, definition_, SelectedItem()); }

bool Binder::Insert() {
  // Checked here as well as at the button, so a call by another route is refused too.
  if (!enabled_[kInsertButton]) return false;
  if (!table_.IsOpen()) {
    Inform(kNoFolderTableText);
    return false;
  }
  std::string directory = base::Cp1252ToUtf8(definition_.directory);
  // Trailing slashes are cut but one character always remains: "/docs//" becomes "/docs" and "//"
  // becomes "/".
  if (directory.size() > 1) {
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    // A start directory that cannot be entered stops the command, and the user learns why.
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      Inform(kNoDirectoryText + directory + kDirectoryHint);
      return false;
    }
    // Entering a directory takes search permission, which is what X_OK tests.
    if (::access(directory.c_str(), X_OK) != 0) {
      Inform(kDirectoryClosedText + directory + kDirectoryHint);
      return false;
    }
  } else {
    // No directory of its own: the chooser starts in the current one.
    std::error_code ec;
    // With the error code passed in, a failure yields an empty path instead of an exception.
    directory = std::filesystem::current_path(ec).string();
  }
  platform::FileChoice choice;
  choice.title = kTitleNewDocument;
  choice.directory = directory;
  choice.filters = DocumentFilters(base::Cp1252ToUtf8(definition_.extension));
  std::optional<std::string> chosen = platform::Prompts().chooseFile(choice);
  if (!chosen) return false;
  // The stored form uses one byte per character, so the length check below counts characters. The
  // UTF-8 path can be longer, as "ü" takes two bytes there.
  std::optional<std::string> stored = StoredPath(*chosen);
  if (!stored) {
    Inform(kUnstorableNameText + *chosen);
    return false;
  }
  // A cut path would file a document that can never be found again.
  if (stored->size() > static_cast<size_t>(kNameWidth)) {
    Inform(kPathTooLongText + *chosen + kPathTooLongHint);
    return false;
  }
  // Record 0 means that nothing was filed; the list and the selection then stay as they were.
  int32_t record = table_.AddDocument(folder_, owner_, *stored);
  if (record == 0) return false;
  items_.push_back(ItemFromPath(*stored, 0, record));
  Select(static_cast<int>(items_.size()) - 1);
  return true;
}

// Needs a valid selection, which both callers check first. No neighbouring row is selected
// afterwards.
void Binder::RemoveSelected() {
  items_.erase(items_.begin() + selected_);
  selected_ = -1;
  memoText_.clear();
  UpdateButtons();
}

// Only the table entry goes; the file stays on disk.
void Binder::TakeOut() {
  const DocumentItem* item = SelectedItem();
  if (!item) return;
  table_.RemoveDocument(item->record);
  RemoveSelected();
}

void Binder::DeleteFile() {
  const DocumentItem* item = SelectedItem();
  if (!item) return;
  // True means the entry is gone, even if the file could not be erased, so the row must leave the
  // list in either case.
  if (DeleteDocumentFile(table_, *item)) RemoveSelected();
}

void Binder::Memo() {
  if (page_ == Page::kInfo) page_ = Page::kMemo;
}

void Binder::ToggleMemoInfo() { page_ = page_ == Page::kMemo ? Page::kInfo : Page::kMemo; }

// Looks at the disk on each call. No selection gives empty texts, whereas a missing file gives
// "---".
FileFacts Binder::SelectedFileFacts() const {
  const DocumentItem* item = SelectedItem();
  return item ? LookUpFile(FileSystemPath(*item)) : FileFacts{};
}

}  // namespace folders
