/*
 * Queues the call on the application object, so it outlives the caller's stack frame, and looks at
 * guard when it comes up.
 */
#include "shell/core/deferred_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

#include "platform/busy.h"

namespace shell {

void CallLater(std::weak_ptr<void> guard, std::function<void()> call) {
  if (!call || !QCoreApplication::instance()) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard = std::move(guard), call = std::move(call)] {
        if (guard.expired()) return;
        if (platform::GateClosed()) {
          platform::RunWhenIdle([guard, call] {
            // Going through CallLater again repeats the guard and gate checks.
            if (QCoreApplication::instance()) CallLater(guard, call);
          });
          return;
        }
        platform::RunWhenIdle(call);
      },
      Qt::QueuedConnection);
}

}  // namespace shell
