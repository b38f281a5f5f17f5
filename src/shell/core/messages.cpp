#include "shell/core/messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

#include "platform/busy.h"

namespace shell {

MessageTarget::MessageTarget() : alive_(std::make_shared<char>(0)) {}
MessageTarget::~MessageTarget() = default;

intptr_t send(MessageTarget* target, Message& message) {
  if (!target) return 0;
  return target->handleMessage(message);
}

intptr_t send(MessageTarget* target, uint16_t id, intptr_t wParam, intptr_t lParam) {
  Message m{id, wParam, lParam, {}};
  return send(target, m);
}

namespace {

void Queue(MessageTarget* target, std::weak_ptr<void> token, Message message) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [target, token, message]() mutable {
        if (token.expired()) return;
        // Work under way (a walk that lets events in, a command with its dialog open) is not
        // entered again from here: the message goes back into the queue behind what the work
        // leaves there.
        if (platform::GateClosed()) {
          platform::RunWhenIdle([target, token, message] {
            if (QCoreApplication::instance()) Queue(target, token, message);
          });
          return;
        }
        platform::RunWhenIdle([target, &message] { target->handleMessage(message); });
      },
      Qt::QueuedConnection);
}

}  // namespace

void post(MessageTarget* target, Message message) {
  if (!target || !QCoreApplication::instance()) return;
  Queue(target, target->lifeToken(), std::move(message));
}

void post(MessageTarget* target, uint16_t id, intptr_t wParam, intptr_t lParam) {
  post(target, Message{id, wParam, lParam, {}});
}

}  // namespace shell
