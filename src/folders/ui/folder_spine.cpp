#include "folders/ui/folder_spine.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "folders/core/binder.h"
#include "folders/ui/pictures.h"

namespace folders::ui {

FolderSpine::FolderSpine(int index, const QString& caption, QWidget* parent) : QAbstractButton(parent), index_(index) {
  setFixedSize(kSpineWidth, kSpineHeight);
  setCaption(caption);
  // "idc_hand3": the hand that takes a binder from the shelf.
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("spine%1").arg(index));
  // Keyboard and screen readers press the spine like a button; the mouse opens it with a
  // double click, as a binder is taken from a shelf.
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

void FolderSpine::setCaption(const QString& caption) {
  setText(caption);
  setAccessibleName(QStringLiteral("Ordner %1: %2").arg(index_).arg(caption));
  setToolTip(caption);
  update();
}

void FolderSpine::doubleClickAt(int x, int y) {
  const int target = SpineForClick(index_, x);
  if (target != index_) {
    emit passOn(index_, y);
    return;
  }
  open();
}

void FolderSpine::open() {
  hide();
  if (parentWidget()) parentWidget()->update();
  QPointer<FolderSpine> self(this);
  emit openFolder(index_);
  if (!self) return;
  pressed_ = true;
  show();
  setFocus();
}

bool FolderSpine::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void FolderSpine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawSpine(p, index_, text(), pressed_, hasFocus(), index_ < 4);
}

void FolderSpine::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void FolderSpine::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void FolderSpine::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  doubleClickAt(event->position().toPoint().x(), event->position().toPoint().y());
}

void FolderSpine::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

SpineRow::SpineRow(QWidget* parent, QPoint topLeft, const std::array<QString, 4>& captions,
                   std::function<void(int)> open)
    : QObject(parent), open_(std::move(open)) {
  // Created from the fourth to the first, so each lies over the next one's left edge.
  for (int i = 4; i >= 1; --i) {
    auto* spine = new FolderSpine(i, captions[i - 1], parent);
    spine->move(topLeft.x() + kSpineStep * (i - 1), topLeft.y());
    spine->show();
    spines_[i - 1] = spine;
    connect(spine, &FolderSpine::passOn, this, [this](int index, int y) {
      if (index < 4) spines_[index]->doubleClickAt(0, y);
    });
    connect(spine, &FolderSpine::openFolder, this, [this](int index) {
      if (open_) open_(index);
      for (FolderSpine* s : spines_)
        if (s) s->update();
    });
  }
  for (int i = 1; i < 4; ++i) QWidget::setTabOrder(spines_[i - 1], spines_[i]);
}

}  // namespace folders::ui
