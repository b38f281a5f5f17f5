#include "cardfile/core/merge.h"

#include <algorithm>

#include "cardfile/core/duplicates.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/settings.h"
#include "base/charset.h"

namespace cardfile {
namespace {

constexpr int kBirthdayField = 18;
constexpr int kTownField = 6;
// What the memo reader takes in one piece; a longer memo could not be read back whole.
constexpr size_t kMemoMax = 65000;

std::string Cp(const std::string& utf8) { return base::Utf8ToCp1252(utf8); }

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

std::string RecordList(const std::vector<int32_t>& records) {
  std::string out;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) out += i + 1 == records.size() ? " und " : ", ";
    out += "Nr. " + std::to_string(records[i]);
  }
  return out;
}

}  // namespace

MergePlan::MergePlan(std::vector<MergeCard> cards, std::vector<std::string> labels)
    : cards_(std::move(cards)), labels_(std::move(labels)), included_(cards_.size(), true) {
  labels_.resize(kDisplayFields);
  // The card with the most filled fields stays, so that the fewest values move; the newer
  // one on a tie.
  int best = -1;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    int filled = 0;
    for (int f = 1; f <= kMergeChoiceFields; ++f) filled += Empty(i, f) ? 0 : 1;
    if (filled >= best) {
      best = filled;
      keep_ = i;
    }
  }
  // A card of a clearly different person (another name and another town than the card that
  // stays) is only offered; the user includes it on purpose.
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i)
    if (i != keep_ && ClearlyDifferent(i, keep_)) included_[static_cast<size_t>(i)] = false;
  ProposeChoices();
}

// The name as a person's card shows it (surname, first name), a firm's card without a person
// by its firm; sounding alike counts as the same name.
std::string MergePlan::NameKey(int index) const {
  std::string name = Value(index, 10) + " " + Value(index, 9);
  if (name == " ") name = Value(index, 1);
  return KoelnerPhonetik(name);
}

bool MergePlan::ClearlyDifferent(int a, int b) const {
  const std::string nameA = NameKey(a), nameB = NameKey(b);
  const std::string townA = Fold(Value(a, kTownField)), townB = Fold(Value(b, kTownField));
  return !nameA.empty() && !nameB.empty() && nameA != nameB && !townA.empty() && !townB.empty() && townA != townB;
}

const std::string& MergePlan::Label(int field) const {
  static const std::string business = Cp("Geschäft/Privat");
  if (field == kMergeBusinessField) return business;
  return labels_[static_cast<size_t>(field - 1)];
}

std::string MergePlan::Value(int index, int field) const {
  const CardRecord& c = cards_[static_cast<size_t>(index)].card;
  if (field == kMergeBusinessField) {
    if (c.Privat != 0) return "Privat";
    return c.Geschaeft ? Cp("Geschäft") : std::string();
  }
  std::string text = TrimRight(c.DisplayField(field));
  // A birthday without a digit is the blank date picture.
  if (field == kBirthdayField && text.find_first_of("0123456789") == std::string::npos) return std::string();
  return text;
}

void MergePlan::ProposeChoices() {
  for (int f = 1; f <= kMergeChoiceFields; ++f) {
    // The card that stays keeps its own value; only where its field is empty does the value
    // come from another included card, the newest one that has it.
    int chosen = keep_;
    if (Empty(keep_, f))
      for (int i = 0; i < static_cast<int>(cards_.size()); ++i)
        if (included_[static_cast<size_t>(i)] && !Empty(i, f)) chosen = i;
    choice_[static_cast<size_t>(f - 1)] = chosen;
  }
}

void MergePlan::SetKeep(int index) {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return;
  keep_ = index;
  included_[static_cast<size_t>(index)] = true;
  ProposeChoices();
}

void MergePlan::SetIncluded(int index, bool on) {
  if (index < 0 || index >= static_cast<int>(cards_.size()) || index == keep_) return;
  included_[static_cast<size_t>(index)] = on;
  // The user's choices stand; a field that took this card's value takes the proposal instead,
  // and an empty field gains the value of a card now included.
  std::array<int, kMergeChoiceFields> kept = choice_;
  ProposeChoices();
  for (int f = 1; f <= kMergeChoiceFields; ++f) {
    const int before = kept[static_cast<size_t>(f - 1)];
    if (before != index && !(on && Empty(before, f))) choice_[static_cast<size_t>(f - 1)] = before;
  }
}

void MergePlan::Choose(int field, int index) {
  if (field < 1 || field > kMergeChoiceFields || index < 0 || index >= static_cast<int>(cards_.size())) return;
  if (!included_[static_cast<size_t>(index)]) return;
  choice_[static_cast<size_t>(field - 1)] = index;
}

bool MergePlan::Differs(int field) const {
  int first = -1;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    if (!included_[static_cast<size_t>(i)]) continue;
    if (first < 0) first = i;
    else if (Value(i, field) != Value(first, field)) return true;
  }
  return false;
}

bool MergePlan::CanMerge() const { return !Others().empty(); }

std::vector<int32_t> MergePlan::Others() const {
  std::vector<int32_t> out;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i)
    if (i != keep_ && included_[static_cast<size_t>(i)]) out.push_back(cards_[static_cast<size_t>(i)].record);
  return out;
}

CardRecord MergePlan::Result() const {
  CardRecord r = cards_[static_cast<size_t>(keep_)].card;
  for (int f = 1; f < kBirthdayField; ++f) r.SetDisplayField(f, Value(Choice(f), f));
  // The date picture itself, so that an empty birthday stays the blank picture.
  r.DATUM = cards_[static_cast<size_t>(Choice(kBirthdayField))].card.DATUM;
  const CardRecord& business = cards_[static_cast<size_t>(Choice(kMergeBusinessField))].card;
  r.Geschaeft = business.Geschaeft;
  r.Privat = business.Privat;
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (!included_[i]) continue;
    const CardRecord& c = cards_[i].card;
    r.Erinnern = r.Erinnern || c.Erinnern;
    r.Markieren = r.Markieren || c.Markieren;
    for (int g = 1; g <= kGroupCount; ++g)
      if (c.Group(g)) r.SetGroup(g, true);
  }
  r.deleted = false;
  return r;
}

std::string MergePlan::ResultMemo(const std::string& today) const {
  const MergeCard& kept = cards_[static_cast<size_t>(keep_)];
  std::vector<std::string> texts;
  std::string memo = TrimRight(kept.memo);
  if (!memo.empty()) texts.push_back(memo);
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (!included_[i] || static_cast<int>(i) == keep_) continue;
    std::string other = TrimRight(cards_[i].memo);
    if (other.empty() || std::find(texts.begin(), texts.end(), other) != texts.end()) continue;
    texts.push_back(other);
    if (!memo.empty()) memo += "\r\n";
    memo += "----- Memo der Karte Nr. " + std::to_string(cards_[i].record) + " -----\r\n" + other;
  }
  if (!memo.empty()) memo += "\r\n";
  const std::vector<int32_t> others = Others();
  memo += "-----\r\n";
  memo += Cp("Zusammengeführt am " + today + ": " + RecordList(others) +
             (others.size() == 1 ? " wurde" : " wurden") +
             " in diese Karte übernommen und als gelöscht markiert („Löschmarkierung entfernen“ holt "
             "sie zurück).");
  // Every value that differs from what the card now holds, so that nothing is lost even once a
  // new card has taken the place of a deleted one.
  for (int f = 1; f <= kMergeChoiceFields; ++f) {
    const std::string taken = Value(Choice(f), f);
    std::vector<std::string> listed;
    for (size_t i = 0; i < cards_.size(); ++i) {
      if (!included_[i]) continue;
      const std::string v = Value(static_cast<int>(i), f);
      if (v.empty() || v == taken || std::find(listed.begin(), listed.end(), v) != listed.end()) continue;
      listed.push_back(v);
      memo += Cp("\r\nNicht übernommen: ") + Label(f) + ": " + v + " (Nr. " + std::to_string(cards_[i].record) + ")";
    }
  }
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (!included_[i] || static_cast<int>(i) == keep_ || cards_[i].folderEntries == 0) continue;
    memo += Cp("\r\nOrdnereinträge übernommen von Nr. ") + std::to_string(cards_[i].record) + ": " +
            std::to_string(cards_[i].folderEntries);
  }
  return memo;
}

std::optional<std::vector<MergeCard>> ReadMergeCards(CardFile& cards, const std::vector<int32_t>& records) {
  std::vector<MergeCard> out;
  for (int32_t record : records) {
    std::optional<CardRecord> card = cards.Read(record);
    if (!card) return std::nullopt;
    if (card->deleted) continue;
    MergeCard m;
    m.record = record;
    m.card = *card;
    std::optional<std::string> memo = cards.ReadMemo(card->Memo);
    std::optional<std::vector<FolderEntry>> entries = cards.FolderEntries(record);
    if (!memo || !entries) return std::nullopt;
    m.memo = *memo;
    m.folderEntries = static_cast<int>(
        std::count_if(entries->begin(), entries->end(), [](const FolderEntry& e) { return !e.entry.deleted; }));
    out.push_back(std::move(m));
  }
  std::sort(out.begin(), out.end(), [](const MergeCard& a, const MergeCard& b) { return a.record < b.record; });
  if (out.size() < 2) return std::nullopt;
  return out;
}

MergeOutcome MergeCards(CardFile& cards, const MergePlan& plan, const std::string& today,
                        const std::function<void(const CardRecord&)>& reminderChanged) {
  MergeOutcome out;
  const MergeCard& kept = plan.Cards()[static_cast<size_t>(plan.Keep())];
  out.kept = kept.record;
  const std::string nothing = "; es wurde nichts zusammengeführt.";
  if (!plan.CanMerge()) {
    out.problem = "Es ist nur eine Karte gewählt" + nothing;
    return out;
  }
  CardRecord result = plan.Result();
  const std::string memo = plan.ResultMemo(today);
  if (memo.size() > kMemoMax) {
    out.problem = "Die Memos der Karten wären zusammen länger als 65.000 Zeichen" + nothing;
    return out;
  }
  std::optional<int32_t> block = cards.StoreMemo(memo);
  if (!block) {
    out.problem = "Das Memo der Karte Nr. " + std::to_string(kept.record) + " konnte nicht geschrieben werden" + nothing;
    return out;
  }
  result.Memo = *block;
  if (!cards.Write(kept.record, result)) {
    out.problem = "Die Karte Nr. " + std::to_string(kept.record) +
                  " konnte nicht (vollständig) geschrieben werden; keine Karte wurde gelöscht.";
    cards.Commit();
    return out;
  }
  out.keptWritten = true;
  const MergeCard& birthday = plan.Cards()[static_cast<size_t>(plan.Choice(kBirthdayField))];
  if (birthday.record != kept.record && !plan.Value(plan.Choice(kBirthdayField), kBirthdayField).empty() &&
      !cards.CopyStoredBirthday(birthday.record, kept.record))
    out.problem += "Der Geburtstag der Karte Nr. " + std::to_string(birthday.record) +
                   " kam ohne sein Jahrhundert in die Karte Nr. " + std::to_string(kept.record) +
                   "; bitte prüfen Sie das Jahr.\r";
  if (result.Erinnern != kept.card.Erinnern && reminderChanged) reminderChanged(result);

  for (int32_t record : plan.Others()) {
    const auto it = std::find_if(plan.Cards().begin(), plan.Cards().end(),
                                 [record](const MergeCard& m) { return m.record == record; });
    if (!cards.MoveFolderEntries(record, kept.record)) {
      out.notDeleted.push_back(record);
      out.problem += "Die Ordnereinträge der Karte Nr. " + std::to_string(record) +
                     " konnten nicht alle übergeben werden; die Karte bleibt bestehen.\r";
      continue;
    }
    // The card keeps its values and its memo, so that an undelete brings it back as it was;
    // only its reminder goes, which the kept card now carries.
    CardRecord gone = it->card;
    gone.Erinnern = false;
    gone.deleted = true;
    if (!cards.Write(record, gone)) {
      out.notDeleted.push_back(record);
      out.problem += "Die Karte Nr. " + std::to_string(record) +
                     " konnte nicht sicher als gelöscht markiert werden; bitte prüfen Sie sie.\r";
      continue;
    }
    if (it->card.Erinnern && reminderChanged) reminderChanged(gone);
    out.deleted.push_back(record);
  }
  cards.Commit();
  if (!out.problem.empty()) out.problem.pop_back();
  return out;
}

std::string MergePlan::LabelUtf8(int field) const { return base::Cp1252ToUtf8(Label(field)); }
std::string MergePlan::ValueUtf8(int index, int field) const { return base::Cp1252ToUtf8(Value(index, field)); }

std::string MergePlan::ResultMemoUtf8(const std::string& today) const {
  const std::string memo = base::Cp1252ToUtf8(ResultMemo(today));
  std::string shown;
  for (size_t i = 0; i < memo.size(); ++i)
    if (memo[i] != '\r' || i + 1 >= memo.size() || memo[i + 1] != '\n') shown += memo[i];
  return shown;
}

}  // namespace cardfile
