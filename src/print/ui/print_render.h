// Drawing print formats with Qt: the page loop of the print job on a QPrinter, and the text of
// one object at its place. Positions are the format's device units; the painter maps the
// format's device page onto the whole sheet, so a format made for one printer prints at the
// same place and size on any other.
#pragma once

#include <QString>
#include <string>

#include "print/core/print_job.h"

class QPainter;
class QPrinter;

namespace print::ui {

QString FromCp1252(const std::string& text);

// Maps the format's device page onto the painter's whole device.
void MapFormatPage(QPainter& painter, const PrintFormat& format);

// The text of an object for printing: its font, black, transparent, left-aligned from
// (left, top + yOffset), not clipped.
void DrawPrintedText(QPainter& painter, const PrintObject& object, const std::string& text, int yOffset);

// Prints `recordCount` records, as many blocks a page as fit the format's device height, to a
// printer that is set up already (its page, its output). False with a German message when the
// printer cannot be started.
bool PrintRecords(QPrinter& printer, const PrintFormat& format, int recordCount,
                  const PrintJob::FetchRecord& fetch, std::string* message);

// Sets a printer up to write the format's page size to a PDF file.
void SetUpPdf(QPrinter& printer, const PrintFormat& format, const QString& fileName);

}  // namespace print::ui
