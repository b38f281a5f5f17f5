#include "platform/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QPointer>

#include "platform/busy.h"

namespace platform {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(kInstancePath);
  bus.unregisterService(kInstanceService);
}

SingleInstance::Result SingleInstance::claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    error_ = bus.lastError().message();
    if (error_.isEmpty()) error_ = QStringLiteral("keine Verbindung");
    return Result::kNoBus;
  }
  // The object first, so that a start racing with this one finds it once the name is ours.
  bus.registerObject(kInstancePath, this, QDBusConnection::ExportScriptableSlots);
  QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
      kInstanceService, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    registered_ = true;
    return Result::kFirst;
  }
  bus.unregisterObject(kInstancePath);
  if (!reply.isValid()) {
    error_ = reply.error().message();
    return Result::kNoBus;
  }
  QDBusInterface first(kInstanceService, kInstancePath, kInstanceInterface, bus);
  first.call(QDBus::Block, QStringLiteral("Activate"));
  return Result::kOther;
}

void SingleInstance::Activate() {
  // A call that arrives while long engine work lets events in waits until the work has ended.
  QPointer<SingleInstance> self(this);
  RunWhenIdle([self] {
    if (self) emit self->activateRequested();
  });
}

}  // namespace platform
