#include "shell/core/busy_gate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <cstring>
#include <set>
#include <utility>

#include "platform/busy.h"

namespace shell {
namespace {

// Holds back the timer events of the program's timers (QTimer and the single-shot timers of
// QTimer::singleShot) while long work runs; each timer fires once when the work has ended. The
// timers of Qt's own widgets and animations run on, so the error prompt works as always.
class BusyGate : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Timer || !platform::BusyHeld() || !IsProgramTimer(watched))
      return QObject::eventFilter(watched, event);
    const int id = static_cast<QTimerEvent*>(event)->timerId();
    // A repeating timer that ticks many times during the work fires once afterwards.
    if (!held_.insert({watched, id}).second) return true;
    QPointer<QObject> timer(watched);
    QPointer<BusyGate> gate(this);
    platform::RunWhenIdle([gate, timer, key = std::pair<QObject*, int>(watched, id)] {
      if (gate) gate->held_.erase(key);
      if (timer) QCoreApplication::postEvent(timer, new QTimerEvent(key.second));
    });
    return true;
  }

 private:
  static bool IsProgramTimer(QObject* o) {
    return qobject_cast<QTimer*>(o) != nullptr || std::strcmp(o->metaObject()->className(), "QSingleShotTimer") == 0;
  }

  std::set<std::pair<QObject*, int>> held_;
};

}  // namespace

void InstallBusyGate(QCoreApplication* app) {
  static const char kName[] = "korven-busy-gate";
  if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
  auto* gate = new BusyGate(app);
  gate->setObjectName(kName);
  app->installEventFilter(gate);
}

}  // namespace shell
