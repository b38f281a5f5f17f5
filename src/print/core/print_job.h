// The print job's page maths and page loop, without a printer: record blocks are stacked down
// each page, as many as fit, one block per entry of the card-file window's list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "print/core/print_format.h"

namespace print {

// The data-field values of the record being printed: index 1 … 20 (0 unused); 1 … 18 hold the
// texts of Feld1 … Feld17 and DATUM as the card-file window's list holds them.
using DataFieldValues = std::array<std::string, kHighestDataField + 1>;

class PrintJob {
 public:
  // Counts are whole numbers: a card file holds up to 999,999 records, more than 16 bits.
  PrintJob(const PrintFormat& format, int recordCount, int pageHeight);

  int BlockHeight() const { return blockHeight_; }
  int RecordsPerPage() const { return recordsPerPage_; }
  int RecordCount() const { return recordCount_; }
  int PageCount() const;
  bool HasPage(int page) const { return page >= 1 && page <= PageCount(); }
  // The 0-based list positions page p (1-based) prints; first > last for a page without records.
  int FirstOnPage(int page) const { return (page - 1) * recordsPerPage_; }
  int LastOnPage(int page) const;
  int LastPrinted() const { return lastPrinted_; }

  // Asks for the record at a list position; false when the list no longer holds it (its slot
  // stays empty).
  using FetchRecord = std::function<bool(int position, DataFieldValues* values)>;
  // Draws one object's text with its top-left corner at (left, top + yOffset).
  using DrawText = std::function<void(const PrintObject& object, const std::string& text, int yOffset)>;
  // Fetches and draws every record of the page, objects in the order of the format.
  void PrintPage(int page, const FetchRecord& fetch, const DrawText& draw);

 private:
  const PrintFormat& format_;
  int blockHeight_;
  int recordsPerPage_;
  int recordCount_;
  int lastPrinted_ = -1;
};

// What an object prints for a record: a data field's value, otherwise its own text; trailing
// blanks removed, but the first two characters always stay. Empty means nothing is drawn.
std::string PrintedText(const PrintObject& object, const DataFieldValues& values);

}  // namespace print
