/*
 * Asks for the next installation disk and shows the installer's messages in Qt dialogs. askForDisk
 * runs a DiskChangeDialog and reads its directory only after it was accepted; the dialog's own
 * accept lets OK through only when the disk's marker is found. Texts from the installer's core
 * pass through DisplayText on their way to the screen.
 */
#include "install/widgets/disk_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "install/widgets/pictures.h"

namespace install {

QString DisplayText(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Pairs go first; otherwise "a\r\nb" would turn into two line breaks instead of one.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

DiskChangeDialog::DiskChangeDialog(int disk, const QString& proposedDir, QWidget* parent)
    : QDialog(parent), disk_(disk) {
  setObjectName(QStringLiteral("DLG_WECHSEL"));
  setWindowTitle(QStringLiteral("Diskettenwechel"));
  setModal(true);

  auto* picture = new QLabel(this);
  picture->setPixmap(DiskPicture());
  picture->setAccessibleName(QStringLiteral("Diskette"));
  auto* text = new QLabel(DisplayText(DiskRequestText(disk)), this);
  text->setObjectName(QStringLiteral("100"));
  text->setAccessibleName(text->text());

  // The "&" makes V the shortcut letter, which moves the focus to the edit by way of setBuddy.
  auto* where = new QLabel(QStringLiteral("Diskette im &Verzeichnis:"), this);
  directory_ = new QLineEdit(proposedDir, this);
  directory_->setObjectName(QStringLiteral("directory"));
  directory_->setAccessibleName(QStringLiteral("Diskette im Verzeichnis:"));
  directory_->setMinimumWidth(320);
  where->setBuddy(directory_);
  auto* browse = new QPushButton(QStringLiteral("&Durchsuchen…"), this);
  browse->setObjectName(QStringLiteral("browse"));
  browse->setAccessibleName(QStringLiteral("Verzeichnis der Diskette wählen"));
  // Push buttons in a dialog are auto-default, so this one would answer Enter while it has the
  // focus. Switched off, Enter stays with OK.
  browse->setAutoDefault(false);
  // Starts at the directory now in the edit, and a cancelled choice leaves the edit alone. The
  // result is not checked here; that is left to accept.
  connect(browse, &QPushButton::clicked, this, [this] {
    QFileDialog chooser(this, QStringLiteral("Verzeichnis der Diskette %1").arg(disk_), directory_->text());
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
      directory_->setText(chooser.selectedFiles().front());
  });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("2"));
  // OK ends up in the overridden accept, not directly in QDialog's, so the marker check cannot be
  // bypassed by the button.
  connect(buttons, &QDialogButtonBox::accepted, this, &DiskChangeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &DiskChangeDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(text, 0, 1, 1, 2);
  grid->addWidget(where, 1, 1, 1, 2);
  grid->addWidget(directory_, 2, 1);
  grid->addWidget(browse, 2, 2);
  grid->addWidget(buttons, 3, 0, 1, 3);
  ok->setFocus();
}

QString DiskChangeDialog::directory() const { return directory_->text(); }

void DiskChangeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QApplication::beep();
}

// Without the marker of disk_ in the directory the dialog beeps and stays open, so the user can
// change the disk or the path and press OK again. Only QDialog::accept closes it with the result
// askForDisk waits for.
void DiskChangeDialog::accept() {
  if (!DiskMarkerPresent(directory_->text().toStdString(), disk_)) {
    QApplication::beep();
    return;
  }
  QDialog::accept();
}

void QtInstallerDialogs::messageBox(QWidget* parent, std::string_view text, std::string_view caption, BoxIcon icon) {
  QMessageBox box(parent);
  box.setWindowTitle(DisplayText(caption));
  box.setText(DisplayText(text).trimmed());
  // Any icon other than stop and exclamation is shown as information.
  box.setIcon(icon == BoxIcon::kStop          ? QMessageBox::Critical
              : icon == BoxIcon::kExclamation ? QMessageBox::Warning
                                              : QMessageBox::Information);
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.exec();
}

// Cancelling or closing the dialog gives nullopt; a returned directory held the marker when OK was
// pressed.
std::optional<std::string> QtInstallerDialogs::askForDisk(QWidget* parent, int disk, const std::string& proposed) {
  DiskChangeDialog dialog(disk, QString::fromStdString(proposed), parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.directory().toStdString();
}

}  // namespace install
