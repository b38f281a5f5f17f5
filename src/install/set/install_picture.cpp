// korven-install-picture OUT.bmp ICON.svg: draws the picture at the top of the installer's
// window (a Windows bitmap, as INSTALL.INI's BITMAP names it) for Korven's installation set.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Returns 2 for a wrong argument count and 1 when the bitmap cannot be written. The application
// object comes first: drawing text needs it, and it takes Qt's own options out of argc before the
// count is checked.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: korven-install-picture AUSGABE.bmp SYMBOL.svg\n");
    return 2;
  }
  QImage image(480, 120, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 480, 120);
  g.setColorAt(0, QColor(250, 245, 225));
  g.setColorAt(1, QColor(215, 230, 250));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(QColor(10, 40, 110), 3));
  // The outline runs from 1 to 478 across, which keeps the 3-pixel pen from being cut off at the
  // right edge.
  p.drawRect(image.rect().adjusted(1, 1, -2, -2));
  QSvgRenderer icon(QString::fromLocal8Bit(argv[2]));
  // An unreadable SVG just leaves its place empty.
  if (icon.isValid()) icon.render(&p, QRectF(16, 16, 88, 88));
  QFont title = p.font();
  title.setPixelSize(44);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(10, 40, 110));
  p.drawText(QRect(120, 14, 350, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Korven"));
  QFont sub = p.font();
  sub.setPixelSize(17);
  sub.setBold(false);
  p.setFont(sub);
  p.drawText(QRect(122, 70, 350, 30), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromUtf8("Adressverwaltung · Version 1.1"));
  p.end();
  // The format is given explicitly, so the ending of the output name does not matter.
  if (!image.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
    std::fprintf(stderr, "korven-install-picture: %s kann nicht geschrieben werden\n", argv[1]);
    return 1;
  }
  return 0;
}
