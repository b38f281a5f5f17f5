#include "print/ui/print_render.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "base/charset.h"
#include "platform/qt_font.h"

namespace print::ui {

namespace {

QByteArray KeyOf(const LogFont& font) {
  auto bytes = font.Bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QString FromCp1252(const std::string& text) { return QString::fromStdString(base::Cp1252ToUtf8(text)); }

void MapFormatPage(QPainter& painter, const PrintFormat& format) {
  QPaintDevice* device = painter.device();
  painter.setViewport(0, 0, device->width(), device->height());
  // A format 2000 units wide on a device of 4000 pixels draws each unit 2 pixels wide. The minimum
  // of 1 keeps an empty format from giving a scale without a size.
  painter.setWindow(0, 0, std::max<int>(format.deviceWidth, 1), std::max<int>(format.deviceHeight, 1));
}

QFont PrintFont(const LogFont& font, int dpi) {
  QFont f = platform::ToQFont(font, dpi);
  // Without shaping Latin text keeps one glyph a letter: no "ﬄ" in the PDF's text.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

int MeasuredLineHeight(const LogFont& font) {
  static QHash<QByteArray, double> perEm;  // line spacing per unit of character height, by face
  LogFont face = font;
  face.height = -100;
  QByteArray key = KeyOf(face);
  auto it = perEm.find(key);
  if (it == perEm.end()) {
    QFont probe = PrintFont(face, 72);
    probe.setPixelSize(100);
    it = perEm.insert(key, QFontMetricsF(probe).lineSpacing() / 100.0);
  }
  const int em = platform::CharacterHeight(font);
  return std::max(1, static_cast<int>(std::ceil(em * it.value())));
}

void DrawPrintedText(QPainter& painter, const PrintFormat& format, const PrintObject& object, const std::string& text,
                     int xOffset, int yOffset, int textRight) {
  // The font record is in the format's units; on a painter whose window is those units the
  // device's own resolution gives the record's height.
  const LogFont font = PrintedFont(object.font, format);
  const QFont qfont = PrintFont(font, painter.device()->logicalDpiY());
  painter.setFont(qfont);
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  const int x = object.left + xOffset;
  const int room = textRight > 0 ? textRight - object.left : 0;
  const QString all = FromCp1252(text);
  if (!all.contains('\n') && room <= 0) {
    const int far = 1 << 20;
    painter.drawText(QRect(x, object.top + yOffset, far, far), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, all);
    return;
  }
  // Line by line, each at the measured line height, so the block height counted for the
  // object is what it takes.
  const int lineHeight = MeasuredLineHeight(font);
  const QFontMetricsF metrics(qfont, painter.device());
  // Metrics are device pixels at the font's device size, which is the record's units here.
  int y = object.top + yOffset;
  for (const QString& line : all.split('\n')) {
    const double width = metrics.horizontalAdvance(line);
    if (room > 0 && width > room) {
      QFont smaller = qfont;
      smaller.setPointSizeF(qfont.pointSizeF() * room / width * 0.98);
      painter.setFont(smaller);
    }
    painter.drawText(QPointF(x, y + metrics.ascent()), line);
    if (room > 0 && width > room) painter.setFont(qfont);
    y += lineHeight;
  }
}

void SetPageOf(QPrinter& printer, const PrintFormat& format) {
  if (format.pageWidthMm > 0 && format.pageHeightMm > 0) {
    // Envelopes are wider than high: their page is set up landscape.
    const bool landscape = format.pageWidthMm > format.pageHeightMm;
    QSizeF portrait = landscape ? QSizeF(format.pageHeightMm, format.pageWidthMm)
                                : QSizeF(format.pageWidthMm, format.pageHeightMm);
    QPageSize size(portrait, QPageSize::Millimeter);
    printer.setPageLayout(
        QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    // Positions count from the paper's corner, whatever margins a printer insists on.
    printer.setFullPage(true);
  }
}

void SetUpPdf(QPrinter& printer, const PrintFormat& format, const QString& fileName) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(fileName);
  printer.setCreator(QStringLiteral("Korven"));
  printer.setDocName(QStringLiteral("KORVEN"));
  SetPageOf(printer, format);
  // A list prints within the margins a printer keeps free, as it does through the print dialog.
  printer.setFullPage(false);
  printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Point);
}

QMarginsF PrintableMarginsMm(const QPrinter& printer, const PrintFormat& format) {
  if (printer.fullPage() || MarksLabels(format)) return QMarginsF();
  return printer.pageLayout().margins(QPageLayout::Millimeter);
}

KeepPageLayout::KeepPageLayout(QPrinter& printer)
    : printer_(printer), layout_(printer.pageLayout()), fullPage_(printer.fullPage()) {}

KeepPageLayout::~KeepPageLayout() {
  printer_.setFullPage(fullPage_);
  printer_.setPageLayout(layout_);
}

bool PrintRecords(QPrinter& printer, const PrintFormat& format, int recordCount,
                  const PrintJob::FetchRecord& fetch, std::string* message, const PrintOptions& options) {
  printer.setDocName(QStringLiteral("KORVEN"));
  PrintJob job = options.grid ? PrintJob(format, recordCount, *options.grid)
                              : PrintJob(format, recordCount, format.deviceHeight, MeasuredLineHeight);
  job.SkipSlots(options.skipSlots);
  // A sheet of labels is placed from the paper's corner; a list lies within the margins.
  std::optional<KeepPageLayout> keep;
  if (MarksLabels(format) && !printer.fullPage()) {
    keep.emplace(printer);
    printer.setFullPage(true);
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    *message = "Der Drucker kann nicht gestartet werden.";
    return false;
  }
  const int textRight = job.Grid().textRight;
  for (int page = 1; job.HasPage(page); ++page) {
    if (page > 1) printer.newPage();
    MapFormatPage(painter, format);
    job.PrintPage(page, fetch, [&](const PrintObject& object, const std::string& text, int xOffset, int yOffset) {
      DrawPrintedText(painter, format, object, text, xOffset, yOffset, textRight);
    });
  }
  painter.end();
  return true;
}

BlockGrid LabelGrid(const LabelSheet& sheet) {
  BlockGrid grid;
  grid.across = sheet.columns;
  grid.down = sheet.rows;
  grid.pitchX = sheet.pitchX * kUnitsPerMm;
  grid.pitchY = sheet.pitchY * kUnitsPerMm;
  grid.textRight = Units(sheet.left + sheet.labelWidth - 2);
  return grid;
}

BlockGrid EnvelopeGrid(const EnvelopeSize& envelope) {
  BlockGrid grid;
  grid.pitchY = envelope.height * kUnitsPerMm;
  grid.textRight = Units(EnvelopeWindow(envelope).Right() - 2);
  return grid;
}

}  // namespace print::ui
