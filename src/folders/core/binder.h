// The state and commands of the folder window (DLG_ORDNER) and its ring binder: the document
// list of one folder, the selected document, the memo and info pages, and the six command
// buttons with their enabling. The window only draws this state and forwards input.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "folders/core/documents.h"
#include "folders/core/folder_definition.h"
#include "folders/core/folder_host.h"
#include "folders/core/folder_table.h"

namespace folders {

enum class Page { kMemo = 0, kInfo = 1 };

// The command buttons by their index (Binder::EnableButton) and control id.
enum FolderButton { kEditButton = 1, kInsertButton, kTakeOutButton, kMemoButton, kMemoInfoButton, kDeleteButton };
constexpr std::array<int, 7> kButtonIds = {0, 302, 300, 301, 303, 304, 305};

// Folder numbers above 10 open a folder of every card (folder − 10).
constexpr int kOpenFolderModeOffset = 10;

// Held scrolling of the document list: one line per tick.
constexpr int kScrollUpMs = 100;
constexpr int kScrollDownMs = 50;

struct BinderSetup {
  int folder = 1;              // 1..4, or 11..14 for a folder of every card
  int32_t owner = 0;           // the card's record number
  bool deletedView = false;    // the card-file window shows deleted records
  FolderDefinition definition;
};

class Binder {
 public:
  // Lists the documents and selects the first one.
  Binder(FolderTable& table, FolderHost& host, const BinderSetup& setup);

  int Folder() const { return folder_; }
  bool OpenFolderMode() const { return openFolderMode_; }
  int32_t Owner() const { return owner_; }
  const FolderDefinition& Definition() const { return definition_; }

  const std::vector<DocumentItem>& Items() const { return items_; }
  int Selected() const { return selected_; }  // -1 when none
  const DocumentItem* SelectedItem() const;
  // Selects a row (-1: none) and loads its note into the memo page.
  void Select(int row);

  Page CurrentPage() const { return page_; }
  void SetPage(Page page) { page_ = page; }
  // The memo page's text (UTF-8, "\n" line ends).
  const std::string& MemoText() const { return memoText_; }
  // The memo edit lost the focus after a change: the note is written back.
  void MemoEdited(const std::string& editText);

  bool ButtonEnabled(int index) const { return enabled_[index]; }
  // Einfügen stays off in a folder of every card unless overridden.
  void EnableButton(int index, bool enable, bool override = false);

  // ---- the commands ----
  void Edit();        // Bearbeiten, double click: open the selected document
  bool Insert();      // Einfügen: true when a document was filed
  void TakeOut();     // Entnehmen
  void DeleteFile();  // Löschen
  void Memo();        // the memo page comes forward (the window then focuses the edit)
  void ToggleMemoInfo();

  // The info page's facts for the selected document.
  FileFacts SelectedFileFacts() const;

 private:
  void RemoveSelected();
  void UpdateButtons();

  FolderTable& table_;
  FolderHost& host_;
  int folder_;
  bool openFolderMode_;
  int32_t owner_;
  FolderDefinition definition_;
  std::vector<DocumentItem> items_;
  int selected_ = -1;
  Page page_ = Page::kMemo;
  std::string memoText_;
  std::array<bool, 7> enabled_{};
  bool insertOverride_ = false;
};

// The spines stand 40 pixels apart and 56 wide, so each of the first three lies under the
// next one's left 16 pixels: a click there belongs to the next spine.
constexpr int kSpineWidth = 56;
constexpr int kSpineHeight = 116;
constexpr int kSpineStep = 40;
// The folder a double click at x on spine `index` opens.
int SpineForClick(int index, int x);

}  // namespace folders
