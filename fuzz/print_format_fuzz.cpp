// Feeds arbitrary bytes to the print-format reader as a .PDR file. Whatever it accepts must
// write back to the very same bytes, and the model's operations must cope with it.
#include <cstdint>
#include <string>

#include "print/core/print_format.h"
#include "print/core/print_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  print::PrintFormat format;
  if (print::ParseFormat(bytes, &format) != print::ParseResult::kOk) return 0;
  if (print::SerializeFormat(format) != bytes) __builtin_trap();
  print::SnapObjects(format);
  print::PrintJob job(format, 1000, format.deviceHeight);
  print::DataFieldValues values;
  job.PrintPage(job.PageCount(), [&](int, print::DataFieldValues* v) { *v = values; return true; },
                [](const print::PrintObject&, const std::string&, int, int) {});
  print::Cell cell = print::CellAt(format, format.deviceWidth / 2, format.deviceHeight / 2);
  print::MoveObjectTo(format, print::FirstObjectIn(format, cell), cell);
  print::MoveLine(format, print::GridAxis::kRows, format.RowCount(), 1 << 20);
  print::MoveLine(format, print::GridAxis::kColumns, 1, -5);
  print::PlaceObject(format, 1, 1, "x", 3);
  return 0;
}
