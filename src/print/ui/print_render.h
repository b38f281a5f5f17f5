// Drawing print formats with Qt: the page loop of the print job on a QPrinter, and the text of
// one object at its place. Positions are the format's device units; the painter maps the
// format's device page onto the whole sheet, so a format made for one printer prints at the
// same place and size on any other, and the page picture of the designer and the preview draw
// with the very same calls.
#pragma once

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <optional>
#include <string>

#include "print/core/print_job.h"
#include "print/core/sheets.h"

class QPainter;
class QPrinter;

namespace print::ui {

QString FromCp1252(const std::string& text);

// Maps the format's device page onto the painter's whole device.
void MapFormatPage(QPainter& painter, const PrintFormat& format);

// The font an object prints in on a device of `dpi`, as PrintedFont sizes it, without
// ligatures: "ffl" in "Löffler" stays three letters, so a PDF's text can be searched and
// copied.
QFont PrintFont(const LogFont& font, int dpi);
// The height of a line of text in a font record's units, from the face's own metrics (the same
// on every device, so the preview and the paper agree).
int MeasuredLineHeight(const LogFont& font);

// The text of an object for printing: its font, black, transparent, left-aligned from
// (left + xOffset, top + yOffset), not clipped; one line under the other where the text has
// line breaks. When textRight is not 0, a line that would reach past it (in the first block's
// units) is set smaller to end there, so a label's text stays on its label.
void DrawPrintedText(QPainter& painter, const PrintFormat& format, const PrintObject& object, const std::string& text,
                     int xOffset, int yOffset, int textRight = 0);

struct PrintOptions {
  std::optional<BlockGrid> grid;  // the format's own grid when not given
  int skipSlots = 0;              // places of the first page left empty
  QMarginsF pageMarginsMm;        // the preview: where the printer's printable part begins
};

// The margins a printer keeps free, which a print format's page lies within (a format of labels
// side by side, and labels, envelopes and letters, are placed on the whole sheet instead).
// Printing to a PDF keeps Qt's usual 10 pt.
QMarginsF PrintableMarginsMm(const QPrinter& printer, const PrintFormat& format);

// While it lives, the printer's page is what a job set (labels on the whole sheet); the
// program's printer gets its own page set-up back afterwards.
class KeepPageLayout {
 public:
  explicit KeepPageLayout(QPrinter& printer);
  ~KeepPageLayout();
  KeepPageLayout(const KeepPageLayout&) = delete;
  KeepPageLayout& operator=(const KeepPageLayout&) = delete;

 private:
  QPrinter& printer_;
  QPageLayout layout_;
  bool fullPage_;
};

// Prints `recordCount` records, as many blocks a page as fit the format's device height, to a
// printer that is set up already (its page, its output). False with a German message when the
// printer cannot be started.
bool PrintRecords(QPrinter& printer, const PrintFormat& format, int recordCount,
                  const PrintJob::FetchRecord& fetch, std::string* message, const PrintOptions& options = {});

// Sets a printer up to write the format's page size to a PDF file, with the usual margins.
void SetUpPdf(QPrinter& printer, const PrintFormat& format, const QString& fileName);
// Sets a printer's page to the format's page size (landscape envelopes included), the whole
// sheet printable.
void SetPageOf(QPrinter& printer, const PrintFormat& format);

// The grids of a label sheet and of an envelope, in the units of their formats.
BlockGrid LabelGrid(const LabelSheet& sheet);
BlockGrid EnvelopeGrid(const EnvelopeSize& envelope);

}  // namespace print::ui
