// FolderSpine: one of the four standing binders, 56 × 116, on the record form and on the
// shelf. A double click opens its folder; a keyboard user presses Space or Enter. The first
// three lie over the next one's left 16 pixels; a click there is passed on to that one.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <array>
#include <functional>

namespace folders::ui {

class FolderSpine : public QAbstractButton {
  Q_OBJECT
 public:
  FolderSpine(int index, const QString& caption, QWidget* parent);

  int index() const { return index_; }
  QString caption() const { return text(); }
  void setCaption(const QString& caption);
  bool pressedFlag() const { return pressed_; }
  // The double click at x: opens this folder, or passes the click on (passOn).
  void doubleClickAt(int x, int y);

  QSize sizeHint() const override { return QSize(56, 116); }

 signals:
  // The double click fell on a neighbour's part of the spine: the parent hands it on to the
  // spine with the next index.
  void passOn(int index, int y);
  // The spine's folder is to open.
  void openFolder(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void open();

  int index_;
  bool pressed_ = false;
};

// Four spines standing 40 pixels apart from (x, y) in parent, each passing covered clicks on
// to the next; open(folder) runs when one is opened, and all four are repainted afterwards.
class SpineRow : public QObject {
  Q_OBJECT
 public:
  SpineRow(QWidget* parent, QPoint topLeft, const std::array<QString, 4>& captions, std::function<void(int)> open);
  FolderSpine* spine(int index) const { return spines_[index - 1]; }

 private:
  std::array<FolderSpine*, 4> spines_{};
  std::function<void(int)> open_;
};

}  // namespace folders::ui
