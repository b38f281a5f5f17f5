// The export run: the chosen records of the card table in the current work area (walked in its
// current order) handed to the writer of the format, one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/core/export_format.h"
#include "exchange/core/export_writers.h"

namespace cardfile {
class Collection;
}

namespace exchange {

struct ExportRunResult {
  bool ok = false;
  long written = 0;
  int messageId = 0;    // 2046 (no such directory) or 2019 (a table open here), else 0
  bool cancelled = false;  // the progress callback stopped the run
  std::string message;  // German, UTF-8, when not ok
};

// The source data: 1 every card not deleted, 2 every record of the window's collection
// (deleted ones included, in the collection's order), 3 the marked cards, 4 the cards of at least
// one chosen group; 1, 3 and 4 in the current order of the current work area.
// collection: the window's list for source data 2 (none: nothing to export). progress is told
// the count now and then and may stop the run (returns false).
ExportRunResult RunExport(const ExportFormat& f, const CardLabels& labels, const cardfile::Collection* collection,
                          const std::function<bool(long)>& progress = {});

}  // namespace exchange
