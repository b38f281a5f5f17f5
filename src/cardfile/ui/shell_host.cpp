#include "cardfile/ui/shell_host.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "shell/core/frame_controller.h"

namespace cardfile::ui {

ShellHost::ShellHost(shell::FrameController* frame, std::string startDirectory)
    : frame_(frame), startDirectory_(std::move(startDirectory)) {}

void ShellHost::ShowProgress(const std::string& text) {
  // The hint area of the status line; the frame repaints it at once.
  if (frame_) frame_->setHint(text);
}

void ShellHost::SetWaitCursor(bool on) {
  if (on) {
    if (waitDepth_++ == 0) {
      if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor);
      keyPressed_ = false;
      lastLook_ = std::chrono::steady_clock::now();
      if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    }
  } else if (waitDepth_ > 0 && --waitDepth_ == 0) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
    // The keys that stopped the work now reach their windows, in the order they were typed.
    std::vector<HeldEvent> held;
    held.swap(held_);
    for (HeldEvent& h : held)
      if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
  }
}

namespace {

// Whether an input event goes to a question or menu shown over the work (the file-error
// prompt, a message box, a popup): those must be answerable while the work waits for them.
bool ForAnOpenQuestion(QObject* receiver) {
  QWidget* top = QApplication::activePopupWidget();
  if (!top) top = QApplication::activeModalWidget();
  if (!top) return false;
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window == top->windowHandle();
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window() == top;
  return false;
}

}  // namespace

bool ShellHost::eventFilter(QObject* watched, QEvent* event) {
  if (waitDepth_ == 0) return QObject::eventFilter(watched, event);
  QEvent::Type t = event->type();
  bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::Shortcut;
  bool click = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick;
  if ((key || click) && ForAnOpenQuestion(watched)) return QObject::eventFilter(watched, event);
  // During long work a key press stops the fill. The key is held back until the work has
  // ended and then handed on: it waits, as in an input queue, instead of being lost.
  if (key) {
    if (t != QEvent::KeyRelease) keyPressed_ = true;
    held_.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
    return true;
  }
  if (click) return true;
  return QObject::eventFilter(watched, event);
}

bool ShellHost::KeyPressWaiting() {
  // Look into the event queue now and then, not for every record.
  auto now = std::chrono::steady_clock::now();
  if (now - lastLook_ > std::chrono::milliseconds(50)) {
    lastLook_ = now;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  return keyPressed_;
}

void ShellHost::Beep() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

int ShellHost::ScreenWidth() {
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = gui->primaryScreen()) return s->geometry().width();
  return 640;
}

void ShellHost::SetSearchText(const std::string& text) {
  if (frame_) frame_->setSearchText(text);
}

void ShellHost::ShowCounts(long selected, long total) {
  if (frame_) frame_->showCounts(selected, total);
}

void ShellHost::ShowListTitle(const std::string& title) {
  if (frame_) frame_->showListTitle(title);
}

void ShellHost::EnableTool(CardTool tool, bool enabled) {
  if (!frame_) return;
  switch (tool) {
    case CardTool::kCopy: frame_->enableTool(shell::kCopyButton, enabled); break;
    case CardTool::kDelete: frame_->enableTool(shell::kDeleteButton, enabled); break;
    case CardTool::kSearchNext: frame_->enableTool(shell::kSearchNextButton, enabled); break;
  }
}

}  // namespace cardfile::ui
