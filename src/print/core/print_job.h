// The print job's page maths and page loop, without a printer: record blocks are stacked down
// each page, as many as fit, one block per entry of the card-file window's list. A format whose
// last column is empty and whose last column line lies left of the page's middle (at most 49 %
// of its width) marks its block's right edge with that line: its blocks stand side by side, as
// many as fit across (a sheet of labels), then row under row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "print/core/address.h"
#include "print/core/print_format.h"

namespace print {

// The data-field values of the record being printed: index 1 … 20 (0 unused); 1 … 18 hold the
// texts of Feld1 … Feld17 and DATUM as the card-file window's list holds them, 19 and 20 the
// address block and the salutation made from them.
using DataFieldValues = CardTexts;

// Where the blocks of a page stand: `across` × `down` blocks, the block at column c and row r
// offset by (c × pitchX, r × pitchY) from the first; textRight, when not 0, is the x (in the
// first block's units) a block's text must end before.
struct BlockGrid {
  int across = 1;
  int down = 1;
  double pitchX = 0;
  double pitchY = 1;
  int textRight = 0;
};

// Whether the format marks its block's width, so its blocks stand side by side: a sheet of
// labels, which is placed from the paper's corner, not within a printer's margins.
bool MarksLabels(const PrintFormat& format);

// The grid a format prints with on pages of this height: blocks of the format's block height
// down the page, and side by side when the format marks its block's width.
BlockGrid FormatGrid(const PrintFormat& format, int pageHeight, const LineHeightOf& lineHeight = {});

class PrintJob {
 public:
  // Counts are whole numbers: a card file holds up to 999,999 records, more than 16 bits.
  PrintJob(const PrintFormat& format, int recordCount, int pageHeight, const LineHeightOf& lineHeight = {});
  PrintJob(const PrintFormat& format, int recordCount, const BlockGrid& grid);

  // The first `slots` places of the first page stay empty (labels already used on a sheet).
  void SkipSlots(int slots);

  int BlockHeight() const { return blockHeight_; }
  const BlockGrid& Grid() const { return grid_; }
  int RecordsPerPage() const { return recordsPerPage_; }
  int RecordCount() const { return recordCount_; }
  int PageCount() const;
  bool HasPage(int page) const { return page >= 1 && page <= PageCount(); }
  // The 0-based list positions page p (1-based) prints; first > last for a page without records.
  int FirstOnPage(int page) const;
  int LastOnPage(int page) const;
  int LastPrinted() const { return lastPrinted_; }

  // Asks for the record at a list position; false when the list no longer holds it (its slot
  // stays empty).
  using FetchRecord = std::function<bool(int position, DataFieldValues* values)>;
  // Draws one object's text with its top-left corner at (left + xOffset, top + yOffset).
  using DrawText =
      std::function<void(const PrintObject& object, const std::string& text, int xOffset, int yOffset)>;
  // Fetches and draws every record of the page, objects in the order of the format.
  void PrintPage(int page, const FetchRecord& fetch, const DrawText& draw);

 private:
  const PrintFormat& format_;
  BlockGrid grid_;
  int blockHeight_;
  int recordsPerPage_;
  int recordCount_;
  int skipped_ = 0;
  bool derived_ = false;  // the format prints data field 19 or 20
  int lastPrinted_ = -1;
};

// What an object prints for a record: a data field's value, otherwise its own text; trailing
// blanks removed, but the first two characters always stay. Empty means nothing is drawn, as
// for an empty date.
std::string PrintedText(const PrintObject& object, const DataFieldValues& values);

}  // namespace print
