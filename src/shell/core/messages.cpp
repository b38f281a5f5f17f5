#include "shell/core/messages.h"

#include <QCoreApplication>
#include <QMetaObject>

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

void post(MessageTarget* target, Message message) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!target || !app) return;
  std::weak_ptr<void> token = target->lifeToken();
  QMetaObject::invokeMethod(
      app,
      [target, token, message]() mutable {
        if (token.expired()) return;
        target->handleMessage(message);
      },
      Qt::QueuedConnection);
}

void post(MessageTarget* target, uint16_t id, intptr_t wParam, intptr_t lParam) {
  post(target, Message{id, wParam, lParam, {}});
}

}  // namespace shell
