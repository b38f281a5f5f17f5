#include "print/core/print_job.h"

#include <algorithm>

namespace print {

PrintJob::PrintJob(const PrintFormat& format, int recordCount, int pageHeight)
    : format_(format),
      // A format with crossed row lines could give a block of no height; it still takes a line.
      blockHeight_(std::max(print::BlockHeight(format), 1)),
      // A block higher than the page still gets a page of its own (cut at the bottom) rather
      // than no page at all.
      recordsPerPage_(std::max(pageHeight / blockHeight_, 1)),
      recordCount_(std::max(recordCount, 0)) {}

int PrintJob::PageCount() const {
  return recordCount_ / recordsPerPage_ + (recordCount_ % recordsPerPage_ != 0 ? 1 : 0);
}

int PrintJob::LastOnPage(int page) const {
  return std::min(page * recordsPerPage_, recordCount_) - 1;
}

void PrintJob::PrintPage(int page, const FetchRecord& fetch, const DrawText& draw) {
  int first = FirstOnPage(page);
  int last = LastOnPage(page);
  for (int i = first; i <= last; ++i) {
    DataFieldValues values;
    if (!fetch(i, &values)) continue;
    int yOffset = (i - first) * blockHeight_;
    for (const PrintObject& object : format_.objects) {
      std::string text = PrintedText(object, values);
      if (!text.empty()) draw(object, text, yOffset);
    }
  }
  if (last >= first) lastPrinted_ = last;
}

std::string PrintedText(const PrintObject& object, const DataFieldValues& values) {
  std::string text = object.IsDataField() ? values[object.dataField] : object.text;
  size_t keep = text.find_last_not_of(' ');
  keep = keep == std::string::npos ? 0 : keep + 1;
  text.resize(std::max<size_t>(keep, std::min<size_t>(text.size(), 2)));
  return text;
}

}  // namespace print
