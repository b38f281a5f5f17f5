/*
 * Supplies print jobs with cards as a count and a fetch call that fills the field values for a
 * position from 0. ChooseCards builds the pair either over the window's list or over record
 * numbers collected from its card file. The fetch calls refer to that list or card file without
 * owning it, so the window's controller must outlive the result.
 */
#include "print/ui/print_values.h"

#include <cstdlib>
#include <memory>

#include "base/charset.h"

namespace print::ui {

std::vector<int> ListedRows(const cardfile::Collection& list, bool markedOnly) {
  std::vector<int> rows;
  for (int r = 0; r < list.Count(); ++r)
    if (!markedOnly || list.At(r).marked) rows.push_back(r);
  return rows;
}

bool FetchListed(const cardfile::Collection& list, const std::vector<int>* rows, int position,
                 DataFieldValues* values) {
  // The position is tested against rows before it indexes them, and the row found is tested
  // against the list again, which may have become shorter since the rows were collected.
  if (position < 0 || (rows && position >= static_cast<int>(rows->size()))) return false;
  const int at = rows ? (*rows)[position] : position;
  if (at >= list.Count()) return false;
  cardfile::ListRow row = list.At(at);
  // Entry fields count from 0, printed values from 1: field 0 goes to value 1, and value 0 is left
  // alone.
  for (size_t f = 0; f < cardfile::EntryTexts::kCount; ++f) (*values)[f + 1] = std::string(row.fields[f]);
  return true;
}

DataFieldValues TextsOf(const cardfile::CardRecord& card) {
  DataFieldValues values;
  cardfile::ListEntry entry = cardfile::CardFileController::EntryOf(0, card);
  for (size_t f = 0; f < cardfile::EntryTexts::kCount; ++f) values[f + 1] = std::string(entry.fields[f]);
  return values;
}

namespace {

std::string Cards(int n) { return n == 1 ? "1 Karte" : std::to_string(n) + " Karten"; }

}  // namespace

CardsToPrint ChooseCards(cardfile::CardFileController& window, CardChoice choice, int group) {
  CardsToPrint out;
  if (choice == CardChoice::kList) {
    const cardfile::Collection& list = window.List();
    out.count = list.Count();
    // The count is fixed now but the rows are read later; if the list has shrunk by then,
    // FetchListed answers false for the positions past its end.
    out.fetch = [&list](int position, DataFieldValues* values) { return FetchListed(list, nullptr, position, values); };
    out.description = "Liste (" + Cards(out.count) + ")";
    return out;
  }
  cardfile::CardFilter filter;
  filter.markedOnly = choice == CardChoice::kMarked;
  // Group g is bit g - 1: group 3 gives 4, group 10 gives 512.
  if (choice == CardChoice::kGroup && group >= 1 && group <= 10) filter.groups = static_cast<uint16_t>(1u << (group - 1));
  // Shared, because the fetch call outlives this function and its copies should use one vector of
  // record numbers.
  auto records = std::make_shared<std::vector<int32_t>>();
  // A group outside 1 … 10 leaves the filter as it is for all cards. Skipping the walk makes that
  // choice yield no cards instead of the whole file.
  if (choice != CardChoice::kGroup || filter.groups != 0)
    window.Cards().Walk(0, filter, [&records](int32_t record, const cardfile::CardRecord&) { records->push_back(record); });
  out.count = static_cast<int>(records->size());
  cardfile::CardFile& cards = window.Cards();
  out.fetch = [records, &cards](int position, DataFieldValues* values) {
    if (position < 0 || position >= static_cast<int>(records->size())) return false;
    std::optional<cardfile::CardRecord> card = cards.Read((*records)[static_cast<size_t>(position)]);
    // A card deleted since the walk keeps its position and answers false; for letters, Readable
    // then stops the whole run.
    if (!card || card->deleted) return false;
    *values = TextsOf(*card);
    return true;
  };
  switch (choice) {
    case CardChoice::kAllCards: out.description = "alle Karten (" + Cards(out.count) + ")"; break;
    case CardChoice::kMarked: out.description = "markierte Karten (" + Cards(out.count) + ")"; break;
    // Reached for kGroup, as kList has returned above. A group without a name is described by its
    // number, as "Gruppe 3 (1 Karte)".
    default: {
      std::string name = group >= 1 && group <= 10 ? base::Cp1252ToUtf8(window.Settings().GroupName(group)) : "";
      out.description = "Gruppe " + (name.empty() ? std::to_string(group) : name) + " (" + Cards(out.count) + ")";
      break;
    }
  }
  return out;
}

bool GroupByName(cardfile::CardFileController& window, const std::string& name, int* group) {
  char* end = nullptr;
  long n = std::strtol(name.c_str(), &end, 10);
  // The whole text must be a number: "3" is group 3, "3a" is looked up as a name, and "11" is
  // refused without trying the names. An empty text would also end at '\0', hence the first test.
  if (!name.empty() && *end == '\0') {
    if (n < 1 || n > 10) return false;
    *group = static_cast<int>(n);
    return true;
  }
  // Group names are compared in Windows-1252, the form the settings keep them in. An empty name
  // matches nothing, or it would find the first unnamed group; of two equal names the lower number
  // wins.
  const std::string wanted = base::Utf8ToCp1252(name);
  for (int g = 1; g <= 10; ++g) {
    if (!wanted.empty() && window.Settings().GroupName(g) == wanted) {
      *group = g;
      return true;
    }
  }
  return false;
}

}  // namespace print::ui
