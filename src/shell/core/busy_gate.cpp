#include "shell/core/busy_gate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/busy.h"

namespace shell {
namespace {

constexpr char kExempt[] = "korvenGateExempt";

// Holds back the timer events of the program's timers (QTimer and the single-shot timers of
// QTimer::singleShot) while a walk runs above the topmost modal window; each timer fires once
// when the walk has ended. The timers of Qt's own widgets and animations run on, so the error
// prompt works as always. Modal windows hold the gate while they are shown.
class BusyGate : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show: modalShown(watched); break;
      case QEvent::Hide: modalGone(watched); break;
      case QEvent::Timer:
        if (holdsTimers() && IsProgramTimer(watched)) return hold(watched, static_cast<QTimerEvent*>(event)->timerId());
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  struct Modal {
    QPointer<QObject> window;
    int walkDepth = 0;  // the walks under way when it was shown
    std::unique_ptr<platform::WorkScope> scope;
  };

  static bool IsProgramTimer(QObject* o) {
    if (o->property(kExempt).toBool()) return false;
    return qobject_cast<QTimer*>(o) != nullptr || std::strcmp(o->metaObject()->className(), "QSingleShotTimer") == 0;
  }

  // Timers wait while a walk runs that was started after the topmost modal window opened:
  // a modal window shown inside a walk is the user's, and its timers are part of what the user
  // does there.
  bool holdsTimers() {
    prune();
    const int below = modals_.empty() ? 0 : modals_.back().walkDepth;
    return platform::WalkDepth() > below;
  }

  bool hold(QObject* watched, int id) {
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

  void modalShown(QObject* watched) {
    // A widget's "modal" property: a window shown modally (this library has no widgets).
    if (!watched->isWidgetType() || !watched->property("modal").toBool()) return;
    QObject* w = watched;
    for (const Modal& m : modals_)
      if (m.window == w) return;
    Modal m;
    m.window = w;
    m.walkDepth = platform::WalkDepth();
    m.scope = std::make_unique<platform::WorkScope>();
    modals_.push_back(std::move(m));
    // A window deleted while shown sends no hide to its filters.
    connect(w, &QObject::destroyed, this, [this] { prune(); });
  }

  void modalGone(QObject* watched) {
    auto it = std::find_if(modals_.begin(), modals_.end(), [&](const Modal& m) { return m.window == watched; });
    if (it == modals_.end()) return;
    // Leaving the gate may run what waited; the list is changed first.
    Modal gone = std::move(*it);
    modals_.erase(it);
  }

  void prune() {
    std::vector<Modal> gone;
    for (auto it = modals_.begin(); it != modals_.end();) {
      if (it->window) {
        ++it;
      } else {
        gone.push_back(std::move(*it));
        it = modals_.erase(it);
      }
    }
  }

  std::set<std::pair<QObject*, int>> held_;
  std::vector<Modal> modals_;
};

}  // namespace

void InstallBusyGate(QCoreApplication* app) {
  static const char kName[] = "korven-busy-gate";
  if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
  auto* gate = new BusyGate(app);
  gate->setObjectName(kName);
  app->installEventFilter(gate);
}

void ExemptFromBusyGate(QObject* timer) {
  if (timer) timer->setProperty(kExempt, true);
}

}  // namespace shell
