/*
 * Connects the main window's commands and the record form's dial buttons to the telephone and
 * modem dialogs. WireTelephone registers the handlers; a dial command first collects the numbers
 * through CurrentCard, while the form brings its own. The dial route is read from the settings at
 * each dial and decides whether a form's number goes straight to the desktop or through the
 * telephone dialog. Both dialogs work on the modem settings held by the frame.
 */
#include "app/telephone_wiring.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "phone/core/modem_types.h"
#include "phone/core/port_names.h"
#include "phone/core/desktop_dial.h"
#include "phone/ui/modem_dialog.h"
#include "phone/ui/qt_serial_port.h"
#include "phone/ui/telephone_dialog.h"
#include "platform/desktop_uri.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"

namespace phone::ui {
namespace {

// Cuts spaces at the end only: "  12 " becomes "  12", and a text of nothing but spaces becomes
// empty.
std::string Trimmed(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// Gives a new dialog the modal window already open as its parent, so that it does not end up
// behind it.
QWidget* FrontWindow(shell::MainWindow& main) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : &main;
}

bool DialsOnDesktop(shell::MainWindow& main) {
  const std::string ini = KorvenIniPath();
  return ReadDialRoute(ini, ModemPortPresent(main.frame().modem().Port, ini)) == DialRoute::kDesktop;
}

}  // namespace

std::optional<DialCard> CurrentCard(shell::MainWindow& main) {
  cardfile::ui::CardFileWidget* window = cardfile::ui::ActiveCardFileWidget(main);
  if (!window) return std::nullopt;
  const cardfile::Collection& list = window->controller().List();
  if (list.Count() == 0) return std::nullopt;
  int row = list.Caret();
  // The range is tested before Selected is asked, since the caret may stand on no row.
  if (row < 0 || row >= list.Count() || !list.Selected(row)) {
    std::vector<int> selected = list.SelectedRows();
    if (selected.empty()) return std::nullopt;
    row = selected.front();
  }
  const cardfile::ListRow::Texts f = list.At(row).fields;
  DialCard card;
  auto text = [&](int field) { return Trimmed(f.FieldUtf8(field)); };
  // Relies on the phone fields being numbered one after another from kFieldPhone1.
  for (size_t i = 0; i < card.numbers.size(); ++i) card.numbers[i] = text(cardfile::kFieldPhone1 + static_cast<int>(i));
  // Whose numbers: first name and name, else the firm.
  std::string first = text(cardfile::kFieldFirstName), name = text(cardfile::kFieldSurname);
  // Joins the two with a space only when both are there, so a single name gets no stray blank.
  card.name = first.empty() ? name : name.empty() ? first : first + " " + name;
  if (card.name.empty()) card.name = text(cardfile::kFieldFirm1);
  return card;
}

void OpenModemSetup(shell::MainWindow& main) {
  std::string types = ModemTypesPath(main.startDirectory(), QCoreApplication::applicationDirPath().toStdString());
  ModemDialog dialog(main.frame().modem(), types, FrontWindow(main));
  dialog.exec();
}

void OpenTelephone(shell::MainWindow& main, const DialCard* card, int chosenField) {
  TelephoneDialogOptions options;
  // Goes through the frame's command, which ends in OpenModemSetup; FrontWindow then finds the
  // telephone dialog and puts the modem dialog over it.
  options.modemSetup = [&main] { main.frame().command(shell::CM_MODEM_SETUP); };
  options.help = [&main](int context) { main.showHelp(context); };
  options.deviceOf = [](const std::string& port) { return PortDevice(port, KorvenIniPath()); };
  options.desktop = DialsOnDesktop(main);
  options.openUri = platform::OpenWithDesktop;
  TelephoneDialog dialog(main.frame().modem(), card, chosenField, std::move(options), FrontWindow(main));
  dialog.exec();
}

// field must be 1 to 5, as it indexes the numbers at field - 1; the handler in WireTelephone
// checks this for the form.
void DialFromForm(shell::MainWindow& main, const DialCard& card, int field, const std::function<void()>& backToForm) {
  if (DialsOnDesktop(main)) {
    // The desktop's program dials and shows the call: no telephone dialog in between.
    const std::string tell = DialShownNumberThroughDesktop(card.numbers[static_cast<size_t>(field - 1)],
                                                           DialRules(main.frame().modem()), platform::OpenWithDesktop);
    if (!tell.empty()) platform::Prompts().ask(tell, "Ok", "", "");
  } else {
    OpenTelephone(main, &card, field);
  }
  // Reached on both routes, and only after the dialog or message has closed, because those calls
  // block.
  if (backToForm) backToForm();
}

void WireTelephone(shell::MainWindow& main) {
  shell::FrameController& frame = main.frame();
  frame.setCommandHandler(shell::CM_MODEM_SETUP, [&main] { OpenModemSetup(main); });
  // The record form's buttons beside its phone edits.
  frame.setFormDialHandler([&main](const shell::FormDial& dial) {
    if (dial.field < 1 || dial.field > 5) return;
    DialFromForm(main, DialCard{dial.numbers, dial.name}, dial.field, dial.backToForm);
  });
  frame.setCommandHandler(shell::CM_DIAL, [&main] {
    std::optional<DialCard> card = CurrentCard(main);
    // The card is a local, and its address stays valid because the dialog is modal and closes
    // before this returns. Field 0 opens the dialog without dialling.
    OpenTelephone(main, card ? &*card : nullptr, 0);
  });
}

}  // namespace phone::ui
