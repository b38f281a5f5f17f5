/*
 * Asks for the birthday list's settings, keeps them in an INI file in the Windows directory and
 * has the active card-file window show the list. Two paths end in the same ShowIn: the menu
 * command, which opens the dialog first, and the program start, which asks nothing and checks
 * whether the list is due. Both read the settings from the file each time, so no copy lives on
 * between calls. A failed write does not hold the list back; the warning comes after the list is
 * shown.
 */
#include "cardfile/ui/birthday_list.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "platform/windirs.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"
#include "resources/help_contexts.h"

namespace cardfile::ui {
namespace {

std::string IniPath() { return platform::WindowsDirectoryFile("KORVEN.INI"); }

void ShowIn(CardFileWidget& window, const BirthdayListSettings& settings) {
  window.controller().ShowBirthdays(LocalToday(), settings.days);
  window.listView()->setFocus();
}

void ReportNotKept() {
  platform::Prompts().messageBox("Die Einstellungen der Geburtstagsliste konnten nicht in " + IniPath() +
                                  " gespeichert werden.",
                              "Fehler", platform::BoxButtons::kOk, platform::BoxIcon::kWarning);
}

}  // namespace

BirthdayDialog::BirthdayDialog(const BirthdayListSettings& settings, std::function<void(int)> help, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("DLG_GEBURTSTAGE"));
  setWindowTitle(QStringLiteral("Geburtstage"));
  days_ = new QSpinBox;
  days_->setObjectName(QStringLiteral("101"));
  // The range comes before the value: a spin box clamps a value to the range in force, and its
  // default range ends at 99.
  days_->setRange(0, BirthdayListSettings::kMaxDays);
  days_->setValue(settings.days);
  days_->setAccessibleName(QStringLiteral("Tage voraus"));
  auto* daysLabel = new QLabel(QStringLiteral("&Tage voraus:"));
  daysLabel->setBuddy(days_);
  atStart_ = new QCheckBox(QStringLiteral("Beim &Programmstart einmal am Tag zeigen"));
  atStart_->setObjectName(QStringLiteral("102"));
  atStart_->setAccessibleName(QStringLiteral("Beim Programmstart einmal am Tag zeigen"));
  atStart_->setChecked(settings.atStart);
  auto* note = new QLabel(QStringLiteral("0 Tage: nur die Geburtstage von heute."));
  auto* form = new QFormLayout;
  form->addRow(daysLabel, days_);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* ok = box->button(QDialogButtonBox::Ok);
  QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
  ok->setText(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("1"));
  ok->setAccessibleName(QStringLiteral("OK"));
  cancel->setText(QStringLiteral("Abbrechen"));
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setAccessibleName(QStringLiteral("Abbrechen"));
  QPushButton* helpButton = box->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  helpButton->setObjectName(QStringLiteral("998"));
  helpButton->setAccessibleName(QStringLiteral("Hilfe"));
  // help is copied into the lambda because the constructor's parameter is gone by the time of the
  // click. A button with the help role neither accepts nor rejects, so the dialog stays open.
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help(resources::kHelpBirthdays);
  });
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(atStart_);
  layout->addWidget(box);
  days_->setFocus();
}

BirthdayListSettings BirthdayDialog::settings() const {
  // Starting from the settings passed in carries over what the dialog has no control for; the
  // caller writes the whole result back to the file.
  BirthdayListSettings s = settings_;
  s.days = days_->value();
  s.atStart = atStart_->isChecked();
  return s;
}

void WireBirthdays(shell::MainWindow& main) {
  main.frame().setCommandHandler(shell::CM_BIRTHDAYS, [&main] {
    CardFileWidget* window = ActiveCardFileWidget(main);
    // Without an active card-file window there is nowhere to list the cards, so the dialog does
    // not open.
    if (!window) return;
    BirthdayDialog dialog(ReadBirthdayListSettings(IniPath()), [&main](int context) { main.showHelp(context); },
                          &main);
    if (dialog.exec() != QDialog::Accepted) return;
    const BirthdayListSettings settings = dialog.settings();
    const bool kept = WriteBirthdayListSettings(IniPath(), settings);
    ShowIn(*window, settings);
    if (!kept) ReportNotKept();
  });
}

void ShowBirthdaysAtStart(shell::MainWindow& main) {
  BirthdayListSettings settings = ReadBirthdayListSettings(IniPath());
  // One date serves both the due check and the day stored below, so the two agree even around
  // midnight.
  const CivilDate today = LocalToday();
  CardFileWidget* window = ActiveCardFileWidget(main);
  // The call with settings and a date picks another overload, the check whether the list is due.
  // Without a window the day is not stored, so a later start today can still show the list.
  if (!window || !ShowBirthdaysAtStart(settings, today)) return;
  ShowIn(*window, settings);
  // Once a day: the day is kept even when the list is empty, so the next start today leaves
  // the list the user chose.
  settings.lastShown = today;
  if (!WriteBirthdayListSettings(IniPath(), settings)) ReportNotKept();
}

}  // namespace cardfile::ui
