#include "shell/dbus/dde_server.h"

#include <QDBusMessage>

namespace shell {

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

bool DdeServer::refuse(const DdeReply& reply) {
  if (reply.status == DdeReply::Status::kOk) return false;
  QString name;
  switch (reply.status) {
    case DdeReply::Status::kUnknownItem: name = QStringLiteral("de.sunmeadow.KORVEN.Error.UnknownItem"); break;
    case DdeReply::Status::kWrongTransaction: name = QStringLiteral("de.sunmeadow.KORVEN.Error.WrongTransaction"); break;
    default: name = QStringLiteral("de.sunmeadow.KORVEN.Error.InvalidText"); break;
  }
  if (calledFromDBus()) sendErrorReply(name, QString::fromStdString(reply.message));
  return true;
}

void DdeServer::Poke(const QString& item, const QString& data) {
  refuse(service_.poke(item.toStdString(), data.toStdString()));
}

QString DdeServer::Request(const QString& item) {
  DdeReply reply = service_.request(item.toStdString());
  if (refuse(reply)) return {};
  return QString::fromStdString(reply.data);
}

}  // namespace shell
