// The end of the session (logout sends SIGTERM, a closed terminal SIGHUP) ends Korven as
// Datei › Beenden does: every open dialog is cancelled as its Abbrechen would (a new card left
// empty is deleted again), then the frame closes, writing KV.CFG and closing each card file.
// The signal handler only writes a byte to a pipe; the rest runs in the event loop.
#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace shell {

class MainWindow;

class TerminationClose : public QObject {
 public:
  // Installs the handlers for SIGTERM and SIGHUP; the destructor puts the defaults back.
  explicit TerminationClose(MainWindow& window);
  ~TerminationClose() override;

  // What a received signal starts; public so that a test may start it without a signal.
  void begin();

 private:
  void step();

  MainWindow& window_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* steps_ = nullptr;
  int pipe_[2] = {-1, -1};
};

}  // namespace shell
