#include "shell/widgets/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

#include "platform/busy.h"
#include "shell/widgets/main_window.h"

namespace shell {
namespace {

// A signal handler gets no object, so the descriptor is global; -1 means no pipe.
int gWriteEnd = -1;

void OnSignal(int) {
  if (gWriteEnd < 0) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(gWriteEnd, &byte, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGHUP};
constexpr int kStepMs = 20;

}  // namespace

TerminationClose::TerminationClose(MainWindow& window) : QObject(&window), window_(window) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  gWriteEnd = pipe_[1];
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    // Emptied completely, else the notifier would fire again.
    while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
    }
    begin();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

TerminationClose::~TerminationClose() {
  // Handlers go before the pipe closes, so no signal writes to a closed descriptor.
  for (int s : kSignals) std::signal(s, SIG_DFL);
  gWriteEnd = -1;
  for (int fd : pipe_)
    if (fd >= 0) ::close(fd);
}

void TerminationClose::begin() {
  if (steps_) return;
  steps_ = new QTimer(this);
  steps_->setInterval(kStepMs);
  connect(steps_, &QTimer::timeout, this, &TerminationClose::step);
  steps_->start();
  step();
}

// One modal window after the other is cancelled, the innermost first; once no command holds
// the gate any more, the frame closes.
void TerminationClose::step() {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // A dialog is cancelled; another modal window (the help above a dialog) is closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return;
  }
  if (platform::GateClosed()) return;  // a walk or a command still unwinding
  steps_->stop();
  window_.close();
}

}  // namespace shell
