/*
 * Gives Qt's accessibility a tree for bars that paint their own contents. A factory, installed
 * once, wraps each tool bar or status line in an interface, which makes child interfaces for its
 * buttons or areas on demand and keeps their ids until it goes. The children store no texts or
 * states but read them through the bar from the frame controller at each request. The notify
 * functions go the other way: after the frame's data has changed they look up the interface and
 * send Qt an event for the child concerned.
 */
#include "shell/widgets/bars_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "shell/core/frame_controller.h"
#include "shell/widgets/bars.h"

namespace shell {
namespace {

// A piece of a drawn bar that has no widget of its own: it lives as long as its bar and asks the
// bar for everything it shows.
class BarPieceAccessible : public QAccessibleInterface {
 public:
  // index is the piece's number in the bar's own data, which for the tool bar can differ from its
  // position among the children.
  BarPieceAccessible(QWidget* bar, int index) : bar_(bar), index_(index) {}
  int index() const { return index_; }

  // The QPointer turns null when the bar is destroyed, so a piece that a client still holds
  // answers as invalid instead of reaching into a dead widget.
  bool isValid() const override { return !bar_.isNull(); }
  // A piece has no QObject behind it, so Qt cannot derive window or parent from one; both come
  // from the bar.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!bar_) return QRect();
    QRect local = localRect();
    // Accessibility works in screen coordinates, whereas subclasses describe their piece in those
    // of the bar.
    return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
  }

 protected:
  // Called by rect() only after it has checked that the bar still exists, so implementations may
  // use bar_ directly.
  virtual QRect localRect() const = 0;
  QPointer<QWidget> bar_;
  int index_;
};

// A bar whose pieces are interfaces of their own, made when first asked for and registered with
// Qt, which hands them out by id; they go with the bar.
class PiecesOwner {
 protected:
  ~PiecesOwner() {
    // Registered interfaces belong to Qt's cache, so they are removed by id there and not deleted
    // directly.
    for (auto& [index, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  template <class Piece, class Bar>
  QAccessibleInterface* piece(Bar* bar, int index) const {
    // One interface per index: a client that asks twice gets the same object, and events go to the
    // one it already knows.
    auto it = ids_.find(index);
    if (it == ids_.end())
      it = ids_.emplace(index, QAccessible::registerAccessibleInterface(new Piece(bar, index))).first;
    return QAccessible::accessibleInterface(it->second);
  }
  // Mutable because Qt asks for children through const methods, and the first request has to
  // record the new id.
  mutable std::map<int, QAccessible::Id> ids_;
};

// ---- tool bar ----

// The buttons a screen reader lists: every cell but the gaps, in bar order.
std::vector<int> ToolButtonIndexes(const ToolBarModel& model) {
  // With a gap at index 3 the list runs 0, 1, 2, 4, so the child at position 3 is button 4.
  std::vector<int> indexes;
  for (int i = 0; i < kToolButtons; ++i)
    if (model.button(i).state != kToolGap) indexes.push_back(i);
  return indexes;
}

class ToolButtonAccessible : public BarPieceAccessible, public QAccessibleActionInterface {
 public:
  using BarPieceAccessible::BarPieceAccessible;

  QString text(QAccessible::Text t) const override {
    // Only the name has a text; requests for a description, value or help get an empty string.
    if (t != QAccessible::Name || !bar_) return QString();
    return QString::fromStdString(frame()->toolBar().hint(index_));
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!bar_) {
      s.invalid = true;
      return s;
    }
    uint8_t face = frame()->toolBar().button(index_).state;
    s.disabled = face == kToolDisabled;
    s.pressed = face == kToolPressed;
    s.invisible = !bar_->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // With two base classes the action part lies at another address than the object itself, so the
    // cast has to come before the pointer turns into void*.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    return state().disabled ? QStringList() : QStringList{pressAction()};
  }
  void doAction(const QString& name) override {
    // As a click: pressed, then released over the same button.
    if (name != pressAction() || !bar_) return;
    // Takes the same two calls as ToolBarWidget's mouse handlers, so the frame handles it like a
    // real click.
    frame()->toolPress(index_);
    frame()->toolRelease(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return QStringList(); }

 protected:
  QRect localRect() const override {
    // Must match the cell grid in ToolBarWidget::paintEvent. It covers the whole cell, with the
    // margin around the face.
    return QRect(index_ * kToolCellWidth, 0, kToolCellWidth, ToolBarWidget::kCellHeight);
  }

 private:
  // The static cast holds because ToolBarAccessible creates these pieces with a ToolBarWidget.
  // Callers have to check bar_ first.
  FrameController* frame() const { return static_cast<ToolBarWidget*>(bar_.data())->frame(); }
};

class ToolBarAccessible : public QAccessibleWidget, PiecesOwner {
 public:
  explicit ToolBarAccessible(ToolBarWidget* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

  // The list is built afresh for each request, so count and positions follow the model's current
  // gaps.
  int childCount() const override { return static_cast<int>(buttons().size()); }
  QAccessibleInterface* child(int i) const override {
    std::vector<int> indexes = buttons();
    if (i < 0 || i >= static_cast<int>(indexes.size())) return nullptr;
    return piece<ToolButtonAccessible>(bar(), indexes[static_cast<size_t>(i)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    auto* button = dynamic_cast<const ToolButtonAccessible*>(child);
    if (!button) return -1;
    std::vector<int> indexes = buttons();
    // Turns the button number back into a child position, the reverse of child(); with a gap at 3,
    // button 4 gives 3.
    auto it = std::find(indexes.begin(), indexes.end(), button->index());
    return it == indexes.end() ? -1 : static_cast<int>(it - indexes.begin());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // x and y are screen coordinates, as is each child's rect(), so no mapping is needed.
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* c = child(i); c->rect().contains(x, y)) return c;
    return nullptr;
  }
  // The child that shows a button, whatever its position among the children.
  QAccessibleInterface* button(int index) const {
    // A gap has no child to report; NotifyToolButtonChanged relies on the null to send nothing for
    // it.
    if (index < 0 || index >= kToolButtons || bar()->frame()->toolBar().button(index).state == kToolGap) return nullptr;
    return piece<ToolButtonAccessible>(bar(), index);
  }

 private:
  ToolBarWidget* bar() const { return static_cast<ToolBarWidget*>(widget()); }
  std::vector<int> buttons() const { return ToolButtonIndexes(bar()->frame()->toolBar()); }
};

// ---- status line ----

constexpr int kStatusAreas = 4;

// "Ausgewählt: 3", "Einträge: 12", "Liste: Indexsuche", "Hinweis: Menü aktiv"; an area with
// nothing in it is named by its label alone.
QString StatusAreaName(const StatusLine& line, int area) {
  static const char* const labels[kStatusAreas] = {"Ausgewählt", "Einträge", "Liste", "Hinweis"};
  QString value;
  switch (area) {
    // Zero leaves the value empty, so the label stands alone instead of reading "Ausgewählt: 0".
    case 0: if (line.selected > 0) value = QString::number(line.selected); break;
    case 1: if (line.count > 0) value = QString::number(line.count); break;
    case 2: value = QString::fromStdString(line.listTitle); break;
    // Takes area 3. The labels array allows only 0 to 3, which StatusLineAccessible::child
    // ensures.
    default: value = QString::fromStdString(line.hint); break;
  }
  QString label = QString::fromUtf8(labels[area]);
  return value.isEmpty() ? label : label + QStringLiteral(": ") + value;
}

class StatusAreaAccessible : public BarPieceAccessible {
 public:
  using BarPieceAccessible::BarPieceAccessible;

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !bar_) return QString();
    return StatusAreaName(line()->frame()->status(), index_);
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    s.invalid = bar_.isNull();
    // The test of bar_ comes first, since a destroyed bar cannot be asked whether it is visible.
    s.invisible = bar_ && !bar_->isVisible();
    return s;
  }

 protected:
  QRect localRect() const override {
    auto x = line()->areaPositions();
    int left = x[static_cast<size_t>(index_)];
    int right = index_ + 1 < kStatusAreas ? x[static_cast<size_t>(index_ + 1)] : line()->width();
    return QRect(left, 0, std::max(0, right - left), line()->height());
  }

 private:
  StatusLineWidget* line() const { return static_cast<StatusLineWidget*>(bar_.data()); }
};

class StatusLineAccessible : public QAccessibleWidget, PiecesOwner {
 public:
  explicit StatusLineAccessible(StatusLineWidget* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

  int childCount() const override { return kStatusAreas; }
  QAccessibleInterface* child(int i) const override {
    if (i < 0 || i >= kStatusAreas) return nullptr;
    return piece<StatusAreaAccessible>(static_cast<StatusLineWidget*>(widget()), i);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    auto* area = dynamic_cast<const StatusAreaAccessible*>(child);
    // The four areas are always present, so index and child position are the same here.
    return area ? area->index() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < kStatusAreas; ++i)
      if (QAccessibleInterface* c = child(i); c->rect().contains(x, y)) return c;
    return nullptr;
  }
  // Announces only the areas whose text changed since the last time.
  void announceChanges() {
    for (int i = 0; i < kStatusAreas; ++i) {
      QAccessibleInterface* area = child(i);
      QString name = area->text(QAccessible::Name);
      // The remembered names start empty and a name holds at least its label, so the first call
      // announces all four areas.
      if (name == announced_[static_cast<size_t>(i)]) continue;
      announced_[static_cast<size_t>(i)] = name;
      QAccessibleEvent event(area, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
  }

 private:
  std::array<QString, kStatusAreas> announced_;
};

QAccessibleInterface* BarFactory(const QString&, QObject* object) {
  if (auto* bar = qobject_cast<ToolBarWidget*>(object)) return new ToolBarAccessible(bar);
  if (auto* line = qobject_cast<StatusLineWidget*>(object)) return new StatusLineAccessible(line);
  // Null tells Qt that this factory does not know the object, and the search goes on elsewhere.
  return nullptr;
}

}  // namespace

void InstallBarAccessibility() {
  static bool installed = false;
  // Each tool bar and status line calls this from its constructor; only the first call installs
  // the factory.
  if (installed) return;
  installed = true;
  QAccessible::installFactory(BarFactory);
}

void NotifyToolButtonChanged(QWidget* toolBar, int index) {
  if (!QAccessible::isActive()) return;
  // Null for a widget whose interface is of another type, and then nothing is sent.
  auto* bar = dynamic_cast<ToolBarAccessible*>(QAccessible::queryAccessibleInterface(toolBar));
  QAccessibleInterface* button = bar ? bar->button(index) : nullptr;
  if (!button) return;
  QAccessible::State changed;
  // These bits name the states that may have changed, not their new values. A listener reads those
  // from state(), so the model must hold the new state before this is called.
  changed.disabled = true;
  changed.pressed = true;
  QAccessibleStateChangeEvent event(button, changed);
  QAccessible::updateAccessibility(&event);
}

void NotifyStatusLineChanged(QWidget* statusLine) {
  // While no client is active the remembered names stay as they were, so the next active call
  // compares with what was last announced.
  if (!QAccessible::isActive()) return;
  if (auto* line = dynamic_cast<StatusLineAccessible*>(QAccessible::queryAccessibleInterface(statusLine)))
    line->announceChanges();
}

}  // namespace shell
