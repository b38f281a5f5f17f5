// What the dialog "Drucken" (DLG_DRUCKFORMAT) does with the format files, without widgets:
// the list of formats in the DRIVER directory, the one current format, and the checks and
// questions of "Neues Format" (DLG_NEUESFORMAT). Questions go through the prompt service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "print/core/print_format.h"

namespace print::ui {

// What DLG_NEUESFORMAT's fields hold (UTF-8).
struct NewFormatInput {
  std::string pageHeight = "290";
  std::string pageWidth = "210";
  std::string name;
  std::string columns;
  std::string rows;
};

// The control of DLG_NEUESFORMAT to go back to, 0 when the input is fine: a count that is no
// whole number above 0 asks 2049 (100 height, 101 width, 103 columns, 104 rows, in that order),
// an empty name asks 2050 (102). The prompt is asked here.
int CheckNewFormat(const NewFormatInput& input);

class FormatManager {
 public:
  FormatManager(std::string driverDir, PrinterMetrics printer)
      : driverDir_(std::move(driverDir)), printer_(printer) {}

  const std::string& DriverDir() const { return driverDir_; }
  std::vector<std::string> Names() const { return ListFormatFiles(driverDir_); }
  const std::optional<PrintFormat>& Current() const { return current_; }
  PrintFormat* CurrentFormat() { return current_ ? &*current_ : nullptr; }
  void SetPrinter(const PrinterMetrics& printer) { printer_ = printer; }

  // Loads a format file; when it cannot be read, says why and keeps the format held before.
  bool Load(const std::string& fileName);
  // A new format from checked input, saved under its file name. Returns the file name, or
  // nothing when the user kept an existing file (2048 answered "Abbrechen") or saving failed.
  std::optional<std::string> CreateNew(const NewFormatInput& input);
  // Loads the file and fits the format to the current printer's page (for the designer).
  bool LoadForDesign(const std::string& fileName);
  bool Save(const std::string& fileName);
  // Asks with the delete confirmation; true when the file is gone.
  bool Delete(const std::string& fileName);

 private:
  std::string driverDir_;
  PrinterMetrics printer_;
  std::optional<PrintFormat> current_;
};

}  // namespace print::ui
