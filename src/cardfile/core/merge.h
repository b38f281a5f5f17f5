// Merging cards that describe the same person or firm into one. Nothing is thrown away: the
// card that stays takes one value per field from the group, the groups and flags of all of
// them and their memos one after the other; the other cards are only marked deleted and keep
// everything they held, and a note in the kept card's memo names them and every value that was
// not taken, so "Löschmarkierung entfernen" undoes a merge and nothing is lost even when a new
// card later takes the place of a deleted one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/core/card_file.h"
#include "cardfile/core/schema.h"

namespace cardfile {

// One card of a group as it was read for the merge.
struct MergeCard {
  int32_t record = 0;
  CardRecord card{};
  std::string memo;          // Windows-1252, "" without memo
  int folderEntries = 0;     // entries not deleted, which go to the card that stays
};

// The values a user chooses between: display fields 1 … 18 (18 the birthday), and whether the
// address is a business or a private one.
constexpr int kMergeBusinessField = kDisplayFields + 1;
constexpr int kMergeChoiceFields = kMergeBusinessField;

class MergePlan {
 public:
  // cards: at least two, in ascending record number. labels: the 18 field labels of the card
  // file (Windows-1252), used in the note. Proposes the card that stays (the one with the most
  // filled fields, the newer on a tie) and for each field the value to keep: the staying card's
  // own, and only where that is empty the newest other card's. The newer card is the one with
  // the higher record number: cards carry no date of their own. A card with another name and
  // another town than the staying card is not included until the user includes it.
  MergePlan(std::vector<MergeCard> cards, std::vector<std::string> labels);

  const std::vector<MergeCard>& Cards() const { return cards_; }
  const std::string& Label(int field) const;
  // The index (into Cards) of the card that stays; it is always included.
  int Keep() const { return keep_; }
  // Another card stays: it is included and the proposed values follow it.
  void SetKeep(int index);
  // Whether a card is included; a card left out is not touched. A merge needs the kept card and
  // at least one other.
  bool Included(int index) const { return included_[static_cast<size_t>(index)]; }
  void SetIncluded(int index, bool on);
  // The index of the card whose value field takes (1 … kMergeChoiceFields).
  int Choice(int field) const { return choice_[static_cast<size_t>(field - 1)]; }
  void Choose(int field, int index);
  // The value of a card in a field as shown (Windows-1252, no trailing blanks; "" for none;
  // field kMergeBusinessField gives "Geschäft" or "Privat").
  std::string Value(int index, int field) const;
  // Label, value and new memo in UTF-8, for the merge dialog (the memo's line ends as "\n").
  std::string LabelUtf8(int field) const;
  std::string ValueUtf8(int index, int field) const;
  std::string ResultMemoUtf8(const std::string& today) const;
  // The included cards do not all show the same value in the field.
  bool Differs(int field) const;
  bool CanMerge() const;

  // The kept card as it will be written (its memo number still the old one).
  CardRecord Result() const;
  // The kept card's new memo: its own memo, the other memos that differ from it after a
  // separator, and the note. today: the date the note gives (for instance "16.12.2026").
  std::string ResultMemo(const std::string& today) const;
  // The records of the included cards other than the kept one, ascending.
  std::vector<int32_t> Others() const;

 private:
  bool Empty(int index, int field) const { return Value(index, field).empty(); }
  std::string NameKey(int index) const;
  bool ClearlyDifferent(int a, int b) const;
  void ProposeChoices();

  std::vector<MergeCard> cards_;
  std::vector<std::string> labels_;
  std::vector<bool> included_;
  std::array<int, kMergeChoiceFields> choice_{};
  int keep_ = 0;
};

// Reads the cards of a group for a merge. Cards that are deleted by now are left out; nothing
// when fewer than two remain or a card could not be read.
std::optional<std::vector<MergeCard>> ReadMergeCards(CardFile& cards, const std::vector<int32_t>& records);

struct MergeOutcome {
  bool keptWritten = false;         // the kept card holds the merged values
  int32_t kept = 0;
  std::vector<int32_t> deleted;     // cards merged into it and marked deleted
  std::vector<int32_t> notDeleted;  // cards whose merge failed half way; the problem says how
  // German (UTF-8): what went wrong; empty when everything was written.
  std::string problem;
  bool Complete() const { return keptWritten && notDeleted.empty(); }
};

// Writes the merge: the kept card first (its memo as a new memo), then for each other card its
// folder entries handed on and the card marked deleted (a card whose entries could not all be
// moved is not deleted). Stops at the kept card when that cannot be written, so nothing is
// changed then. Everything written is committed. reminderChanged is told of each card whose
// birthday reminder wish changed (the kept card gaining one, a deleted card losing its own).
MergeOutcome MergeCards(CardFile& cards, const MergePlan& plan, const std::string& today,
                        const std::function<void(const CardRecord&)>& reminderChanged = {});

}  // namespace cardfile
