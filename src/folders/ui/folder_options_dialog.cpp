/*
 * Edits one folder's definition in four line edits and writes it back only when the dialog is
 * accepted; cancelling leaves the settings untouched. The fields are filled in UTF-8 by the
 * constructor, and accept() stores them together. The settings are held by reference and must
 * outlive the dialog.
 */
#include "folders/ui/folder_options_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/help_contexts.h"
#include "shell/widgets/cp1252_input.h"

namespace folders::ui {

FolderOptionsDialog::FolderOptionsDialog(cardfile::CardFileSettings& settings, int folder,
                                         std::function<void(int)> help, QWidget* parent)
    : QDialog(parent), settings_(settings), folder_(folder) {
  setObjectName(QStringLiteral("DLG_ORDNEROPTIONEN"));
  setWindowTitle(QStringLiteral("Ordneroptionen"));
  const FolderDefinition d = DefinitionOfUtf8(settings, folder);
  auto* form = new QFormLayout;
  auto add = [&](int id, const QString& label, int chars, const std::string& value) {
    auto* e = new QLineEdit(QString::fromStdString(value), this);
    e->setObjectName(QString::number(id));
    // Also shortens the text already in the field: a stored name of 10 characters shows 9, and OK
    // then stores those 9.
    e->setMaxLength(chars);
    shell::RefuseUnstorable(e);
    auto* l = new QLabel(label, this);
    l->setBuddy(e);
    // The label without its shortcut and colon: "Ordner&name:" is read out as "Ordnername".
    e->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    form->addRow(l, e);
    return e;
  };
  name_ = add(102, QStringLiteral("Ordner&name:"), kNameChars, d.name);
  commandLine_ = add(103, QStringLiteral("&Befehlszeile:"), kCommandLineChars, d.commandLine);
  extension_ = add(104, QStringLiteral("&Extention:"), kExtensionChars, d.extension);
  directory_ = add(105, QStringLiteral("&Verzeichnis:"), kDirectoryChars, d.directory);
  commandLine_->setToolTip(QStringLiteral(
      "Programm, das die Dokumente dieses Ordners öffnet; der Pfad des Dokuments wird angehängt. "
      "Leer: das Programm, das der Desktop für die Datei vorsieht."));
  commandLine_->setMinimumWidth(commandLine_->fontMetrics().averageCharWidth() * 45);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("2"));
  QPushButton* helpButton = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  helpButton->setObjectName(QStringLiteral("998"));
  // accept() is virtual, so this connection reaches the override below and stores the fields.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Captures its own copy of help, as the parameter is gone once the constructor returns. An empty
  // function makes the button do nothing.
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help(resources::kHelpFolderOptions);
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// Finds a field by the number given as its object name, 102 to 105; another number gives null.
QLineEdit* FolderOptionsDialog::edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

void FolderOptionsDialog::accept() {
  // Stored before the dialog closes, so whoever reacts to its acceptance already reads the new
  // definition.
  StoreDefinitionUtf8(settings_, folder_,
                      {name_->text().toStdString(), commandLine_->text().toStdString(),
                       extension_->text().toStdString(), directory_->text().toStdString()});
  QDialog::accept();
}

}  // namespace folders::ui
