#include "print/ui/letter_render.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QBuffer>
#include <QTextDocumentWriter>
#include <QTextLayout>
#include <vector>

#include "platform/file_bytes.h"
#include "print/core/sheets.h"

namespace print::ui {

namespace {

namespace din = din5008;

const QString kFace = QStringLiteral("DejaVu Sans");
constexpr double kBodyPoints = 11, kAddressPoints = 10, kReturnPoints = 7, kHeadPoints = 14, kSenderPoints = 9;

QFont Font(double points, bool bold = false) {
  QFont f(kFace);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferNoShaping);  // no ligature glyphs: the PDF's text stays searchable
  return f;
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The font made smaller where a line would reach past `widthMm` (a long name in the address
// field); the same on paper and in the document.
QFont Fitted(const QFont& font, const QString& text, double widthMm) {
  QFont probe = font;
  probe.setPixelSize(1000);
  const double mm = QFontMetricsF(probe).horizontalAdvance(text) / 1000 * font.pointSizeF() * 25.4 / 72;
  if (mm <= widthMm) return font;
  QFont smaller = font;
  smaller.setPointSizeF(font.pointSizeF() * widthMm / mm * 0.98);
  return smaller;
}

// The text after the address: subject, salutation, body, closing and signature, in the order
// they stand, for both the printed letter and the document.
struct Paragraph {
  QString text;
  QFont font;
  double spaceBeforeMm = 0;
};

std::vector<Paragraph> TextOf(const Letter& l) {
  std::vector<Paragraph> out;
  const double line = kBodyPoints * 1.17 * 25.4 / 72;  // one empty line
  if (!l.subject.empty()) out.push_back({Q(l.subject), Font(kBodyPoints, true), 0});
  out.push_back({Q(l.salutation), Font(kBodyPoints), out.empty() ? 0 : 2 * line});
  for (const std::string& p : l.paragraphs)
    out.push_back({Q(p).replace('\n', QChar::LineSeparator), Font(kBodyPoints), line});
  if (!l.closing.empty()) out.push_back({Q(l.closing), Font(kBodyPoints), line});
  if (!l.signature.empty()) out.push_back({Q(l.signature), Font(kBodyPoints), 3 * line});
  return out;
}

// ---- on paper ----

class LetterPainter {
 public:
  LetterPainter(QPainter& painter, QPrinter& printer) : painter_(painter), printer_(printer) {
    perMm_ = printer.resolution() / 25.4;
  }
  double Px(double mm) const { return mm * perMm_; }

  // A line of text whose top is at (x, y) mm, set smaller when it would reach past right mm.
  void Line(double x, double y, const QString& text, const QFont& font, double right = 0) {
    QFont f = font;
    QFontMetricsF m(f, &printer_);
    if (right > x && m.horizontalAdvance(text) > Px(right - x)) {
      f.setPointSizeF(f.pointSizeF() * Px(right - x) / m.horizontalAdvance(text) * 0.98);
      m = QFontMetricsF(f, &printer_);
    }
    painter_.setFont(f);
    painter_.drawText(QPointF(Px(x), Px(y) + m.ascent()), text);
  }
  // Lines one under the other from y; returns the y after the last.
  double Lines(double x, double y, const std::vector<std::string>& lines, const QFont& font, double right = 0) {
    const double step = QFontMetricsF(font, &printer_).lineSpacing() / perMm_;
    for (const std::string& line : lines) {
      Line(x, y, Q(line), font, right);
      y += step;
    }
    return y;
  }

  void Marks() {
    QPen pen(Qt::black);
    pen.setWidthF(Px(0.2));
    painter_.setPen(pen);
    for (double y : din::kFoldMarks) painter_.drawLine(QPointF(Px(3), Px(y)), QPointF(Px(8), Px(y)));
    painter_.drawLine(QPointF(Px(3), Px(din::kHoleMark)), QPointF(Px(10), Px(din::kHoleMark)));
  }

  // The first page's fixed parts: letterhead, return line, address, date.
  void Head(const Letter& l) {
    Marks();
    if (!l.senderLines.empty()) {
      Line(din::kTextLeft, din::kLetterheadTop, Q(l.senderLines.front()), Font(kHeadPoints, true), din::kTextRight);
      std::vector<std::string> rest(l.senderLines.begin() + 1, l.senderLines.end());
      Lines(din::kTextLeft, din::kLetterheadTop + 7, rest, Font(kSenderPoints), din::kTextRight);
      // The sender line over the address, in the lower part of the upper zone.
      Line(din::kTextLeft, din::kAddressArea.y + din::kReturnZone - 5, Q(l.returnLine), Font(kReturnPoints),
           din::kAddressArea.Right() - 1);
    }
    Lines(din::kTextLeft, din::kAddressZone.y, l.address, Font(kAddressPoints), din::kAddressZone.Right() - 1);
    Line(din::kInfoLeft, din::kInfoTop, QStringLiteral("Datum: ") + Q(l.date), Font(kSenderPoints), din::kTextRight);
  }

  // The text after the address, from y on, page by page; each new page starts at 20 mm.
  void Text(const Letter& l, double y) {
    // The document is laid out at the screen's resolution and drawn scaled to the printer's:
    // its lengths are then all in screen pixels, fonts included.
    QTextDocument doc;
    const double screenDpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96;
    const double docPerMm = screenDpi / 25.4;
    const double scale = perMm_ / docPerMm;
    doc.setDocumentMargin(0);
    doc.setTextWidth((din::kTextRight - din::kTextLeft) * docPerMm);
    QTextCursor cursor(&doc);
    bool first = true;
    for (const Paragraph& p : TextOf(l)) {
      QTextBlockFormat block;
      block.setTopMargin(p.spaceBeforeMm * docPerMm);
      QTextCharFormat chars;
      chars.setFont(p.font);
      if (first) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(chars);
      } else {
        cursor.insertBlock(block, chars);
      }
      cursor.insertText(p.text, chars);
      first = false;
    }
    // The lines one by one, so a page is cut only between two lines and each line's text is
    // on one page only (a clipped line would still be in the PDF's text).
    struct Line {
      QTextLine line;
      QPointF block;  // where its block stands in the document
      double top, bottom;
    };
    std::vector<Line> lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
      const QPointF at = doc.documentLayout()->blockBoundingRect(b).topLeft();
      QTextLayout* layout = b.layout();
      for (int i = 0; i < layout->lineCount(); ++i) {
        QRectF r = layout->lineAt(i).rect().translated(at);
        lines.push_back({layout->lineAt(i), at, r.top(), r.bottom()});
      }
    }
    double from = 0;
    size_t next = 0;
    while (next < lines.size()) {
      const double room = (din::kBottom - y) * docPerMm;
      painter_.save();
      painter_.translate(Px(din::kTextLeft), Px(y));
      painter_.scale(scale, scale);
      painter_.translate(0, -from);
      painter_.setPen(Qt::black);
      // A line higher than a page still gets one.
      bool first = true;
      while (next < lines.size() && (first || lines[next].bottom - from <= room)) {
        lines[next].line.draw(&painter_, lines[next].block);
        ++next;
        first = false;
      }
      painter_.restore();
      if (next < lines.size()) {
        from = lines[next].top;
        printer_.newPage();
        Marks();
        y = 20;
      }
    }
  }

 private:
  QPainter& painter_;
  QPrinter& printer_;
  double perMm_ = 1;
};

}  // namespace

bool PrintLetters(QPrinter& printer, int count, const LetterAt& letterAt, std::string* message) {
  printer.setDocName(QStringLiteral("KORVEN"));
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  printer.setFullPage(true);  // positions from the paper's corner
  QPainter painter;
  if (!painter.begin(&printer)) {
    *message = "Der Drucker kann nicht gestartet werden.";
    return false;
  }
  LetterPainter letters(painter, printer);
  for (int i = 0; i < count; ++i) {
    if (i > 0) printer.newPage();
    const Letter letter = letterAt(i);
    letters.Head(letter);
    letters.Text(letter, din::kSubjectTop);
  }
  painter.end();
  return true;
}

bool WriteLettersOdt(const QString& fileName, int count, const LetterAt& letterAt, std::string* message) {
  // Writer places the text from the page's top margin on (2 cm, 2 cm at the left, by Writer's
  // defaults for A4); the parts stand where form B puts them by the space before each.
  constexpr double kTopMargin = 20, kLeftMargin = 20;
  QTextDocument doc;
  doc.setDefaultFont(Font(kBodyPoints));
  QTextCursor cursor(&doc);
  // Block margins are pixels of 1/96 inch: Qt's ODF writer turns them into points.
  auto mmToPx = [](double mm) { return mm * 96 / 25.4; };
  auto lineMm = [](double points) { return points * 1.17 * 25.4 / 72; };
  bool firstBlock = true;
  auto add = [&](const QString& text, const QFont& font, double topMm, double leftMm, bool pageBreak = false) {
    QTextBlockFormat block;
    block.setTopMargin(mmToPx(std::max(topMm, 0.0)));
    block.setLeftMargin(mmToPx(std::max(leftMm, 0.0)));
    if (pageBreak) block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCharFormat chars;
    chars.setFont(font);
    if (firstBlock) {
      cursor.setBlockFormat(block);
      cursor.setBlockCharFormat(chars);
      firstBlock = false;
    } else {
      cursor.insertBlock(block, chars);
    }
    cursor.insertText(text, chars);
  };
  for (int i = 0; i < count; ++i) {
    const Letter l = letterAt(i);
    // y of the next line's top as Writer lays them out, to reach each part's place.
    double y = kTopMargin;
    const bool pageBreak = i > 0;
    bool broke = false;
    auto at = [&](double wantedMm, double points) {
      double space = wantedMm - y;
      y = std::max(wantedMm, y) + lineMm(points);
      return space;
    };
    auto breakHere = [&] {
      bool b = pageBreak && !broke;
      broke = true;
      return b;
    };
    double left = din::kTextLeft - kLeftMargin;
    if (!l.senderLines.empty()) {
      add(Q(l.senderLines.front()), Font(kHeadPoints, true), at(din::kLetterheadTop, kHeadPoints), left, breakHere());
      for (size_t k = 1; k < l.senderLines.size(); ++k)
        add(Q(l.senderLines[k]), Font(kSenderPoints), at(y, kSenderPoints), left);
      add(Q(l.returnLine), Font(kReturnPoints), at(din::kAddressArea.y + din::kReturnZone - 5, kReturnPoints), left);
    }
    bool firstLine = true;
    for (const std::string& line : l.address) {
      double wanted = firstLine ? din::kAddressZone.y : y;
      add(Q(line), Fitted(Font(kAddressPoints), Q(line), din::kAddressZone.Right() - 1 - din::kTextLeft),
          at(wanted, kAddressPoints), left, breakHere());
      firstLine = false;
    }
    add(QStringLiteral("Datum: ") + Q(l.date), Font(kSenderPoints), at(std::max(y, din::kSubjectTop - 10), kSenderPoints),
        din::kInfoLeft - kLeftMargin, breakHere());
    bool firstText = true;
    for (const Paragraph& p : TextOf(l)) {
      double wanted = firstText ? din::kSubjectTop : y + p.spaceBeforeMm;
      add(p.text, p.font, at(wanted, p.font.pointSizeF()), left, breakHere());
      firstText = false;
    }
  }
  // Written whole into memory first, then put in place through a temporary file: a full disk or
  // a kill never leaves a broken document where the user's earlier one stood.
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  QTextDocumentWriter writer(&bytes, "ODF");
  if (!writer.write(&doc) ||
      platform::WriteFileBytesSafely(fileName.toStdString(), bytes.data().toStdString()) != 0) {
    *message = "Die Datei " + fileName.toStdString() + " kann nicht geschrieben werden.";
    return false;
  }
  return true;
}

}  // namespace print::ui
