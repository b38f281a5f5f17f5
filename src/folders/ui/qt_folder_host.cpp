/*
 * Carries out the folder logic's requests through Qt, converting its UTF-8 strings to QString on
 * the way and reporting no result back.
 */
#include "folders/ui/qt_folder_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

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

void QtFolderHost::OpenWithDesktop(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace folders::ui
