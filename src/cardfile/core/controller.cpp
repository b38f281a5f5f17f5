/*
 * Carries out the list, search, delete and column commands of one card-file window, moving data
 * between the card tables, the in-memory list and the host's display. The commands that build a
 * list share one path: set the title, empty the list, take over the sort fields, fill between
 * BeginFill and EndFill, then show the counts. Rows are copies, so commands that write cards bring
 * the list into line themselves, and a card whose write fails keeps its row. Two members carry
 * over between commands: deletedView_ decides whether copy and delete are offered, and quickKey_
 * is what the quick search extends, shortens or repeats.
 */
#include "cardfile/core/controller.h"

#include <algorithm>
#include <cstddef>

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "engine/work_area.h"
#include "platform/busy.h"
#include "resources/message_texts.h"

namespace cardfile {
namespace {

constexpr size_t kQuickKeyMax = 255;
const char kNoSearchIndexText[] =
    "Die Schnellsuche findet nichts: die Indexdatei fehlt und konnte nicht erstellt werden "
    "(fehlen Schreibrechte im Ordner?).\rIndexdatei: ";
constexpr size_t kFieldNameListSize = 402;

// An entry holds the image's display fields as they stand there: the same widths, one after
// the other from Feld1 to the date.
constexpr std::array<size_t, EntryTexts::kCount> kImageWidths = {
    sizeof CardImage.Feld1.text, sizeof CardImage.Feld2.text, sizeof CardImage.Feld3.text, sizeof CardImage.Feld4.text,
    sizeof CardImage.Feld5.text, sizeof CardImage.Feld6.text, sizeof CardImage.Feld7.text, sizeof CardImage.Feld8.text,
    sizeof CardImage.Feld9.text, sizeof CardImage.Feld10.text, sizeof CardImage.Feld11.text, sizeof CardImage.Feld12.text,
    sizeof CardImage.Feld13.text, sizeof CardImage.Feld14.text, sizeof CardImage.Feld15.text, sizeof CardImage.Feld16.text,
    sizeof CardImage.Feld17.text, sizeof CardImage.DATUM.text};
// EntryOf copies the fields as one block and EntryTexts finds each text by its own width table, so
// a single differing width would shift every text behind it.
static_assert(std::equal(kImageWidths.begin(), kImageWidths.end(), EntryTexts::kWidth.begin()));
// The block is 389 bytes of text plus 18 length bytes, 407 in all. Padding or an extra member
// between Feld1 and DATUM would make the span longer than the one copy expects.
static_assert(offsetof(CardRecord, DATUM) + sizeof(CardRecord::DATUM) - offsetof(CardRecord, Feld1) ==
              EntryTexts::kImageSize);

}  // namespace

CardFileController::CardFileController(Host& host) : host_(host), session_(host), forms_(*this, host) {
  // The lambda looks up handOverReminder when it runs, so the callback may be set or changed after
  // construction; while it is empty, nothing is handed over.
  forms_.handOverReminder = [this](const CardRecord& record) {
    if (handOverReminder) handOverReminder(record);
  };
  onShowSearchHit = [this](int32_t record) { return forms_.ShowSearchHit(record); };
}

CardFileController::~CardFileController() { session_.Close(); }

bool CardFileController::Open(const std::string& path, bool newFlag) {
  if (!session_.Open(path, newFlag)) return false;
  // Column 1's field and the second rank come from the settings of the card file just opened, so
  // the list can take them over only now.
  UpdateSortFields();
  return true;
}

bool CardFileController::CanClose() {
  // A failed write leaves the settings file as it was; the user may try again (after freeing
  // the disk) or close without the changes.
  while (session_.IsOpen() && !session_.WriteSettingsFile()) {
    const std::string text = Text(resources::kMsgSettingsNotSaved) + CompanionPath(session_.Path(), kSettingsSuffix);
    // Answer 1 tries the write again. Any other answer leaves the loop, and the window may close
    // either way.
    if (platform::Prompts().ask(text, "Wiederholen", "Schließen", "") != 1) break;
  }
  return true;
}

void CardFileController::Destroy() {
  if (destroyed_) return;
  // Set before the host is called, so that a second Destroy arriving during one of those calls
  // returns at once.
  destroyed_ = true;
  // The window's own texts go first, so that the status line, asking for the title, finds
  // none left.
  listTitle_.clear();
  quickKey_.clear();
  list_.Clear();
  host_.ShowCounts(0, 0);
  host_.ShowListTitle("");
  host_.SetSearchText("");
  session_.Close();
}

void CardFileController::UpdateSortFields() {
  const CardFileSettings& s = session_.Settings();
  list_.SetSortFields(s.ColumnField(1), s.secondRank);
}

// Builds the row from the card image in memory alone, without reading the table. Groups count from
// 1 in the card and from 0 in the entry, so group 1 lands in groups[0].
ListEntry CardFileController::EntryOf(int32_t record, const CardRecord& r) {
  ListEntry e;
  e.fields.AssignImage(&r.Feld1);
  e.reminder = r.Erinnern;
  for (int g = 1; g <= kGroupCount; ++g) e.groups[g - 1] = r.Group(g);
  e.marked = r.Markieren;
  e.business = r.Geschaeft;
  e.privateValue = r.Privat;
  e.record = record;
  return e;
}

void CardFileController::SetTitle(const std::string& title) {
  // Every list that is made anew starts with its title; the notes were the last list's.
  rowNotes_.clear();
  listTitle_ = title;
  host_.ShowListTitle(title);
}

void CardFileController::ShowStatus() {
  host_.ShowCounts(list_.SelectedCount(), list_.Count());
  ShowSelectionTools(list_.SelectedCount() > 0);
}

void CardFileController::ShowSelectionTools(bool some) {
  // Copy and delete follow the selection, except in the deleted records, where their menu
  // items and keys are gray as well.
  host_.EnableTool(CardTool::kCopy, some && !deletedView_);
  host_.EnableTool(CardTool::kDelete, some && !deletedView_);
  // Remembered so that SelectionChanged can leave the tools alone while the selection grows or
  // shrinks without starting or ending.
  hadSelection_ = some;
}

void CardFileController::ShowAll() {
  platform::WorkScope command;
  if (!session_.IsOpen()) return;
  platform::BusyScope busy;
  WaitCursor wait(host_);
  SetTitle("Alle Datensätze");
  deletedView_ = false;
  // Clear also ends the added order that a birthday list sets, so the rows of this list are sorted
  // again.
  list_.Clear();
  UpdateSortFields();
  // A negative count converted to size_t would ask for an enormous amount of room, hence the floor
  // of 0.
  list_.BeginFill(static_cast<size_t>(std::max(cards_.Count(), 0)));
  cards_.Walk(0, {}, AddToList(), [this] { return host_.KeyPressWaiting(); });
  list_.EndFill(SortPause());
  ShowStatus();
}

std::function<void()> CardFileController::SortPause() {
  // The window keeps painting while a long list is sorted; a key pressed then waits for the
  // list (the rows read so far are sorted whole either way).
  return [this] { host_.KeyPressWaiting(); };
}

void CardFileController::ShowDeleted() {
  platform::WorkScope command;
  if (!session_.IsOpen()) return;
  platform::BusyScope busy;
  WaitCursor wait(host_);
  SetTitle("Gelöschte Datensätze");
  list_.Clear();
  UpdateSortFields();
  // Must be set before ShowStatus, which then keeps copy and delete gray however many rows are
  // selected.
  deletedView_ = true;
  CardFilter deleted;
  deleted.deleted = CardFilter::Deleted::kOnly;
  list_.BeginFill();
  cards_.Walk(1, deleted, AddToList());
  list_.EndFill(SortPause());
  ShowStatus();
}

// Works in two passes: the birthdays are gathered first, then each card that falls due is read
// again, because a row needs the whole card image. A card that cannot be read gets neither row nor
// note, so the result counts the rows listed, not the birthdays found.
int CardFileController::ShowBirthdays(const CivilDate& today, int days) {
  if (!session_.IsOpen()) return 0;
  platform::BusyScope busy;
  WaitCursor wait(host_);
  SetTitle(BirthdayListTitle(days));
  deletedView_ = false;
  list_.Clear();
  UpdateSortFields();
  // Has to come after Clear, which would switch the added order off again, and before EndFill,
  // which would otherwise sort the rows by their texts and lose the date order.
  list_.KeepAddedOrder();
  std::vector<BirthdayCard> born;
  ReadBirthdayCards(cards_, &born);
  list_.BeginFill();
  for (const UpcomingBirthday& b : UpcomingBirthdays(born, today, days)) {
    std::optional<CardRecord> card = cards_.Read(b.card.recNo);
    if (!card) continue;
    list_.Add(EntryOf(b.card.recNo, *card));
    // Kept by record number, not by row, so a note stays with its card when other rows leave the
    // list.
    rowNotes_[b.card.recNo] = BirthdayNote(b);
  }
  list_.EndFill();
  ShowStatus();
  return list_.Count();
}

std::string CardFileController::RowNote(int32_t record) const {
  auto it = rowNotes_.find(record);
  return it == rowNotes_.end() ? std::string() : it->second;
}

// Lists the cards whose index key begins with the folded text. The key is stored before the early
// returns, so it is kept even when no file or index can answer, and Refresh can repeat it. An
// empty text gives an empty list.
void CardFileController::IndexSearch(const std::string& utf8Text) {
  platform::WorkScope command;
  host_.SetSearchText(utf8Text);
  std::string key = Fold(base::Utf8ToCp1252(utf8Text));
  if (key.size() > kQuickKeyMax) key.resize(kQuickKeyMax);
  quickKey_ = key;
  SetTitle("Indexsuche");
  deletedView_ = false;
  list_.Clear();
  UpdateSortFields();
  if (key.empty() || !session_.IsOpen()) {
    ShowStatus();
    return;
  }
  platform::BusyScope busy;
  WaitCursor wait(host_);
  // Column 1 shows the field of the current index; its keys begin with that field's folded text.
  if (cards_.CurrentOrder() < 2) {
    // No index of a field is attached (it could not be built, say in a folder we may not
    // write): nothing can be found. Say so once instead of showing an empty list every time.
    if (!noIndexSaid_) {
      // Set before the box opens, so that a search run while it is still up does not open a second
      // one.
      noIndexSaid_ = true;
      platform::Prompts().inform(kNoSearchIndexText + CardIndexPath(session_.Path(), session_.Settings().currentIndex + 1),
                       "KORVEN", platform::BoxIcon::kInformation);
    }
    ShowStatus();
    return;
  }
  CardFilter found;
  found.keyPrefix = key;
  list_.BeginFill();
  cards_.Walk(0, found, AddToList(), [this] { return host_.KeyPressWaiting(); });
  list_.EndFill(SortPause());
  ShowStatus();
}

void CardFileController::AddSearchLetter(char letter) {
  platform::WorkScope command;
  // The key is folded again on its way through IndexSearch. Once it is 255 bytes long, a further
  // letter is cut off there and the same search is repeated.
  SearchForKey(quickKey_ + letter);
}

void CardFileController::RemoveSearchLetter() {
  platform::WorkScope command;
  std::string key = quickKey_;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The key is Windows-1252, one byte per character, so dropping a byte drops exactly one letter;
  // in UTF-8 this would cut an umlaut in half. From "MEIER" it leaves "MEIE".
  if (!key.empty()) key.pop_back();
  SearchForKey(key);
}

void CardFileController::SearchForKey(const std::string& key) {
  std::string text = base::Cp1252ToUtf8(key);
  host_.SetSearchText(text);
  IndexSearch(text);
}

// The callback must not change the list: the row numbers are gathered beforehand, and a run
// already written may still be waiting in the list while the next record is handled.
void CardFileController::ForSelectedFromLast(const std::function<bool(int32_t record)>& write) {
  // Row by row from the last to the first, as the records are written; a row leaves the list
  // only when its record was written. The rows of each run of written neighbours leave
  // together, so that a long list moves once per run, not per row; rows below a removed run
  // keep their numbers.
  const std::vector<int> rows = list_.SelectedRows();
  int runStart = 0, runLength = 0;
  auto removeRun = [&] {
    if (runLength > 0) list_.RemoveRun(runStart, runLength);
    runLength = 0;
  };
  // With rows 2, 3, 4 and 7 selected and all written, 7 starts a run; 4 is not 6, so RemoveRun(7,
  // 1) comes first; 3 and 2 extend the new run down to start 2, length 3, which the last call
  // removes. If the write for row 3 fails, row 4 leaves alone, row 3 stays and row 2 starts a run
  // of its own.
  for (size_t k = rows.size(); k-- > 0;) {
    const int row = rows[k];
    if (!write(list_.At(row).record)) {
      removeRun();
      continue;
    }
    if (runLength == 0 || row != runStart - 1) removeRun();
    runStart = row;
    ++runLength;
  }
  removeRun();
}

void CardFileController::ReportFolderEntriesFailed(const std::vector<int32_t>& records) {
  if (records.empty()) return;
  std::string list;
  for (int32_t r : records) list += (list.empty() ? "" : ", ") + std::to_string(r);
  platform::Prompts().inform(Text(resources::kMsgFolderEntriesNotChanged) + list, "KORVEN", platform::BoxIcon::kWarning);
}

void CardFileController::DeleteSelected() {
  platform::WorkScope command;
  // Deleted records are deleted already; the list of them is not thinned out by a delete.
  if (list_.SelectedCount() == 0 || !session_.IsOpen() || deletedView_) return;
  if (!platform::Prompts().confirmDelete()) return;
  WaitCursor wait(host_);
  std::vector<int32_t> folderFailures;
  ForSelectedFromLast([&](int32_t record) { return DeleteRecord(record, &folderFailures); });
  // One commit covers the whole selection, as DeleteRecord leaves it to its caller.
  cards_.Commit();
  ShowStatus();
  ReportFolderEntriesFailed(folderFailures);
}

bool CardFileController::DeleteRecord(int32_t record, std::vector<int32_t>* folderFailures) {
  std::optional<CardRecord> card = cards_.Read(record);
  if (!card) return false;
  // Noted before the flag is cleared. The hand-over waits for the write, so a card that could not
  // be written keeps its reminder, and the record handed over already carries the cleared flag.
  const bool hadReminder = card->Erinnern;
  card->Erinnern = false;
  // The memo number stays with the record, so an undelete brings the memo back.
  card->deleted = true;
  if (!cards_.Write(record, *card)) return false;
  if (hadReminder && handOverReminder) handOverReminder(*card);
  // The marking stands first in the condition so that it runs even without a folderFailures list.
  // Its failure does not undo the delete: the result stays true and the row leaves the list.
  if (!FolderEntriesDeleted(record, true) && folderFailures) folderFailures->push_back(record);
  return true;
}

// Succeeds only when the call itself returns true and the quiet run noted no failure, so quiet has
// to be set up before the call.
bool CardFileController::FolderEntriesDeleted(int32_t owner, bool deleted) {
  engine::QuietRun quiet;
  return cards_.SetFolderEntriesDeleted(owner, deleted) && !quiet.failed();
}

void CardFileController::CardsChanged(const std::vector<int32_t>& written, const std::vector<int32_t>& deleted) {
  for (int32_t record : written) {
    // Looked up afresh for each record, because a Replace can move a row to another sorted place
    // and shift the numbers of its neighbours.
    const int row = list_.RowOfRecord(record);
    if (row < 0) continue;
    if (std::optional<CardRecord> card = cards_.Read(record)) list_.Replace(row, EntryOf(record, *card));
  }
  if (!deletedView_)
    for (int32_t record : deleted)
      if (const int row = list_.RowOfRecord(record); row >= 0) list_.Remove(row);
  ShowStatus();
}

void CardFileController::UndeleteSelected() {
  platform::WorkScope command;
  if (!session_.IsOpen()) return;
  WaitCursor wait(host_);
  std::vector<int32_t> folderFailures;
  // The row leaves as soon as the card itself is restored; folder entries that failed are only
  // collected for the report after the commit.
  ForSelectedFromLast([&](int32_t record) {
    if (!cards_.SetDeleted(record, false)) return false;
    if (!FolderEntriesDeleted(record, false)) folderFailures.push_back(record);
    return true;
  });
  cards_.Commit();
  ShowStatus();
  ReportFolderEntriesFailed(folderFailures);
}

// Without a selection the caret's row stands in, clamped because the caret may lie outside the
// list: caret 12 in a list of 5 rows gives row 4. An empty list gives no rows.
std::vector<int> CardFileController::AffectedRows() const {
  std::vector<int> rows = list_.SelectedRows();
  if (rows.empty() && list_.Count() > 0) rows.push_back(std::clamp(list_.Caret(), 0, list_.Count() - 1));
  return rows;
}

void CardFileController::MarkSelected(bool on) {
  platform::WorkScope command;
  if (!session_.IsOpen()) return;
  for (int row : AffectedRows()) {
    const int32_t record = list_.At(row).record;
    std::optional<CardRecord> card = cards_.Read(record);
    if (!card) continue;
    // A card that already has the wanted mark is not written, but its row is still set below,
    // since the row is a copy that may be out of date.
    if (card->Markieren != on) {
      card->Markieren = on;
      if (!cards_.Write(record, *card)) continue;
    }
    list_.SetMarked(row, on);
  }
  cards_.Commit();
}

void CardFileController::SelectAll(bool on) {
  platform::WorkScope command;
  list_.SelectAll(on);
  ShowStatus();
}

void CardFileController::SelectionChanged() {
  bool some = list_.SelectedCount() > 0;
  host_.ShowCounts(list_.SelectedCount(), list_.Count());
  if (some != hadSelection_) ShowSelectionTools(some);
}

// Moves the left edge of a column, 2 at the lowest, by resizing the column before it and shifting
// all columns from it on. With left edges at 100 and 180, a delta of -90 would give 90; the
// minimum is 106, so -74 is applied and returned, and an 80 pixel wide previous column ends at 6.
int CardFileController::ColumnMoved(int column, int delta) {
  platform::WorkScope command;
  CardFileSettings& s = session_.Settings();
  int count = s.columnCount;
  if (column < 2 || column > count) return 0;
  auto& x = s.columnX;
  auto& w = s.columnWidth;
  // The moved edge stays at least 6 pixels right of the previous column's left edge.
  int minimum = x[column - 2] + 6;
  if (x[column - 1] + delta < minimum) delta = minimum - x[column - 1];
  w[column - 2] = static_cast<int16_t>(w[column - 2] + delta);
  for (int i = column; i <= count; ++i) x[i - 1] = static_cast<int16_t>(x[i - 1] + delta);
  FitLastColumn(true);
  return delta;
}

void CardFileController::FitLastColumn(bool exactly) {
  CardFileSettings& s = session_.Settings();
  int last = s.columnCount - 1;
  if (windowWidth_ <= 0) return;
  // With a window of 800 and the last column starting at 650, the width to the edge is 150. A
  // column of 100 is widened to that; one of 200 stays unless exactly is set.
  int width = std::max(windowWidth_ - s.columnX[last], lastColumnMinimum_);
  if (exactly || width > s.columnWidth[last]) s.columnWidth[last] = static_cast<int16_t>(std::max(width, 0));
}

void CardFileController::PackMemos() {
  platform::WorkScope command;
  if (!session_.IsOpen()) return;
  platform::BusyScope busy;
  WaitCursor wait(host_);
  platform::MessageWindowScope notice(Text(resources::kMsgPackingMemos));
  // PackMemoFile takes no argument, so the Select before it decides which table's memo file is
  // packed. Area 0 means there is no folder table to pack.
  session_.Card().Select();
  engine::PackMemoFile();
  if (session_.Folder().area != 0) {
    session_.Folder().Select();
    engine::PackMemoFile();
  }
}

void CardFileController::Refresh() {
  platform::WorkScope command;
  UpdateSortFields();
  // This replaces whatever list is shown, even the deleted or birthday one, with the quick
  // search's result; with an empty key the list ends up empty.
  IndexSearch(base::Cp1252ToUtf8(quickKey_));
}

// Hands the stored key, title and counts to the host again without searching or touching the rows.
void CardFileController::Activate() {
  host_.SetSearchText(base::Cp1252ToUtf8(quickKey_));
  host_.ShowListTitle(listTitle_);
  ShowStatus();
}

FileNameParts CardFileController::FileName() const {
  auto& s = const_cast<CardFileSession&>(session_);
  return {s.Card().directory, s.Card().name, s.Card().extension};
}

std::vector<std::string> CardFileController::FieldLabels() const {
  std::vector<std::string> out;
  for (int f = 1; f <= kDisplayFields; ++f) out.push_back(const_cast<CardFileSession&>(session_).Settings().Label(f));
  return out;
}

std::vector<std::string> CardFileController::FieldLabelsUtf8() const {
  std::vector<std::string> out;
  for (const std::string& l : FieldLabels()) out.push_back(base::Cp1252ToUtf8(l));
  return out;
}

std::string CardFileController::FieldNameListUtf8() const { return base::Cp1252ToUtf8(FieldNameList()); }

std::string CardFileController::FieldNameList() const {
  std::string out;
  for (const std::string& l : FieldLabels()) {
    if (!out.empty()) out += ';';
    out += l;
  }
  // Cut to 401 bytes while still in Windows-1252, so no character is split; the UTF-8 form is made
  // from the cut text and can be longer.
  if (out.size() > kFieldNameListSize - 1) out.resize(kFieldNameListSize - 1);
  return out;
}

std::string CardFileController::ColumnTitle(int column) const {
  auto& s = const_cast<CardFileSession&>(session_).Settings();
  return s.Label(s.ColumnField(column));
}

bool CardFileController::GoToRow(int row) {
  if (row < 0 || row >= list_.Count() || !session_.IsOpen()) return false;
  // GO is given only a record number, so the card table has to be selected first.
  session_.Card().Select();
  engine::GO(list_.At(row).record);
  return true;
}

bool CardFileController::FetchRowForPrint(int row) {
  if (!GoToRow(row)) return false;
  if (onFetchRecord) onFetchRecord();
  return true;
}

// Only the flag changes here; the rows stay until the next list is built.
bool CardFileController::LeaveDeletedView() {
  const bool was = deletedView_;
  deletedView_ = false;
  return was;
}

void CardFileController::EditRecord() {
  platform::WorkScope command;
  // The caret is clamped into the list as in AffectedRows, and an empty list opens no form.
  if (list_.Count() > 0) forms_.EditRow(std::clamp(list_.Caret(), 0, list_.Count() - 1));
}

void CardFileController::NewRecord() {
  platform::WorkScope command;
  forms_.NewRecord();
}

int64_t CardFileController::NavigateForm(bool collection, FormStep step) {
  platform::WorkScope command;
  return forms_.Navigate(collection, step);
}

void CardFileController::SingleView() {
  platform::WorkScope command;
  forms_.SingleView();
}

}  // namespace cardfile
