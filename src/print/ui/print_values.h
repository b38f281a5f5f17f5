// What a print job prints from a card-file window's list: the rows it prints (all or the
// marked ones, in the list's order) and the data-field values of one of them.
#pragma once

#include <vector>

#include "cardfile/core/collection.h"
#include "print/core/print_job.h"

namespace print::ui {

// The rows to print: every row of the list, or only the marked ones.
std::vector<int> ListedRows(const cardfile::Collection& list, bool markedOnly);

// Fills the values of the row at a print position; false when the list no longer holds it.
// rows: the rows printed (ListedRows), or none when every row is printed, so that printing a
// long list makes no copy of it.
bool FetchListed(const cardfile::Collection& list, const std::vector<int>* rows, int position,
                 DataFieldValues* values);

}  // namespace print::ui
