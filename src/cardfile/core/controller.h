// The logic of one card-file window: its open card file, its collection and the commands the
// window, the frame and other programs give it. The window itself only draws and forwards input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cardfile/core/birthdays.h"
#include "cardfile/core/card_file.h"
#include "cardfile/core/collection.h"
#include "cardfile/core/dialogs.h"
#include "cardfile/core/form_controller.h"
#include "cardfile/core/host.h"
#include "cardfile/core/opening.h"
#include "cardfile/core/schema.h"
#include "cardfile/core/search.h"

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

  // ---- the commands ----
  // Each runs to its end before anything from outside reaches the card file: a form open on a
  // card, a question over the selected rows, a walk that lets events in.
  void ShowAll();
  void ShowDeleted();
  void IndexSearch(const std::string& utf8Text);
  // The quick search with one letter more, or with its last letter taken away.
  void AddSearchLetter(char letter);
  void RemoveSearchLetter();
  // The cards whose birthday falls from today up to days ahead, in date order, each row noted
  // with the day and the age turned. The number of rows.
  int ShowBirthdays(const CivilDate& today, int days);
  void DeleteSelected();
  void UndeleteSelected();
  void MarkSelected(bool on);
  void SelectAll(bool on);
  int ColumnMoved(int column, int delta);  // returns the change applied
  void PackMemos();
  // The record form: the card of the list's caret, a new card, a step from the open form
  // (1 when there is nothing to do, else 0), the single view over the whole card file.
  void EditRecord();
  void NewRecord();
  int64_t NavigateForm(bool collection, FormStep step);
  void SingleView();
  // The delete of one card: the card and its folder entries marked deleted, then the reminder
  // withdrawn (not committed: the caller commits its whole operation). False when the card
  // was not written; a card whose folder entries could not all be marked is added to
  // folderFailures.
  bool DeleteRecord(int32_t record, std::vector<int32_t>* folderFailures = nullptr);
  // The list row of a card.
  static ListEntry EntryOf(int32_t record, const CardRecord& card);
  // Cards other work wrote (a merge): the listed rows of the written ones are built anew from
  // the table, the rows of the ones now deleted leave the list (unless it shows deleted cards).
  void CardsChanged(const std::vector<int32_t>& written, const std::vector<int32_t>& deleted);
  void Refresh();
  // A new search through the search dialog, or the last one continued after its last hit.
  void Search();
  void ContinueSearch();
  // The search dialog opened with this keyword (UTF-8) as a keyword search, as other programs
  // ask for it.
  void SearchWithKeyword(const std::string& utf8Keyword);
  // The settings dialogs.
  void EditGroupNames();
  void EditFieldLabels();
  void ChooseIndexes();
  void ChooseColumnCount();
  void ChooseColumnField(int column);
  void ChooseSecondRank();
  void ChooseFont();
  // Columns 1 … count in equal shares of the screen width, the last one to the right edge.
  void SpreadColumns(int count);
  void Activate();
  // The selection of the list changed (from the view).
  void SelectionChanged();

  // ---- queries ----
  Collection& List() { return list_; }
  Host& GetHost() { return host_; }
  CardFileSession& Session() { return session_; }
  // The cards of this window's card file, for the window itself and for other windows.
  CardFile& Cards() { return cards_; }
  CardFileSettings& Settings() { return session_.Settings(); }
  const std::string& ListTitle() const { return listTitle_; }
  // What the list shows before the row's first column (UTF-8; the birthday list's day and
  // age), empty for none.
  std::string RowNote(int32_t record) const;
  bool HasRowNotes() const { return !rowNotes_.empty(); }
  const std::string& QuickSearchKey() const { return quickKey_; }  // folded, Windows-1252
  SearchState& SearchSettings() { return search_; }
  // The dialogs the commands open (set by the window; without them a command does nothing).
  void SetDialogs(CardFileDialogs* dialogs) { dialogs_ = dialogs; }
  bool DeletedView() const { return deletedView_; }
  // Leaves the list of deleted cards (the single view starts from the whole card file); true
  // when the list showed them.
  bool LeaveDeletedView();
  FileNameParts FileName() const;
  std::string FieldNameList() const;  // labels joined by ";" (Windows-1252)
  std::vector<std::string> FieldLabels() const;
  // The same in UTF-8, for windows.
  std::string FieldNameListUtf8() const;
  std::vector<std::string> FieldLabelsUtf8() const;
  // Goes to the record of a list row; false when the position is not in the list.
  bool GoToRow(int row);
  // Goes to the record of a list row and hands it to the print data (onFetchRecord); false
  // when the position is not in the list.
  bool FetchRowForPrint(int row);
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

  // The record form's logic.
  FormController& Forms() { return forms_; }

  // The reminder hand-over of a card whose wish changed (a deleted card, a stored form); the
  // print data of a fetched record.
  std::function<void(const CardRecord&)> handOverReminder;
  std::function<void()> onFetchRecord;
  // Search action 3: shows the hit in the record form, which stores what the user changed;
  // answers true when the user cancelled, which ends the search.
  std::function<bool(int32_t record)> onShowSearchHit;

 private:
  // The visitor of a fill: every card it is handed becomes a row.
  CardVisit AddToList() {
    return [this](int32_t record, const CardRecord& card) { list_.Add(EntryOf(record, card)); };
  }
  // Lets the desktop in between pieces of a long sort at the end of a fill.
  std::function<void()> SortPause();
  void UpdateSortFields();
  void ShowStatus();
  // The quick search with this key (folded, Windows-1252), shown in the search field.
  void SearchForKey(const std::string& key);
  void RunSearch(bool continued);
  void ShowSelectionTools(bool some);
  void SetTitle(const std::string& title);
  // Marks the card's folder entries quietly: the caller names every card that failed once.
  bool FolderEntriesDeleted(int32_t owner, bool deleted);
  void ReportFolderEntriesFailed(const std::vector<int32_t>& records);
  std::vector<int> AffectedRows() const;
  std::array<std::string, kGroupCount> GroupNames() const;  // UTF-8, as the dialogs show them
  // The index switches changed from old to the settings' switches: rebuild and order, as the index dialog does.
  void ApplyIndexSwitches(const std::array<uint8_t, kIndexCount>& old);
  // Writes the record of every selected row, from the last row to the first, and removes the
  // rows whose write returned true.
  void ForSelectedFromLast(const std::function<bool(int32_t record)>& write);

  Host& host_;
  CardFileSession session_;
  CardFile cards_{session_};
  Collection list_;
  FormController forms_;
  std::string listTitle_;
  std::string quickKey_;
  std::unordered_map<int32_t, std::string> rowNotes_;  // by record; belong to the list shown
  bool deletedView_ = false;
  int windowWidth_ = 0;
  int lastColumnMinimum_ = 0;
  bool hadSelection_ = false;
  bool noIndexSaid_ = false;  // the quick search told once that it has no index
  SearchState search_;
  CardFileDialogs* dialogs_ = nullptr;
  bool destroyed_ = false;
  // Where a continued search goes on: after this card (0: from the first, -1: nothing left).
  int32_t searchResume_ = 0;
};

}  // namespace cardfile
