/*
 * Builds the modem dialog from the live settings and writes them back on OK. The constructor fills
 * the controls through ControlsFrom, and accept gathers them again for ApplyControls, so nothing
 * typed reaches the settings before OK. Two links work in between: the pulse and tone buttons
 * rewrite the dial command, and leaving the type box after a pick loads that type's initialisation
 * text. The choice between modem and desktop is kept apart from the settings, in the INI file.
 */
#include "phone/ui/modem_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "phone/core/modem_setup.h"
#include "phone/core/modem_types.h"
#include "phone/core/port_names.h"
#include "phone/ui/qt_serial_port.h"
#include "phone/ui/texts.h"
#include "platform/prompt_service.h"

namespace phone::ui {
namespace {

// Matches the stored bytes against the unconverted entries, so the index holds for the box as
// well, which lists them in the same order. A stored text that was cut to its buffer width still
// selects the longer entry it begins. Without a match the box starts with nothing selected and an
// empty edit.
QComboBox* MakeBox(int id, int maxLength, const std::vector<std::string>& entries, const std::string& stored) {
  auto* box = new QComboBox;
  box->setObjectName(QString::number(id));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->lineEdit()->setMaxLength(maxLength);
  for (const std::string& e : entries) box->addItem(Text(e));
  int at = FindBoxEntry(entries, stored);
  box->setCurrentIndex(at);
  if (at < 0) box->setEditText(QString());
  return box;
}

}  // namespace

// Holds a reference to settings, which must outlive the dialog. An empty iniPath stands for
// KORVEN.INI in the Windows directory.
ModemDialog::ModemDialog(ModemSettings& settings, std::string modemTypesPath, QWidget* parent,
                         std::string iniPath)
    : QDialog(parent),
      settings_(settings),
      typesPath_(std::move(modemTypesPath)),
      iniPath_(iniPath.empty() ? KorvenIniPath() : std::move(iniPath)) {
  setObjectName(QStringLiteral("DLG_Modem"));
  setWindowTitle(QStringLiteral("Modem"));
  ModemControls c = ControlsFrom(settings_);

  type_ = MakeBox(kModemTypeBox, 35, ReadModemTypeNames(typesPath_), c.modemType);
  port_ = MakeBox(kPortBox, 5, PortNames(), c.port);
  // The activated signal comes from the user's choice and not from setCurrentIndex, so the
  // selection made in MakeBox does not arm the flag.
  connect(type_, qOverload<int>(&QComboBox::activated), this, [this] { typePicked_ = true; });
  type_->installEventFilter(this);
  type_->lineEdit()->installEventFilter(this);

  // Each limit is one less than the buffer width in ModemSettings (60 for 61, 10 for 11), leaving
  // room for the terminating zero, so ApplyControls has nothing to cut from these texts.
  init_ = addEdit(kInitEdit, 60);
  dial_ = addEdit(kDialEdit, 10);
  escape_ = addEdit(kEscapeEdit, 10);
  hangUp_ = addEdit(kHangUpEdit, 10);
  pause_ = addEdit(kPauseEdit, 1);
  reset_ = addEdit(kResetEdit, 10);
  areaCode_ = addEdit(kAreaCodeEdit, 10);
  init_->setText(Text(c.init));
  dial_->setText(Text(c.dial));
  escape_->setText(Text(c.escape));
  hangUp_->setText(Text(c.hangUp));
  pause_->setText(Text(c.pause));
  reset_->setText(Text(c.reset));
  areaCode_->setText(Text(c.areaCode));

  pulse_ = new QRadioButton(QStringLiteral("&Impuls-"));
  pulse_->setObjectName(QString::number(kPulseRadio));
  tone_ = new QRadioButton(QStringLiteral("&Tonwahl"));
  tone_->setObjectName(QString::number(kToneRadio));
  (c.pulse ? pulse_ : tone_)->setChecked(true);
  // On toggling, not on a click only: a screen reader's toggle action switches the dial
  // command too.
  connect(pulse_, &QRadioButton::toggled, this, [this](bool on) {
    // A switch toggles both buttons, one off and one on; only the one going on acts. Turning pulse
    // on makes "AT DT 0" into "AT DP 0". The initial setChecked runs before the connections and
    // leaves the stored command untouched.
    if (on) dial_->setText(Text(SwitchDialling(Bytes(dial_->text()), true)));
  });
  connect(tone_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) dial_->setText(Text(SwitchDialling(Bytes(dial_->text()), false)));
  });

  auto* form = new QFormLayout;
  // The buddy makes the label's & key move the focus to the field. A combo box also passes the
  // name to its inner edit and its list, which are widgets of their own for a screen reader.
  auto row = [form](const char* label, QWidget* field) {
    auto* l = new QLabel(QString::fromUtf8(label));
    l->setBuddy(field);
    QString name = QString::fromUtf8(label).remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    field->setAccessibleName(name);
    if (auto* box = qobject_cast<QComboBox*>(field)) {
      box->lineEdit()->setAccessibleName(name);
      box->view()->setAccessibleName(name + QStringLiteral(" – Liste"));
    }
    form->addRow(l, field);
  };
  row("T&yp:", type_);
  row("Modem &angeschlossen an:", port_);
  row("I&nit:", init_);
  row("An&wahl:", dial_);
  // Radio buttons exclude each other among siblings of one parent, so the two pairs need separate
  // group boxes; in a common parent, choosing the desktop would clear pulse or tone.
  auto* dialling = new QGroupBox(QStringLiteral("Wahlverfahren"));
  auto* radios = new QHBoxLayout(dialling);
  radios->addWidget(pulse_);
  radios->addWidget(tone_);
  form->addRow(dialling);
  row("A&bbruch:", escape_);
  row("Au&flegen:", hangUp_);
  row("&Pausenzeichen:", pause_);
  row("&Reset:", reset_);
  row("&Vorwahl Standort:", areaCode_);
  // Beside the modem, a softphone or a phone linked to the computer can dial: the number goes
  // to the desktop as a tel: link.
  viaModem_ = new QRadioButton(QStringLiteral("&Modem"));
  viaModem_->setObjectName(QStringLiteral("111"));
  viaModem_->setAccessibleName(QStringLiteral("Wählen über Modem"));
  viaDesktop_ = new QRadioButton(QStringLiteral("&Desktop (Telefonieprogramm)"));
  viaDesktop_->setObjectName(QStringLiteral("112"));
  viaDesktop_->setAccessibleName(QStringLiteral("Wählen über Desktop (Telefonieprogramm)"));
  const bool desktop = ReadDialRoute(iniPath_, ModemPortPresent(settings_.Port, iniPath_)) == DialRoute::kDesktop;
  (desktop ? viaDesktop_ : viaModem_)->setChecked(true);
  // Remembered so that accept can tell a changed choice from the starting one: OK without a change
  // writes nothing to the INI file.
  desktopAtStart_ = desktop;
  auto* route = new QGroupBox(QStringLiteral("Wählen über"));
  auto* routeRadios = new QHBoxLayout(route);
  routeRadios->addWidget(viaModem_);
  routeRadios->addWidget(viaDesktop_);
  form->addRow(route);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Abbrechen"));
  pulse_->setAccessibleName(QStringLiteral("Impuls-"));
  tone_->setAccessibleName(QStringLiteral("Tonwahl"));
  // accept is virtual, so this connection reaches ModemDialog::accept, which stores before it
  // closes. Cancel goes to reject and bypasses it.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The widgets were created without a parent; adding their layouts to the dialog's own makes the
  // dialog their owner, which deletes them.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  init_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
}

QLineEdit* ModemDialog::addEdit(int id, int maxLength) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::number(id));
  edit->setMaxLength(maxLength);
  return edit;
}

// Watches the box and its inner edit, since the focus can leave from either. The event is only
// observed and goes on to its widget.
bool ModemDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == type_ || watched == type_->lineEdit())) typeBoxLeft();
  return QDialog::eventFilter(watched, event);
}

void ModemDialog::typeBoxLeft() {
  // The type box hands its focus to its own edit and back; only leaving the box counts.
  QWidget* now = focusWidget();
  if (!typePicked_ || now == type_ || now == type_->lineEdit() || type_->currentIndex() < 0) return;
  // The box lists one name per line of Modem.txt, so its index is also the line position. A line
  // without a second field clears the init edit, while a missing file or line leaves it alone.
  if (auto init = ReadModemTypeInit(typesPath_, static_cast<size_t>(type_->currentIndex())))
    init_->setText(Text(*init));
}

void ModemDialog::accept() {
  ModemControls c;
  c.modemType = Bytes(type_->currentText());
  c.port = Bytes(port_->currentText());
  c.init = Bytes(init_->text());
  c.dial = Bytes(dial_->text());
  c.escape = Bytes(escape_->text());
  c.hangUp = Bytes(hangUp_->text());
  c.pause = Bytes(pause_->text());
  c.reset = Bytes(reset_->text());
  c.areaCode = Bytes(areaCode_->text());
  c.pulse = pulse_->isChecked();
  // The settings are stored before the route is written, so a failed write costs only the route:
  // the user is told, and the dialog still closes with OK.
  ApplyControls(c, &settings_);
  // Kept only once chosen: until then the route follows whether a modem port is there.
  if (viaDesktop_->isChecked() != desktopAtStart_ &&
      !WriteDialRoute(iniPath_, viaDesktop_->isChecked() ? DialRoute::kDesktop : DialRoute::kModem))
    platform::Prompts().ask("Die Wahl zwischen Modem und Desktop konnte nicht in " + iniPath_ + " gespeichert werden.",
                         "Ok", "", "");
  QDialog::accept();
}

}  // namespace phone::ui
