#include "print/ui/print_render.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "base/charset.h"
#include "platform/qt_font.h"

namespace print::ui {

QString FromCp1252(const std::string& text) { return QString::fromStdString(base::Cp1252ToUtf8(text)); }

void MapFormatPage(QPainter& painter, const PrintFormat& format) {
  QPaintDevice* device = painter.device();
  painter.setViewport(0, 0, device->width(), device->height());
  painter.setWindow(0, 0, std::max<int>(format.deviceWidth, 1), std::max<int>(format.deviceHeight, 1));
}

void DrawPrintedText(QPainter& painter, const PrintObject& object, const std::string& text, int yOffset) {
  // The font record is in the format's units; on a painter whose window is those units the
  // device's own resolution gives the record's height.
  painter.setFont(platform::ToQFont(object.font, painter.device()->logicalDpiY()));
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  const int far = 1 << 20;
  painter.drawText(QRect(object.left, object.top + yOffset, far, far),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, FromCp1252(text));
}

void SetUpPdf(QPrinter& printer, const PrintFormat& format, const QString& fileName) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(fileName);
  printer.setCreator(QStringLiteral("Korven"));
  printer.setDocName(QStringLiteral("KORVEN"));
  if (format.pageWidthMm > 0 && format.pageHeightMm > 0) {
    QPageSize size(QSizeF(format.pageWidthMm, format.pageHeightMm), QPageSize::Millimeter);
    printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
  }
}

bool PrintRecords(QPrinter& printer, const PrintFormat& format, int recordCount,
                  const PrintJob::FetchRecord& fetch, std::string* message) {
  printer.setDocName(QStringLiteral("KORVEN"));
  PrintJob job(format, recordCount, format.deviceHeight);
  QPainter painter;
  if (!painter.begin(&printer)) {
    *message = "Der Drucker kann nicht gestartet werden.";
    return false;
  }
  for (int page = 1; job.HasPage(page); ++page) {
    if (page > 1) printer.newPage();
    MapFormatPage(painter, format);
    job.PrintPage(page, fetch, [&](const PrintObject& object, const std::string& text, int yOffset) {
      DrawPrintedText(painter, object, text, yOffset);
    });
  }
  painter.end();
  return true;
}

}  // namespace print::ui
