// The logic of one card-file window: its open card file, its collection and the private
// messages it answers. The window itself only draws and forwards input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/core/collection.h"
#include "cardfile/core/host.h"
#include "cardfile/core/opening.h"
#include "cardfile/core/schema.h"
#include "shell/core/commands.h"

namespace cardfile {

struct FileNameParts {
  std::string directory, name, extension;
};

class CardFileController {
 public:
  explicit CardFileController(Host& host);
  ~CardFileController();

  // The opening sequence; false when the card table could not be opened.
  bool Open(const std::string& path, bool newFlag);
  // Asked whether the window may close: the column layout goes into the settings file.
  bool CanClose();
  // The window is going away: list emptied, texts cleared, tables closed. Runs once; later
  // calls do nothing.
  void Destroy();

  // One private message; text carries the text of 1910 (UTF-8).
  int64_t Dispatch(int message, int64_t wParam = 0, int64_t lParam = 0, const std::string& text = {});

  // ---- the commands behind the messages ----
  void ShowAll();
  void ShowDeleted();
  void IndexSearch(const std::string& utf8Text);
  void LetterSearch(int letter, bool removeLast);
  void DeleteSelected();
  void UndeleteSelected();
  void MarkSelected(bool on);
  void SelectAll(bool on);
  int ColumnMoved(int column, int delta);  // returns the change applied
  void PackMemos();
  void Refresh();
  void Activate();
  // The selection of the list changed (from the view).
  void SelectionChanged();

  // ---- queries ----
  Collection& List() { return list_; }
  CardFileSession& Session() { return session_; }
  CardFileSettings& Settings() { return session_.Settings(); }
  const std::string& ListTitle() const { return listTitle_; }
  const std::string& QuickSearchKey() const { return quickKey_; }  // folded, Windows-1252
  bool DeletedView() const { return deletedView_; }
  FileNameParts FileName() const;
  std::string FieldNameList() const;  // labels joined by ";" (Windows-1252)
  std::vector<std::string> FieldLabels() const;
  // Goes to the record of a list row; false when the position is not in the list.
  bool GoToRow(int row);
  // The label shown over column i (1-based).
  std::string ColumnTitle(int column) const;

  // Set by the window: its client width, for the last column reaching the right edge.
  void SetWindowWidth(int width) { windowWidth_ = width; }
  int WindowWidth() const { return windowWidth_; }
  // The last visible column is widened to reach the right edge when it ends short of it
  // (set-up), or set to reach it exactly (after a column edge moved).
  void FitLastColumn(bool exactly = false);
  // The last column never gets narrower than this, so it can always be scrolled into view
  // when the columns reach past the right edge.
  void SetLastColumnMinimum(int pixels) { lastColumnMinimum_ = pixels; }
  int LastColumnMinimum() const { return lastColumnMinimum_; }

  // Hooks of later parts: the record form (1914), the reminder hand-over of a deleted card,
  // the print data of a fetched record (1966).
  std::function<void(int row)> onEditRecord;
  std::function<void(const CardRecord&)> onReminderRemoved;
  std::function<void()> onFetchRecord;

 private:
  ListEntry EntryFromImage() const;
  void UpdateSortFields();
  void ShowStatus();
  void ShowSelectionTools(bool some);
  void SetTitle(const std::string& title);
  // Writes the image to the current record under a record lock; false when it was not written.
  bool WriteCurrentRecord();
  // false when an entry could not be found or written.
  bool SetFolderEntriesDeleted(int32_t owner, bool deleted);
  void ReportFolderEntriesFailed(const std::vector<int32_t>& records);
  std::vector<int> AffectedRows() const;
  // Writes the record of every selected row, from the last row to the first, and removes the
  // rows whose write returned true.
  void ForSelectedFromLast(const std::function<bool(int32_t record)>& write);

  Host& host_;
  CardFileSession session_;
  Collection list_;
  std::string listTitle_;
  std::string quickKey_;
  bool deletedView_ = false;
  int windowWidth_ = 0;
  int lastColumnMinimum_ = 0;
  bool hadSelection_ = false;
  bool noIndexSaid_ = false;  // the quick search told once that it has no index
  bool destroyed_ = false;
};

}  // namespace cardfile
