#include "platform/desktop_uri.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {
namespace {

// How long the opener may take to say whether a program took the link. gio and the desktops'
// xdg-open return once the program has started; the plain xdg-open waits for some programs to
// end, so an opener still running after this has handed the link on.
constexpr int kOpenerAnswerMs = 5000;

}  // namespace

bool OpenWithDesktop(const std::string& uri) {
  const QUrl url(QString::fromStdString(uri), QUrl::StrictMode);
  if (!url.isValid()) return false;
  // QDesktopServices starts xdg-open and reports only that it started, so a scheme without a
  // program would look handed over. The openers' exit codes tell: 0 is opened, anything else
  // is no program (or no way to start one).
  for (const char* tool : {"gio", "xdg-open"}) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (program.isEmpty()) continue;
    const QStringList args = std::string(tool) == "gio" ? QStringList{QStringLiteral("open"), url.toString()}
                                                        : QStringList{url.toString()};
    // Without a parent and not deleted while it runs: the program it starts must not end with
    // this object or with Korven.
    auto* opener = new QProcess;
    opener->setProgram(program);
    opener->setArguments(args);
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted(kOpenerAnswerMs)) {
      delete opener;
      continue;
    }
    if (!opener->waitForFinished(kOpenerAnswerMs)) {
      QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
      return true;
    }
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return opened;
  }
  return QDesktopServices::openUrl(url);
}

}  // namespace platform
