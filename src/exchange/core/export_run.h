// The export run: the chosen records of the card table in the current work area (walked in its
// current order) handed to the writer of the format, one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/core/export_format.h"
#include "exchange/core/export_writers.h"

namespace exchange {

struct ExportRunResult {
  bool ok = false;
  long written = 0;
  int messageId = 0;    // 2046 (no such directory) or 2019 (a table open here), else 0
  bool cancelled = false;  // the progress callback stopped the run
  std::string message;  // German, UTF-8, when not ok
};

// Whether a card belongs to the run's source data (1 all, 3 marked, 4 groups; 2 takes every
// record of the collection, deleted ones included).
bool Selected(const ExportFormat& f, const cardfile::CardRecord& card);

// collection: the record numbers of the window's collection (source data 2). progress is told
// the count now and then and may stop the run (returns false).
ExportRunResult RunExport(const ExportFormat& f, const CardLabels& labels, const std::vector<int32_t>& collection,
                          const std::function<bool(long)>& progress = {});

}  // namespace exchange
