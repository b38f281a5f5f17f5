// One running instance per desktop session: the first start owns a name on the D-Bus session
// bus; a later start asks the owner to bring its main window forward and then ends.
#pragma once

#include <QObject>
#include <QString>

namespace platform {

constexpr char kInstanceService[] = "de.sunmeadow.KORVEN";
constexpr char kInstancePath[] = "/Korvenmdiwindow";
constexpr char kInstanceInterface[] = "de.sunmeadow.KORVEN.Frame";

class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "de.sunmeadow.KORVEN.Frame")

 public:
  enum class Result {
    kFirst,    // this process owns the name; activateRequested() reports later starts
    kOther,    // another instance runs and was asked to come forward
    kNoBus,    // no session bus: the program runs alone
  };

  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // Claims the name or, when another process holds it, asks that one to come forward.
  Result claim();
  // Why claim() answered kNoBus (for the message on stderr).
  QString error() const { return error_; }

 public slots:
  Q_SCRIPTABLE void Activate();

 signals:
  void activateRequested();

 private:
  QString error_;
  bool registered_ = false;
};

}  // namespace platform
