// The card-file logic's host in the desktop program: what the main window's frame shows for a
// card-file window, and a key watch for long fills.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <vector>

#include "cardfile/core/host.h"

namespace shell {
class FrameController;
}

namespace cardfile::ui {

class ShellHost : public QObject, public Host {
  Q_OBJECT
 public:
  // frame: the main window's logic (may be null in tests).
  ShellHost(shell::FrameController* frame, std::string startDirectory);

  void ShowProgress(const std::string& text) override;
  void SetWaitCursor(bool on) override;
  void Beep() override;
  bool KeyPressWaiting() override;
  int ScreenWidth() override;
  std::string StartDirectory() override { return startDirectory_; }
  void SetSearchText(const std::string& text) override;
  void ShowCounts(long selected, long total) override;
  void ShowListTitle(const std::string& title) override;
  void EnableTool(CardTool tool, bool enabled) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  shell::FrameController* frame_;
  std::string startDirectory_;
  int waitDepth_ = 0;
  bool keyPressed_ = false;
  std::chrono::steady_clock::time_point lastLook_;
  // Keys typed during long work: they stop it and are handed on when it has ended, so that
  // nothing typed into the quick-search field or the list is lost.
  struct HeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  std::vector<HeldEvent> held_;
};

}  // namespace cardfile::ui
