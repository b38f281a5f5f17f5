// The main window's bars: the tool bar of 18 picture buttons, the letter bar "A" … "Z" and the
// status line with its four areas. They draw what the frame's logic holds and report the
// mouse to it.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <array>

namespace shell {

class FrameController;

class ToolBarWidget : public QWidget {
  Q_OBJECT
 public:
  ToolBarWidget(FrameController* frame, QWidget* parent);
  QSize sizeHint() const override;
  FrameController* frame() const { return frame_; }
  static constexpr int kCellHeight = 26;
  // The picture of button index in a state (0 enabled, 1 pressed, 2 disabled).
  QPixmap picture(int index, int state) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  FrameController* frame_;
  // Normal, pressed and disabled pictures per button (200, 300 and 400 + index).
  std::array<std::array<QPixmap, 3>, 18> pictures_;
  int hovered_ = -2;
};

class LetterBar : public QWidget {
  Q_OBJECT
 public:
  LetterBar(FrameController* frame, QWidget* parent);
  static constexpr int kHeight = 22;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  FrameController* frame_;
  std::array<QWidget*, 26> buttons_{};
};

class StatusLineWidget : public QWidget {
  Q_OBJECT
 public:
  StatusLineWidget(FrameController* frame, QWidget* parent);
  static constexpr int kHeight = 22;
  FrameController* frame() const { return frame_; }
  // The x positions of the four areas: the fixed ones, moved right where the font needs it.
  std::array<int, 4> areaPositions() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameController* frame_;
};

}  // namespace shell
