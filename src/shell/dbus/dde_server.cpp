#include "shell/dbus/dde_server.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QPointer>
#include <utility>

#include "platform/busy.h"

namespace shell {
namespace {

QString ErrorName(DdeReply::Status status) {
  switch (status) {
    case DdeReply::Status::kUnknownItem: return QStringLiteral("de.sunmeadow.KORVEN.Error.UnknownItem");
    case DdeReply::Status::kWrongTransaction: return QStringLiteral("de.sunmeadow.KORVEN.Error.WrongTransaction");
    default: return QStringLiteral("de.sunmeadow.KORVEN.Error.InvalidText");
  }
}

// The reply to a call: a refusal becomes the caller's D-Bus error; a request answers its data.
QDBusMessage ReplyTo(const QDBusMessage& call, const DdeReply& reply, bool answersData) {
  if (reply.status != DdeReply::Status::kOk)
    return call.createErrorReply(ErrorName(reply.status), QString::fromStdString(reply.message));
  return answersData ? call.createReply(QString::fromStdString(reply.data)) : call.createReply();
}

}  // namespace

DdeServer::DdeServer(MessageTarget& frame, QObject* parent) : QObject(parent), service_(frame) {}

DdeServer::~DdeServer() {
  if (registered_) QDBusConnection(connectionName_).unregisterObject(kDdePath);
}

bool DdeServer::registerOn(QDBusConnection bus) {
  if (!bus.isConnected()) {
    error_ = bus.lastError().message();
    return false;
  }
  if (!bus.registerObject(kDdePath, this, QDBusConnection::ExportScriptableSlots)) {
    error_ = QStringLiteral("Der Pfad %1 ist schon vergeben.").arg(kDdePath);
    return false;
  }
  connectionName_ = bus.name();
  registered_ = true;
  return true;
}

void DdeServer::answerWhenIdle(std::function<DdeReply()> answer, bool answersData) {
  // A call that arrives while long engine work lets events in would find the work areas half
  // way through that work: its reply is held back and the call is answered once the work has
  // ended. Without work under way it is answered at once.
  setDelayedReply(true);
  QPointer<DdeServer> self(this);
  platform::RunWhenIdle([self, call = message(), bus = connection(), answer = std::move(answer), answersData] {
    if (!self) {
      bus.send(call.createErrorReply(QDBusError::Failed, QStringLiteral("Korven wird beendet.")));
      return;
    }
    bus.send(ReplyTo(call, answer(), answersData));
  });
}

void DdeServer::Poke(const QString& item, const QString& data) {
  auto poke = [this, item = item.toStdString(), data = data.toStdString()] { return service_.poke(item, data); };
  if (calledFromDBus()) {
    answerWhenIdle(std::move(poke), false);
  } else {
    poke();
  }
}

QString DdeServer::Request(const QString& item) {
  auto request = [this, item = item.toStdString()] { return service_.request(item); };
  if (calledFromDBus()) {
    answerWhenIdle(std::move(request), true);
    return {};
  }
  DdeReply reply = request();
  return reply.status == DdeReply::Status::kOk ? QString::fromStdString(reply.data) : QString();
}

}  // namespace shell
