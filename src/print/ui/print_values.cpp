/*
 * Chooses the rows to print and turns a print position into a card's field values, either through
 * a list of rows or directly.
 */
#include "print/ui/print_values.h"

namespace print::ui {

std::vector<int> ListedRows(const cardfile::Collection& list, bool markedOnly) {
  std::vector<int> rows;
  for (int r = 0; r < list.Count(); ++r)
    if (!markedOnly || list.At(r).marked) rows.push_back(r);
  return rows;
}

bool FetchListed(const cardfile::Collection& list, const std::vector<int>* rows, int position,
                 DataFieldValues* values) {
  if (position < 0 || (rows && position >= static_cast<int>(rows->size()))) return false;
  const int at = rows ? (*rows)[position] : position;
  if (at >= list.Count()) return false;
  cardfile::ListRow row = list.At(at);
  // Values count from 1, list fields from 0: fields[0] goes to values[1].
  for (size_t f = 0; f < cardfile::EntryTexts::kCount; ++f) (*values)[f + 1] = std::string(row.fields[f]);
  return true;
}

}  // namespace print::ui
