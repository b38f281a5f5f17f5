#include "folders/ui/qt_folder_host.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/desktop_uri.h"

namespace folders::ui {

void QtFolderHost::SetWaitCursor(bool on) {
  // Without a QApplication the call does nothing. Qt stacks override cursors, so each true needs
  // its own later false.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}


void QtFolderHost::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  QProcess::startDetached(QString::fromStdString(program), args);
}

// The desktop's opener for the file's kind: gio, else xdg-open, as for links (the opener's
// answer tells whether a program took it).
bool QtFolderHost::OpenWithDesktop(const std::string& path) {
  return platform::OpenWithDesktop(
      QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace folders::ui
