#include "folders/ui/qt_folder_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/prompt_service.h"

namespace folders::ui {

int QtFolderHost::Ask(const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3) {
  return platform::Prompts().ask(text, b1, b2, b3);
}

void QtFolderHost::Inform(const std::string& text, const std::string& caption) {
  platform::Prompts().messageBox(text, caption, platform::BoxButtons::kOk, platform::BoxIcon::kInformation);
}

std::vector<std::string> DocumentFilters(const std::string& pattern) {
  std::string patterns;
  for (char c : pattern) patterns += c == ';' ? ' ' : c;
  QStringList words = QString::fromStdString(patterns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  std::vector<std::string> filters;
  bool everything = words.isEmpty();
  for (const QString& w : words)
    if (w == QLatin1String("*.*") || w == QLatin1String("*")) everything = true;
  if (!everything) filters.push_back("Dokumente (" + words.join(QLatin1Char(' ')).toStdString() + ")");
  filters.push_back("Alle Dateien (*)");
  return filters;
}

std::optional<std::string> QtFolderHost::ChooseDocument(const std::string& title, const std::string& pattern,
                                                        const std::string& directory) {
  platform::FileChoice choice;
  choice.title = title;
  choice.directory = directory;
  choice.filters = DocumentFilters(pattern);
  return platform::Prompts().chooseFile(choice);
}

void QtFolderHost::SetWaitCursor(bool on) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtFolderHost::Beep() { QApplication::beep(); }

void QtFolderHost::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  QProcess::startDetached(QString::fromStdString(program), args);
}

void QtFolderHost::OpenWithDesktop(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace folders::ui
