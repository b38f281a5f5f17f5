#include "shell/dbus/dde_server.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>

#include "platform/busy.h"
#include "shell/core/busy_gate.h"

namespace shell {
namespace {

// A caller waits 25 seconds for its answer (the bus's default); one that would wait longer is
// told that Korven is busy a little before that, and its call is dropped.
constexpr int kBusyAnswerMs = 20000;
constexpr char kBusyError[] = "de.sunmeadow.KORVEN.Error.Busy";
constexpr char kBusyText[] =
    "Korven ist beschäftigt: ein Dialog ist offen oder eine lange Arbeit läuft. Bitte später noch einmal versuchen.";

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

DdeServer::DdeServer(DdeFrame& frame, QObject* parent)
    : QObject(parent), service_(frame), busyAnswerMs_(kBusyAnswerMs) {}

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
  // A call that arrives while work is under way (a walk that lets events in, a dialog open over
  // the card file) would find that work half done: it waits in the gate and is answered when the
  // work has ended, or told "beschäftigt" before the caller gives up. Without work under way it
  // is answered at once.
  setDelayedReply(true);
  QPointer<DdeServer> self(this);
  auto answered = std::make_shared<bool>(false);
  const QDBusMessage call = message();
  QDBusConnection bus = connection();
  QPointer<QTimer> busy;
  if (platform::GateClosed()) {
    busy = new QTimer(this);
    busy->setSingleShot(true);
    ExemptFromBusyGate(busy);
    connect(busy, &QTimer::timeout, this, [busy, answered, call, bus]() mutable {
      if (busy) busy->deleteLater();
      if (*answered) return;
      *answered = true;
      bus.send(call.createErrorReply(QString::fromLatin1(kBusyError), QString::fromUtf8(kBusyText)));
    });
    busy->start(busyAnswerMs_);
  }
  platform::RunWhenIdle([self, busy, answered, call, bus, answer = std::move(answer), answersData]() mutable {
    if (*answered) return;
    *answered = true;
    // Answered in time: the "beschäftigt" timer has nothing left to do.
    if (busy) busy->deleteLater();
    if (!self) {
      bus.send(call.createErrorReply(QDBusError::Failed, QStringLiteral("Korven wird beendet.")));
      return;
    }
    bus.send(ReplyTo(call, answer(), answersData));
  });
}

void DdeServer::Poke(const QString& item, const QString& data) {
  if (std::optional<DdeReply> now = service_.pokeAtOnce(item.toStdString(), data.toStdString())) {
    if (calledFromDBus()) {
      setDelayedReply(true);
      connection().send(ReplyTo(message(), *now, false));
    }
    return;
  }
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
