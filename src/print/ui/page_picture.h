// The page picture of the designer (DLG_FORMAT) and of the preview (DLG_ANSEHEN): the printer
// page scaled into the place of control 102, drawn with the format's device units as the
// painter's window. In designer mode it shows the grid and the objects in their colours and
// takes the mouse for placing, moving, deleting and dragging grid lines; in preview mode it
// shows the first printed page.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "print/core/print_job.h"
#include "print/ui/print_render.h"

namespace print::ui {

class PagePicture : public QWidget {
  Q_OBJECT
 public:
  enum class Mode { kNone, kPlaceField, kPlaceText, kDelete, kColumnLines, kRowLines };

  PagePicture(PrintFormat& format, bool designer, QWidget* parent = nullptr);

  // Pixels per 10 mm, from the room for the picture (the dialog's 160 × 220 dialog units).
  void setRoom(QSize room);
  void setZoomed(bool zoomed);
  bool zoomed() const { return zoomed_; }
  void setMode(Mode mode);
  Mode mode() const { return mode_; }

  // Logical (device-unit) point of a widget point, and back.
  QPoint toLogical(QPoint widgetPoint) const;
  QPoint toWidget(QPoint logical) const;

  // The preview's records: how many the list holds and how to fetch one.
  std::function<bool(int position, DataFieldValues* values)> fetch;
  // The preview's grid and first free place, when not the format's own (label sheets).
  PrintOptions options;
  // What the designer asks when a text is placed (nothing placed when it answers nothing),
  // and the data field to place (its label, its number 1 …).
  std::function<std::optional<std::string>()> askText;
  std::function<std::pair<std::string, int>()> chosenField;
  // Called with a row and column (0 outside the grid) as the mouse moves; and after a double
  // click on an object (its index); and when a mode has ended.
  std::function<void(int row, int column)> onCell;
  std::function<void(int object)> onEdit;
  std::function<void()> onModeEnded;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void updateSize();
  void endMode();
  Cell cellAt(QPoint widgetPoint) const;

  PrintFormat& format_;
  bool designer_;
  bool zoomed_ = false;
  int scale_ = 10;  // pixels per 10 mm
  Mode mode_ = Mode::kNone;
  int dragObject_ = -1;
  int dragLine_ = 0;
  QRect dragRect_;
};

}  // namespace print::ui
