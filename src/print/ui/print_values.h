// What a print job prints from a card-file window: the rows of its list (all or the marked
// ones, in the list's order), or cards of its card file (all, the marked ones, those of a
// group, in the card file's current order), and the data-field values of each.
#pragma once

#include <string>
#include <vector>

#include "cardfile/core/collection.h"
#include "cardfile/core/controller.h"
#include "print/core/print_job.h"

namespace print::ui {

// The rows to print: every row of the list, or only the marked ones.
std::vector<int> ListedRows(const cardfile::Collection& list, bool markedOnly);

// Fills the values of the row at a print position; false when the list no longer holds it.
// rows: the rows printed (ListedRows), or none when every row is printed, so that printing a
// long list makes no copy of it.
bool FetchListed(const cardfile::Collection& list, const std::vector<int>* rows, int position,
                 DataFieldValues* values);

// The texts of a card as printing uses them (display fields 1 … 18).
DataFieldValues TextsOf(const cardfile::CardRecord& card);

enum class CardChoice { kList, kAllCards, kMarked, kGroup };

struct CardsToPrint {
  int count = 0;
  PrintJob::FetchRecord fetch;
  std::string description;  // "Liste (12 Karten)", UTF-8, for the dialogs
};

// The cards of a window for a choice (group: 1 … 10). The list is read as it stands when
// printing; the card file's cards are counted out now, by record number, and each is read
// when it prints (a card deleted meanwhile leaves its place empty).
CardsToPrint ChooseCards(cardfile::CardFileController& window, CardChoice choice, int group = 0);

// A choice named by a user: "alle", "liste", "markiert", or a group by number (1 … 10) or
// name; false when there is no such group.
bool GroupByName(cardfile::CardFileController& window, const std::string& nameOrNumber, int* group);

}  // namespace print::ui
