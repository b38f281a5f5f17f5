/*
 * Connects printing to the main window in two places: the print command, which opens the formats
 * dialog for the active card-file window, and a hook that adds a letter button to record forms.
 * Both read their data through the window's controller, and Run opens the label, envelope and
 * letter dialogs for either. The dialogs are modal locals, so what their calls capture by
 * reference has to last until exec returns. The main window must outlive the handlers set here.
 */
#include "print/ui/wiring.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>

#include "base/charset.h"
#include "cardfile/core/record_form.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/record_form_dialog.h"
#include "cardfile/ui/wiring.h"
#include "platform/driver_directory.h"
#include "platform/windirs.h"
#include "print/ui/address_dialogs.h"
#include "print/ui/print_dialogs.h"
#include "print/ui/print_values.h"
#include "shell/core/commands.h"
#include "shell/widgets/main_window.h"

namespace print::ui {

namespace {

std::string IniPath() { return platform::WindowsDirectoryFile("KORVEN.INI"); }

// What the labels, envelopes and letters take from a card-file window.
CardSource SourceOf(cardfile::CardFileController& controller) {
  CardSource source;
  // Ten names are pushed even where some are empty, so group g is found at index g - 1.
  for (int g = 1; g <= 10; ++g) source.groupNames.push_back(base::Cp1252ToUtf8(controller.Settings().GroupName(g)));
  for (const std::string& label : controller.FieldLabels()) source.labels.push_back(base::Cp1252ToUtf8(label));
  // The cards are chosen when the dialog asks for them, whereas listCount below is the count at
  // this moment.
  source.cards = [&controller](CardChoice choice, int group) { return ChooseCards(controller, choice, group); };
  source.listCount = controller.List().Count();
  return source;
}

// Extra arguments go between the source and the parent: LabelsDialog gets none, EnvelopesDialog
// and LettersDialog get the path of the INI file. The help call is set before exec, which returns
// only once the dialog is closed.
template <typename Dialog, typename... Extra>
void Run(shell::MainWindow& main, QWidget* parent, CardSource source, Extra&&... extra) {
  Dialog dialog(main.printer(), std::move(source), std::forward<Extra>(extra)..., parent);
  dialog.help = [&main](int context) { main.showHelp(context); };
  dialog.exec();
}

}  // namespace

void WirePrinting(shell::MainWindow& main) {
  main.frame().setCommandHandler(shell::CM_PRINT, [&main] {
    cardfile::ui::CardFileWidget* window = cardfile::ui::ActiveCardFileWidget(main);
    if (!window) return;
    cardfile::CardFileController& controller = window->controller();
    PrintSource source;
    // These labels stay in Windows-1252, as PrintSource wants them; SourceOf converts the same
    // labels to UTF-8 for its dialogs.
    source.labels = controller.FieldLabels();
    source.recordCount = controller.List().Count();
    // Null for the rows stands for the whole list, so position and row number are the same and
    // recordCount is the list's count.
    source.fetch = [&controller](int position, DataFieldValues* values) {
      return FetchListed(controller.List(), nullptr, position, values);
    };
    std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    PrintFormatsDialog dialog(platform::PrepareDriverDirectory(main.startDirectory(), programDir), main.printer(), std::move(source), &main);
    dialog.help = [&main](int context) { main.showHelp(context); };
    // The source is built anew at each opening, so group names and list count are current even
    // while the formats dialog stays open.
    dialog.openLabels = [&main, &controller](QWidget* parent) { Run<LabelsDialog>(main, parent, SourceOf(controller)); };
    dialog.openEnvelopes = [&main, &controller](QWidget* parent) {
      Run<EnvelopesDialog>(main, parent, SourceOf(controller), IniPath());
    };
    dialog.openLetters = [&main, &controller](QWidget* parent) {
      Run<LettersDialog>(main, parent, SourceOf(controller), IniPath());
    };
    dialog.showExtraButtons();
    dialog.exec();
  });

  // A letter to the card a record form shows, with what is typed into it now.
  cardfile::ui::CardFileWidget::addFormOpenedHook([&main](cardfile::ui::CardFileWidget& window,
                                                          cardfile::ui::RecordFormDialog& form) {
    auto* letter = new QPushButton(QStringLiteral("&Brief..."));
    letter->setObjectName(QStringLiteral("letterTab"));
    letter->setAccessibleName(QStringLiteral("Brief an diese Karte"));
    letter->setToolTip(QStringLiteral("Brief an diese Karte schreiben"));
    form.addCommandButton(letter);
    cardfile::CardFileController& controller = window.controller();
    // The form is the context object of the connection: Qt drops the connection when the form is
    // destroyed, so the captured reference is not used after that.
    QObject::connect(letter, &QPushButton::clicked, &form, [&main, &controller, &form] {
      // Must come before the record is filled, which reads the form state and not the controls;
      // otherwise the letter would miss what was just typed. The record is a zeroed local one, and
      // nothing here writes it to the card file.
      form.takeData();
      cardfile::CardRecord card{};
      cardfile::StoreFormIntoRecord(controller.Forms().State().data, card);
      CardSource source = SourceOf(controller);
      CardsToPrint one;
      one.count = 1;
      one.description = "diese Karte";
      // The texts are copied into the call, so the letter keeps the card as it was at the click.
      // With a count of 1, position 0 is the one that exists.
      one.fetch = [texts = TextsOf(card)](int position, DataFieldValues* values) {
        if (position != 0) return false;
        *values = texts;
        return true;
      };
      source.oneCard = one;
      Run<LettersDialog>(main, &form, std::move(source), IniPath());
    });
  });
}

}  // namespace print::ui
