#include "cardfile/core/card_file.h"

#include <cstring>

#include "cardfile/core/card_memo.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/opening.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"

namespace cardfile {
namespace {

// The reading side of a walk. A record that cannot be read (a table cut short while it is
// open) leaves the image holding the record read before it; such a record is passed over, not
// handed on as a copy of that one. The engine's error hook is asked about the first one only:
// the rest of the walk goes on quietly, so one damaged stretch gives one question.
class WalkReads {
 public:
  // After a positioning: true when the image holds the record the engine stands on.
  // reported: false after a positioning that ran with error reporting off (the soft seek), so
  // that a first failure there is still asked about.
  bool Read(bool reported = true) {
    ++steps_;
    return run_.Succeeded(reported);
  }
  // A walk visits each record at most once; a walk without an index cannot step past an
  // unreadable record, and it ends there rather than asking for it again and again.
  bool MayGoOn() const { return steps_ <= engine::RecCount(); }
  uint16_t FirstError() const { return run_.firstFailure(); }

 private:
  engine::StepRun run_;
  int32_t steps_ = 0;
};

// Walks the current order from the first key not below prefix (from the top when it is empty)
// to the first key that does not begin with it. keyOf(record) gives the key of the record the
// image holds; visit(record) says whether the record was handed on.
template <class KeyOf, class Visit>
WalkResult WalkFromPrefix(const std::string& prefix, KeyOf keyOf, Visit visit, const WalkStop& stop) {
  WalkResult result;
  WalkReads reads;
  bool read;
  if (prefix.empty()) {
    engine::GoTop();
    read = reads.Read();
  } else {
    {
      engine::AbortOffScope quiet;
      engine::SeekNear(prefix);
    }
    read = reads.Read(false);
  }
  for (; !engine::dEOF() && reads.MayGoOn(); read = reads.Read()) {
    if (stop && stop()) {
      result.stopped = true;
      break;
    }
    if (read) {
      const int32_t record = engine::RecNo();
      if (!prefix.empty() && keyOf(record).compare(0, prefix.size(), prefix) != 0) break;
      if (visit(record)) ++result.visited;
    }
    engine::SKIP(1);
  }
  result.error = reads.FirstError();
  return result;
}

// Restores the work area that was current when it was made.
class AreaKeeper {
 public:
  AreaKeeper() : area_(engine::CurrentArea()) {}
  ~AreaKeeper() { engine::Select(area_); }
  AreaKeeper(const AreaKeeper&) = delete;
  AreaKeeper& operator=(const AreaKeeper&) = delete;

 private:
  int area_;
};

constexpr int kFolderOwnerOrder = 2;  // .orx

bool MatchesCard(const SearchState& s, const CardRecord& r) {
  switch (s.type) {
    case SearchType::kMarked: return r.Markieren;
    case SearchType::kGroupsOr:
      for (int g = 1; g <= kGroupCount; ++g)
        if (s.groups[g - 1] && r.Group(g)) return true;
      return false;
    case SearchType::kGroupsAnd:
      // With no group ticked every card matches.
      for (int g = 1; g <= kGroupCount; ++g)
        if (s.groups[g - 1] && !r.Group(g)) return false;
      return true;
    default: return false;
  }
}

// One search step in the current work area, the card table standing on `card`'s record: to the
// next hit from the first card or from the card after the current one. False when there is none
// (the keyword search then stands where it stood; the walks stand at the end).
bool SearchStep(const SearchState& s, const CardRecord& card, bool fromBeginning, const std::function<bool()>& stop,
                bool* stopped) {
  *stopped = false;
  if (s.type == SearchType::kKeyword) {
    // Card texts are Windows-1252: the keyword's umlauts match in either letter case.
    std::string upper = s.keyword;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    uint8_t field = 0;
    return engine::Search(upper, field, fromBeginning, engine::SearchFolding::kWindowsLetters);
  }
  if (fromBeginning)
    engine::GoTop();
  else
    engine::SKIP(1);
  for (int n = 1; !engine::dEOF(); ++n) {
    if (MatchesCard(s, card)) return true;
    if (n % kSearchLookEvery == 0 && stop && stop()) {
      *stopped = true;
      return false;
    }
    engine::SKIP(1);
  }
  return false;
}

}  // namespace

bool CardFilter::Passes(const CardRecord& card) const {
  switch (deleted) {
    case Deleted::kHide:
      if (card.deleted) return false;
      break;
    case Deleted::kOnly:
      if (!card.deleted) return false;
      break;
    case Deleted::kAlso: break;
  }
  if (markedOnly && !card.Markieren) return false;
  if (groups != 0) {
    bool any = false;
    for (int g = 1; g <= kGroupCount && !any; ++g) any = (groups & (1u << (g - 1))) != 0 && card.Group(g);
    if (!any) return false;
  }
  return true;
}

WalkResult WalkCardOrder(int keySlot, const CardFilter& filter, const CardVisit& visit, const WalkStop& stop) {
  WalkResult result;
  engine::WorkArea* area = engine::CurrentWorkArea();
  if (area == nullptr || area->image == nullptr || area->imageSize != sizeof(CardRecord)) {
    engine::ReportDbError(215, "Keine Kartei im aktuellen Arbeitsbereich geöffnet [WalkCardOrder]");
    result.error = engine::DbErrorCode;
    return result;
  }
  const auto& card = *reinterpret_cast<const CardRecord*>(area->image);
  // The deleted cards stand first in the deleted-state order, their keys beginning with "0".
  std::string prefix = filter.keyPrefix;
  if (prefix.empty() && keySlot == 1 && filter.deleted == CardFilter::Deleted::kOnly) prefix = "0";
  // A prefix longer than the text part of the keys (before the record number) matches nothing.
  if (prefix.size() > static_cast<size_t>(CardKeyLength(keySlot) - 6)) return result;
  return WalkFromPrefix(
      prefix, [&](int32_t record) { return CardKeyOf(keySlot, card, record); },
      [&](int32_t record) {
        if (!filter.Passes(card)) return false;
        visit(record, card);
        return true;
      },
      stop);
}

WalkResult WalkFolderOrder(const std::string& prefix, const FolderVisit& visit, const WalkStop& stop) {
  engine::WorkArea* area = engine::CurrentWorkArea();
  if (area == nullptr || area->image == nullptr || area->imageSize != sizeof(FolderRecord)) {
    engine::ReportDbError(215, "Keine Ordnertabelle im aktuellen Arbeitsbereich geöffnet [WalkFolderOrder]");
    WalkResult result;
    result.error = engine::DbErrorCode;
    return result;
  }
  const auto& entry = *reinterpret_cast<const FolderRecord*>(area->image);
  return WalkFromPrefix(
      prefix, [&](int32_t record) { return FolderKeyOf(kFolderOwnerOrder, entry, record); },
      [&](int32_t record) {
        visit(record, entry);
        return true;
      },
      stop);
}

std::optional<std::vector<FolderEntry>> FolderEntriesOf(int32_t owner) {
  std::vector<FolderEntry> entries;
  for (int f = 1; f <= 4; ++f) {
    WalkResult walked = WalkFolderOrder(FolderOwnerKey(f, owner),
                                        [&](int32_t record, const FolderRecord& e) { entries.push_back({record, e}); });
    if (walked.error != 0) return std::nullopt;
  }
  return entries;
}

bool CardFile::IsOpen() const { return session_.IsOpen(); }

CardRecord& CardFile::Image() const { return *static_cast<CardRecord*>(session_.Card().image); }

FolderRecord& CardFile::FolderImage() const { return *static_cast<FolderRecord*>(session_.Folder().image); }

int32_t CardFile::Count() const {
  if (!IsOpen()) return 0;
  AreaKeeper keep;
  session_.Card().Select();
  return engine::RecCount();
}

int CardFile::CurrentOrder() const {
  if (!IsOpen()) return 0;
  AreaKeeper keep;
  session_.Card().Select();
  return engine::CurrentOrder();
}

bool CardFile::GoCard(int32_t record) {
  if (!IsOpen()) {
    engine::ReportDbError(215, "Keine Kartei geöffnet [CardFile]");
    return false;
  }
  session_.Card().Select();
  if (record < 1 || record > engine::RecCount()) {
    engine::ReportDbError(212, "Ungültige Datensatznr. = " + std::to_string(record) + " Datenbank \"" +
                                   session_.Path() + "\" [GO]");
    return false;
  }
  engine::EngineRun run;
  engine::GO(record);
  return !run.failed();
}

bool CardFile::WriteCurrent(bool append) {
  engine::EngineRun run;
  append ? engine::ALock() : engine::RLock();
  if (!run.failed()) {
    append ? engine::Append() : engine::Replace();
    // A card whose index could not follow it is written all the same: that index stays marked
    // for a rebuild, and the session names it to the user when the work is committed.
    if (run.failed() && engine::LastWriteOutcome() == engine::WriteOutcome::kIndexStale) run.NextStep();
  }
  run.CleanUp([] { engine::Unlock(); });
  return !run.failed();
}

std::optional<CardRecord> CardFile::Read(int32_t record) {
  AreaKeeper keep;
  if (!GoCard(record)) return std::nullopt;
  return Image();
}

std::optional<std::string> CardFile::StoredBirthday(int32_t record) {
  constexpr int kBirthdayField = 18;
  AreaKeeper keep;
  if (!GoCard(record)) return std::nullopt;
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  std::string stored = engine::Peek(kBirthdayField, record);
  if (quiet.failed()) return std::nullopt;
  return stored;
}

int32_t CardFile::CurrentRecord() const {
  if (!IsOpen()) return 0;
  AreaKeeper keep;
  session_.Card().Select();
  if (engine::dEOF() || engine::dBOF()) return 0;
  const int32_t record = engine::RecNo();
  return record >= 1 && record <= engine::RecCount() ? record : 0;
}

std::optional<int32_t> CardFile::StepVisible(int32_t from, int direction) {
  AreaKeeper keep;
  if (!GoCard(from)) return std::nullopt;
  for (;;) {
    engine::SKIP(direction);
    if (direction > 0 ? engine::dEOF() : engine::dBOF()) {
      // The end: the table stands on the card the step started from again.
      engine::GO(from);
      return std::nullopt;
    }
    if (!Image().deleted) return engine::RecNo();
  }
}

std::optional<int32_t> CardFile::FirstVisible() {
  if (!IsOpen()) return std::nullopt;
  AreaKeeper keep;
  session_.Card().Select();
  engine::GoTop();
  while (!engine::dEOF() && Image().deleted) engine::SKIP(1);
  if (engine::dEOF()) return std::nullopt;
  return engine::RecNo();
}

std::optional<int32_t> CardFile::LastVisible() {
  if (!IsOpen()) return std::nullopt;
  AreaKeeper keep;
  session_.Card().Select();
  engine::GoBottom();
  while (!engine::dBOF() && !engine::dEOF() && Image().deleted) engine::SKIP(-1);
  if (engine::dBOF() || engine::dEOF() || Image().deleted) return std::nullopt;
  return engine::RecNo();
}

std::optional<int32_t> CardFile::FindNext(const SearchState& state, int32_t after, const std::function<bool()>& stop,
                                         bool* stopped, CardRecord* card) {
  *stopped = false;
  if (!IsOpen() || after < 0) return std::nullopt;
  AreaKeeper keep;
  if (after > 0 && !GoCard(after)) return std::nullopt;
  session_.Card().Select();
  if (!SearchStep(state, Image(), after == 0, stop, stopped)) return std::nullopt;
  if (card) *card = Image();
  return engine::RecNo();
}

bool CardFile::Write(int32_t record, const CardRecord& card) {
  AreaKeeper keep;
  if (!GoCard(record)) return false;
  std::memcpy(&Image(), &card, sizeof(CardRecord));
  return WriteCurrent();
}

std::optional<int32_t> CardFile::Append(const CardRecord& card, bool reuseDeleted) {
  if (!IsOpen()) {
    engine::ReportDbError(215, "Keine Kartei geöffnet [CardFile]");
    return std::nullopt;
  }
  AreaKeeper keep;
  session_.Card().Select();
  engine::EngineRun run;
  const int order = engine::CurrentOrder();
  if (order != 1) engine::SET_ORDER_TO(1);
  if (run.failed()) return std::nullopt;
  bool reuse = false;
  if (reuseDeleted) {
    // "0" is a prefix of the deleted cards' keys, not a whole key.
    const bool exact = engine::ExactSeekOn();
    engine::SetExactSeek(false);
    engine::FIND("0");
    engine::SetExactSeek(exact);
    reuse = !run.failed() && engine::Found() && !engine::dEOF() && Image().deleted;
  }
  std::optional<int32_t> stored;
  if (reuse) {
    const int32_t record = engine::RecNo();
    std::memcpy(&Image(), &card, sizeof(CardRecord));
    Image().deleted = false;
    if (WriteCurrent()) stored = record;
  } else if (!run.failed()) {
    // A new image, so that dates are stored as they read and not as those of the card the
    // image last held.
    engine::ClearRecord();
    std::memcpy(&Image(), &card, sizeof(CardRecord));
    Image().deleted = false;
    if (WriteCurrent(true)) stored = engine::RecNo();
  }
  if (order != 1 && order != 0) {
    // The order comes back even after a failure; a failure here leaves the card stored.
    engine::EngineRun restore;
    engine::SET_ORDER_TO(order);
  }
  return stored;
}

bool CardFile::SetDeleted(int32_t record, bool deleted) {
  AreaKeeper keep;
  if (!GoCard(record)) return false;
  if (Image().deleted == deleted) return true;
  Image().deleted = deleted;
  return WriteCurrent();
}

WalkResult CardFile::Walk(int slot, const CardFilter& filter, const CardVisit& visit, const WalkStop& stop) {
  WalkResult result;
  if (!IsOpen()) return result;
  AreaKeeper keep;
  session_.Card().Select();
  const int order = engine::CurrentOrder();
  if (slot == 0) slot = order;
  if (slot != order) {
    engine::EngineRun run;
    engine::SET_ORDER_TO(slot);
    if (run.failed()) {
      result.error = run.code();
      return result;
    }
  }
  result = WalkCardOrder(slot, filter, visit, stop);
  if (slot != order && order != 0) {
    session_.Card().Select();
    engine::EngineRun run;
    engine::SET_ORDER_TO(order);
    if (run.failed() && result.error == 0) result.error = run.code();
  }
  return result;
}

std::optional<std::vector<FolderEntry>> CardFile::FolderEntries(int32_t owner) {
  const CardFileHandle& folder = session_.Folder();
  if (folder.area == 0) return std::vector<FolderEntry>{};
  AreaKeeper keep;
  folder.Select();
  engine::EngineRun run;
  if (engine::CurrentOrder() != kFolderOwnerOrder) engine::SET_ORDER_TO(kFolderOwnerOrder);
  if (run.failed()) return std::nullopt;
  return FolderEntriesOf(owner);
}

bool CardFile::SetFolderEntriesDeleted(int32_t owner, bool deleted) {
  std::optional<std::vector<FolderEntry>> entries = FolderEntries(owner);
  if (!entries) return false;
  AreaKeeper keep;
  for (const FolderEntry& e : *entries) {
    if (e.entry.deleted == deleted) continue;
    session_.Folder().Select();
    engine::EngineRun run;
    engine::GO(e.record);
    if (run.failed()) return false;
    FolderImage().deleted = deleted;
    if (!WriteCurrent()) return false;
  }
  return true;
}

bool CardFile::MoveFolderEntries(int32_t from, int32_t to) {
  std::optional<std::vector<FolderEntry>> entries = FolderEntries(from);
  if (!entries) return false;
  AreaKeeper keep;
  for (const FolderEntry& e : *entries) {
    if (e.entry.deleted) continue;
    session_.Folder().Select();
    engine::EngineRun run;
    engine::GO(e.record);
    if (run.failed()) return false;
    FolderImage().Besitzer = to;
    if (!WriteCurrent()) return false;
  }
  return true;
}

std::optional<std::string> CardFile::ReadMemo(int32_t block) {
  if (block == 0) return std::string();
  if (!IsOpen()) return std::nullopt;
  AreaKeeper keep;
  session_.Card().Select();
  engine::EngineRun run;
  std::optional<std::string> text = ReadMemoBlock(block);
  if (run.failed()) return std::nullopt;
  return text;
}

std::optional<int32_t> CardFile::StoreMemo(const std::string& text) {
  if (!IsOpen()) return std::nullopt;
  AreaKeeper keep;
  session_.Card().Select();
  engine::EngineRun run;
  std::optional<int32_t> block = WriteMemoBlock(text);
  if (run.failed()) return std::nullopt;
  return block;
}

bool CardFile::CopyStoredBirthday(int32_t from, int32_t to) {
  constexpr int kBirthdayField = 18;
  AreaKeeper keep;
  if (!GoCard(from)) return false;
  engine::EngineRun run;
  const std::string stored = engine::Peek(kBirthdayField, from);
  if (run.failed()) return false;
  if (!GoCard(to)) return false;
  engine::RLock();
  // The key of the birthday index holds month, day and the year's last two digits, which the
  // written card already has; only the century in the table changes.
  if (!run.failed()) engine::Poke(stored, kBirthdayField, to);
  engine::Unlock();
  if (!run.failed()) engine::GO(to);
  return !run.failed();
}

void CardFile::Commit() { session_.CommitWork(); }

}  // namespace cardfile
