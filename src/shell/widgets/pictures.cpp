/*
 * Renders SVG resources into pixmaps and icons; NumberedPicture and ProgramIcon go through
 * Picture, which registers the resources itself, so callers need no set-up call.
 */
#include "shell/widgets/pictures.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library: register them before the first use.
static void InitKorvenResources() { Q_INIT_RESOURCE(korven); }

namespace shell {

void EnsureResources() {
  static bool done = (InitKorvenResources(), true);
  (void)done;
}

QPixmap Picture(const QString& path, QSize size) {
  EnsureResources();
  qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(size * ratio);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(path);
  // An unreadable picture leaves the pixmap transparent at its full size. Drawing comes before the
  // pixel ratio is set, so the SVG fills all device pixels: 48 × 64 at ratio 2 gives 96 × 128.
  if (renderer.isValid()) {
    QPainter p(&pixmap);
    renderer.render(&p);
  }
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QPixmap NumberedPicture(int id, QSize size) {
  return Picture(QStringLiteral(":/pictures/delete_%1.svg").arg(id), size);
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int s : {16, 24, 32, 48, 64}) icon.addPixmap(Picture(QStringLiteral(":/pictures/korven.svg"), QSize(s, s)));
  return icon;
}

}  // namespace shell
