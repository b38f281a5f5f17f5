#include "print/core/print_job.h"

#include <algorithm>
#include <cmath>

namespace print {

namespace {

// The last column line marks the block's right edge when nothing stands in that column and the
// line lies left of the page's middle, so two blocks and more fit across. A new format's grid
// never does that (its last line is at least half-way across), so a list a user designs with
// an empty last column stays a list.
int MarkedBlockWidth(const PrintFormat& f) {
  const int columns = f.ColumnCount();
  if (columns < 2) return 0;
  for (const PrintObject& o : f.objects)
    if (o.column == columns) return 0;
  const int edge = f.columnPositions[static_cast<size_t>(columns)];
  return edge > 0 && 100 * edge <= 49 * f.deviceWidth ? edge : 0;
}

}  // namespace

bool MarksLabels(const PrintFormat& format) { return MarkedBlockWidth(format) > 0; }

BlockGrid FormatGrid(const PrintFormat& format, int pageHeight, const LineHeightOf& lineHeight) {
  BlockGrid grid;
  // A format with crossed row lines could give a block of no height; it still takes a line.
  const int block = std::max(print::BlockHeight(format, lineHeight), 1);
  grid.pitchY = block;
  // A block higher than the page still gets a page of its own (cut at the bottom) rather than
  // no page at all.
  grid.down = std::max(pageHeight / block, 1);
  if (int width = MarkedBlockWidth(format)) {
    // A label 70 mm wide on a 210 mm page is a third of it, give or take a unit's rounding.
    grid.across = (format.deviceWidth + width / 50) / width;
    grid.pitchX = width;
    grid.textRight = width;
  }
  return grid;
}

PrintJob::PrintJob(const PrintFormat& format, int recordCount, int pageHeight, const LineHeightOf& lineHeight)
    : PrintJob(format, recordCount, FormatGrid(format, pageHeight, lineHeight)) {}

PrintJob::PrintJob(const PrintFormat& format, int recordCount, const BlockGrid& grid)
    : format_(format),
      grid_(grid),
      blockHeight_(std::max(static_cast<int>(std::lround(grid.pitchY)), 1)),
      recordsPerPage_(std::max(grid.across, 1) * std::max(grid.down, 1)),
      recordCount_(std::max(recordCount, 0)) {
  grid_.across = std::max(grid_.across, 1);
  grid_.down = std::max(grid_.down, 1);
  for (const PrintObject& o : format.objects)
    if (o.dataField == kAddressField || o.dataField == kSalutationField) derived_ = true;
}

void PrintJob::SkipSlots(int slots) { skipped_ = std::clamp(slots, 0, recordsPerPage_ - 1); }

int PrintJob::PageCount() const {
  if (recordCount_ == 0) return 0;
  const int slots = recordCount_ + skipped_;
  return slots / recordsPerPage_ + (slots % recordsPerPage_ != 0 ? 1 : 0);
}

int PrintJob::FirstOnPage(int page) const { return std::max((page - 1) * recordsPerPage_ - skipped_, 0); }

int PrintJob::LastOnPage(int page) const {
  return std::min(page * recordsPerPage_ - skipped_, recordCount_) - 1;
}

void PrintJob::PrintPage(int page, const FetchRecord& fetch, const DrawText& draw) {
  const int first = FirstOnPage(page);
  const int last = LastOnPage(page);
  const int firstSlot = (page - 1) * recordsPerPage_;
  for (int i = first; i <= last; ++i) {
    DataFieldValues values;
    if (!fetch(i, &values)) continue;
    if (derived_) AddDerivedTexts(&values);
    const int slot = i + skipped_ - firstSlot;
    const int xOffset = static_cast<int>(std::lround((slot % grid_.across) * grid_.pitchX));
    const int yOffset = static_cast<int>(std::lround((slot / grid_.across) * grid_.pitchY));
    for (const PrintObject& object : format_.objects) {
      std::string text = PrintedText(object, values);
      if (!text.empty()) draw(object, text, xOffset, yOffset);
    }
  }
  if (last >= first) lastPrinted_ = last;
}

std::string PrintedText(const PrintObject& object, const DataFieldValues& values) {
  std::string text = object.IsDataField() ? values[object.dataField] : object.text;
  if (object.dataField == kBirthday && IsEmptyDate(text)) return {};
  size_t keep = text.find_last_not_of(' ');
  keep = keep == std::string::npos ? 0 : keep + 1;
  text.resize(std::max<size_t>(keep, std::min<size_t>(text.size(), 2)));
  return text;
}

}  // namespace print
