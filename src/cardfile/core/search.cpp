#include "cardfile/core/search.h"

#include <algorithm>
#include <vector>

#include "cardfile/core/controller.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "platform/busy.h"
#include "resources/message_texts.h"

namespace cardfile {

std::string SearchListTitle(SearchType type) {
  switch (type) {
    case SearchType::kKeyword: return "Stichwortsuche";
    case SearchType::kMarked: return "Markierte Datensätze";
    default: return "Gruppensuche";
  }
}

// ---- the search run of a card-file window ----

namespace {

// "Suche: 45 %" while the run walks on, from the record number the run stands on.
class SearchProgress {
 public:
  SearchProgress(Host& host, int32_t records) : host_(host), records_(std::max<int32_t>(records, 1)) {}
  ~SearchProgress() {
    if (shown_ >= 0) host_.ShowProgress("");
  }
  // A keyword search runs through the table in record order, a walk in index order: the
  // record number shows how far the one has come, the count of cards visited the other.
  void AtRecord(int32_t record) { Show(record); }
  void Walked(int32_t cards) { Show(visited_ += cards); }

 private:
  void Show(int32_t done) {
    int percent = static_cast<int>(std::clamp<int64_t>(int64_t{done} * 100 / records_, 0, 100));
    if (percent == shown_) return;
    shown_ = percent;
    host_.ShowProgress("Suche: " + std::to_string(percent) + " %");
  }

  Host& host_;
  int32_t records_;
  int32_t visited_ = 0;
  int shown_ = -1;
};

}  // namespace

void CardFileController::Search() {
  platform::WorkScope command;
  RunSearch(false);
}

void CardFileController::ContinueSearch() {
  platform::WorkScope command;
  RunSearch(true);
}

void CardFileController::RunSearch(bool continued) {
  if (continued && search_.action == SearchAction::kNone) {
    platform::Prompts().ask(Text(resources::kMsgNoKeywordYet), "Ok", "", "");
    return;
  }
  if (!continued && (!dialogs_ || !dialogs_->Search(search_, GroupNames()))) return;
  if (!session_.IsOpen() || search_.action == SearchAction::kNone) return;
  // The run lets events in (a key press stops it); nothing from outside runs into it.
  platform::WorkScope run;
  WaitCursor wait(host_);
  const SearchAction action = search_.action;
  const bool collects = action == SearchAction::kNewCollection || action == SearchAction::kAddToCollection;
  const bool marks = action == SearchAction::kMark || action == SearchAction::kUnmark;
  // Marking the hits leaves the list as it was, and so its title.
  if (!marks) SetTitle(SearchListTitle(search_.type));
  // The cards whose mark the run changed, so the list shows their marks afterwards.
  std::vector<int32_t> remarked;
  // A card found again is not listed twice when the hits are added to the collection: one bit
  // per record of the table, so a full list costs an eighth of a byte per card here.
  std::vector<bool> listed;
  if (collects) listed.resize(static_cast<size_t>(std::max(cards_.Count(), 0)) + 1);
  if (action == SearchAction::kNewCollection) {
    list_.Clear();
    UpdateSortFields();
  } else if (action == SearchAction::kAddToCollection) {
    for (int row = 0; row < list_.Count(); ++row) {
      const int32_t record = list_.At(row).record;
      if (record > 0 && static_cast<size_t>(record) < listed.size()) listed[record] = true;
    }
  }
  // Whether the card was not listed yet (and is from now on).
  auto firstTime = [&listed](int32_t record) {
    if (record <= 0 || static_cast<size_t>(record) >= listed.size()) return true;
    if (listed[record]) return false;
    listed[record] = true;
    return true;
  };
  if (collects) {
    deletedView_ = false;
    list_.BeginFill();
  }

  SearchProgress progress(host_, cards_.Count());
  bool stopped = false;
  bool found = false;
  bool walkStopped = false;
  const bool walk = search_.type != SearchType::kKeyword;
  auto keyPressed = [&] {
    progress.Walked(kSearchLookEvery);
    return host_.KeyPressWaiting();
  };
  // A continued search goes on after the last hit of the search before, wherever the table
  // has stood meanwhile (a quick search from another program moves it).
  int32_t after = continued ? searchResume_ : 0;
  for (;;) {
    CardRecord card{};
    std::optional<int32_t> hit = cards_.FindNext(search_, after, keyPressed, &walkStopped, &card);
    if (walkStopped) stopped = true;
    found = hit.has_value();
    if (!found) break;
    const int32_t record = *hit;
    after = record;
    if (walk)
      progress.Walked(1);
    else
      progress.AtRecord(record);
    switch (action) {
      case SearchAction::kNewCollection:
      case SearchAction::kAddToCollection:
        if (firstTime(record)) list_.Add(EntryOf(record, card));
        break;
      case SearchAction::kShowEach:
        // Without the record form the hit is where a continued search goes on from.
        stopped = !onShowSearchHit || onShowSearchHit(record);
        break;
      case SearchAction::kMark:
      case SearchAction::kUnmark: {
        const bool on = action == SearchAction::kMark;
        if (card.Markieren != on) {
          card.Markieren = on;
          if (cards_.Write(record, card)) remarked.push_back(record);
        }
        break;
      }
      case SearchAction::kNone: break;
    }
    if (stopped || host_.KeyPressWaiting()) {
      stopped = true;
      break;
    }
  }
  // A search that found nothing more at all stands at the end: continuing it finds nothing.
  searchResume_ = (!found && !stopped && after == 0) ? -1 : after;
  if (collects) list_.EndFill(SortPause());
  if (marks) {
    session_.CommitWork();
    // One pass over the list, however many cards were marked.
    std::sort(remarked.begin(), remarked.end());
    const bool on = action == SearchAction::kMark;
    for (int row = 0; row < list_.Count() && !remarked.empty(); ++row)
      if (std::binary_search(remarked.begin(), remarked.end(), list_.At(row).record)) list_.SetMarked(row, on);
  }
  if (!found && !stopped && action == SearchAction::kShowEach) platform::Prompts().ask(Text(resources::kMsgNoMoreKeyword), "Ok", "", "");
  host_.EnableTool(CardTool::kSearchNext, true);
  ShowStatus();
}

void CardFileController::SearchWithKeyword(const std::string& utf8Keyword) {
  platform::WorkScope command;
  std::string keyword = base::Utf8ToCp1252(utf8Keyword);
  if (keyword.size() > kKeywordMax) keyword.resize(kKeywordMax);
  search_.keyword = keyword;
  search_.type = SearchType::kKeyword;
  RunSearch(false);
}

}  // namespace cardfile
