/*
 * Builds a modal-style box of icon, name, version and OK button around a small view that scrolls
 * the credits upwards without end. The view reads its lines once at construction; from then on its
 * own timer moves a single pixel offset, and painting derives each line's place from that offset
 * alone.
 */
#include "shell/widgets/about_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/strings.h"
#include "shell/widgets/pictures.h"

namespace shell {

CreditsView::CreditsView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("credits"));
  // The ids must run without a gap: the first one that has no string ends the credits.
  for (int id = resources::kFirstCreditLine; resources::HasString(id); ++id) {
    std::string_view line = resources::StringText(id);
    lines_ << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  }
  setFixedSize(300, 110);
  // paintEvent draws only text, so the blue ground and the erasing of the previous step both
  // depend on this fill.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 96));
  pal.setColor(QPalette::WindowText, QColor(255, 255, 160));
  setPalette(pal);
  connect(&timer_, &QTimer::timeout, this, &CreditsView::step);
  timer_.start(40);
}

void CreditsView::step() {
  int lineHeight = fontMetrics().height() + 2;
  // A round is the height of the text plus that of the view. Ten lines of 18 pixels in the 110
  // pixel view make 290 steps, so the last line has left at the top before the first enters at the
  // bottom.
  int total = static_cast<int>(lines_.size()) * lineHeight + height();
  offset_ = (offset_ + 1) % std::max(total, 1);
  update();
}

void CreditsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  int lineHeight = fontMetrics().height() + 2;
  int y = height() - offset_;
  for (const QString& line : lines_) {
    // A line partly outside is still drawn: 18 pixels high at y = -17, it shows its last pixel
    // row.
    if (y > -lineHeight && y < height())
      p.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
    y += lineHeight;
  }
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_INFO"));
  setWindowTitle(QStringLiteral("Info über Korven"));
  auto* icon = new QLabel(this);
  icon->setPixmap(Picture(QStringLiteral(":/pictures/korven.svg"), QSize(64, 64)));
  icon->setAccessibleName(QStringLiteral("Bild: Korven"));
  icon->setAlignment(Qt::AlignCenter);
  auto* name = new QLabel(QStringLiteral("Sunmeadow´s Korven"), this);
  name->setObjectName(QStringLiteral("name"));
  QFont big = name->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  name->setFont(big);
  name->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel(QStringLiteral("Version 1.1"), this);
  version->setObjectName(QStringLiteral("version"));
  version->setAlignment(Qt::AlignCenter);
  auto* credits = new CreditsView(this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(icon);
  layout->addWidget(name);
  layout->addWidget(version);
  layout->addWidget(credits, 0, Qt::AlignHCenter);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace shell
