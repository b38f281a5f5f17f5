// The service on the D-Bus session bus, beside the single-instance object under the same
// name: the topic "Private" is the object path /Private, its items are answered by Poke and
// Request. Other object paths (other topics) do not exist, so the bus refuses them.
//
//   gdbus call --session --dest de.sunmeadow.KORVEN --object-path /Private
//     --method de.sunmeadow.KORVEN.Dde.Request Send_Feldnamen
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>

#include "shell/core/dde_service.h"

namespace shell {

constexpr char kDdePath[] = "/Private";
constexpr char kDdeInterface[] = "de.sunmeadow.KORVEN.Dde";

class DdeServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "de.sunmeadow.KORVEN.Dde")

 public:
  // frame: the main window's logic (see DdeService).
  explicit DdeServer(DdeFrame& frame, QObject* parent = nullptr);
  ~DdeServer() override;

  DdeService& service() { return service_; }

  // Puts the topic on the connection; false (with the bus's reason in error()) when it cannot.
  bool registerOn(QDBusConnection bus);
  QString error() const { return error_; }
  // How long a caller waits while work is under way before it is told "beschäftigt" (tests
  // shorten it).
  void setBusyAnswerAfter(int ms) { busyAnswerMs_ = ms; }

 public slots:
  // Sends a text to an item ("Suche_normal", "Suche_Stichwort").
  Q_SCRIPTABLE void Poke(const QString& item, const QString& data);
  // Asks an item for its data ("Send_Feldnamen").
  Q_SCRIPTABLE QString Request(const QString& item);

 private:
  // Answers the D-Bus call being handled with what answer() gives, now or, while long engine
  // work runs, once it has ended. answersData: the reply carries the answer's data.
  void answerWhenIdle(std::function<DdeReply()> answer, bool answersData);

  DdeService service_;
  QString error_;
  QString connectionName_;
  bool registered_ = false;
  int busyAnswerMs_;
};

}  // namespace shell
