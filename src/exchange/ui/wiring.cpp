/*
 * Answers the export and import commands of the main frame for whichever card-file window is
 * active, and does nothing when there is none. Export runs after its dialog was accepted and loads
 * its settings from KORVEN.INI, so the ini file carries the choices from the dialog to the run.
 * Import runs while its dialog is still open, through a callback whose bool tells the dialog
 * whether the cards were appended. Both runs select the card table first, show a progress window
 * and report a cancel or a failure through the prompt service.
 */
#include "exchange/ui/wiring.h"

#include <QApplication>
#include <QCoreApplication>

#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "exchange/core/export_run.h"
#include "exchange/ui/exchange_dialogs.h"
#include "platform/busy.h"
#include "platform/driver_directory.h"
#include "platform/windirs.h"
#include "resources/strings.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/progress_run.h"
#include "resources/message_texts.h"

namespace exchange::ui {
namespace {

std::string IniPath() { return platform::WindowsDirectoryFile("KORVEN.INI"); }

std::string DriverDirectory(shell::MainWindow& main) {
  return platform::PrepareDriverDirectory(main.startDirectory(), QCoreApplication::applicationDirPath().toStdString());
}

// Settings count fields and groups from 1, the label arrays from 0, so field 1 lands in fields[0].
// The labels are read anew on each call.
CardLabels LabelsOf(cardfile::CardFileController& c) {
  CardLabels labels;
  for (int f = 1; f <= kOrdinaryFields; ++f) labels.fields[f - 1] = c.Settings().Label(f);
  for (int g = 1; g <= kGroups; ++g) labels.groups[g - 1] = c.Settings().GroupName(g);
  return labels;
}

// The help and browse functions keep a reference to the main window, which must therefore outlive
// every dialog holding them.
DialogServices Services(shell::MainWindow& main) {
  DialogServices s;
  s.ask = [](const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3) {
    return platform::Prompts().ask(text, b1, b2, b3);
  };
  s.help = [&main](int context) { main.showHelp(context); };
  s.browse = [&main]() -> std::string {
    platform::FileChoice choice;
    choice.title = "Datei wählen";
    choice.directory = main.startDirectory();
    choice.filters = {"Alle Dateien (*.*)"};
    auto chosen = platform::Prompts().chooseFile(choice);
    // A cancelled choice arrives as an empty optional and leaves as "", the form the dialogs
    // expect.
    return chosen ? *chosen : std::string();
  };
  return s;
}

// Import starts its run from inside its modal dialog, so the progress window needs that dialog as
// parent; with no modal window open the main window takes its place.
QWidget* FrontWindow(shell::MainWindow& main) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : &main;
}

// A run over many cards with its message (2034, 2042) in the progress window.
template <class Run>
auto WithProgress(shell::MainWindow& main, int messageId, long total, Run run) {
  // The message texts break their lines with "\r", while Qt breaks at "\n". The result of run is
  // handed back unchanged.
  return shell::RunWithProgress(FrontWindow(main), QString::fromUtf8(resources::StringText(messageId)).replace('\r', '\n'),
                                total, run);
}

// The run on the window's card table: the settings just saved, the window's collection.
void RunExportOn(shell::MainWindow& main, cardfile::CardFileController& c) {
  ExportFormat f = LoadExportFormat(IniPath(), DriverDirectory(main));
  auto& prompts = platform::Prompts();
  c.Session().Card().Select();
  // The total only scales the progress display. Source 2 counts the window's collection, any other
  // source the cards.
  const long total = f.source == 2 ? static_cast<long>(c.List().Count()) : static_cast<long>(c.Cards().Count());
  ExportRunResult r = WithProgress(main, resources::kMsgExporting, total, [&](const std::function<bool(long)>& progress) {
    return RunExport(f, LabelsOf(c), &c.List(), progress);
  });
  // The two known message ids come first because they have texts of their own, then the cancel,
  // then other failures. A failure without a message stays silent, as does a successful export.
  if (r.messageId == resources::kMsgPathMissing) prompts.ask(resources::StringText(resources::kMsgPathMissing), "", "Ok", "");
  else if (r.messageId == resources::kMsgAlreadyOpen)
    prompts.messageBox(resources::StringText(resources::kMsgAlreadyOpen), "KORVEN", platform::BoxButtons::kOk, platform::BoxIcon::kInformation);
  else if (r.cancelled)
    prompts.messageBox(r.message, "KORVEN", platform::BoxButtons::kOk, platform::BoxIcon::kInformation);
  else if (!r.ok && !r.message.empty())
    prompts.messageBox(r.message, "Fehler", platform::BoxButtons::kOk, platform::BoxIcon::kStop);
}

// Appends through the engine: the window's table is closed for the run (the import opens it
// with every index the card file keeps) and opened again with its indexes and order.
bool RunImportOn(shell::MainWindow& main, cardfile::CardFileController& c, const ImportPlan& plan, long cards,
                 bool changesAccepted) {
  cardfile::CardFileSession& session = c.Session();
  // Slot 1 is always included, and index n sits in slot n + 1: with indexes 1 and 3 switched on
  // the list becomes {1, 2, 4}.
  std::vector<int> indexSlots = {1};
  for (int n = 1; n <= cardfile::kCardIndexes; ++n)
    if (session.Settings().IndexOn(n)) indexSlots.push_back(n + 1);
  // CurrentOrder and Use name no table and act on the selected one, so Select must come first. The
  // order has to be read before Use closes the table, or it could not be restored afterwards.
  session.Card().Select();
  const int order = engine::CurrentOrder();
  engine::Use("", nullptr, 0);
  auto& prompts = platform::Prompts();
  ImportResult r = WithProgress(main, resources::kMsgImporting, cards, [&](const std::function<bool(long)>& progress) {
    return ImportCards(session.Path(), indexSlots, plan, changesAccepted, progress);
  });
  // Runs after success, cancel and failure alike, and before any message, so the window has its
  // table back while a box is open. The indexes must be attached before an order among them can be
  // selected.
  session.ReopenShared();
  session.AttachIndexes(session.Settings().indexSwitches, false);
  if (order > 0) session.SelectOrder(order);
  // A cancel is tested before the general failure so that it gets its own text. Success shows
  // nothing here; the dialog learns of it from the return value.
  if (r.cancelled)
    prompts.messageBox("Der Import wurde abgebrochen; die Kartei ist unverändert.", "KORVEN", platform::BoxButtons::kOk,
                       platform::BoxIcon::kInformation);
  else if (!r.ok)
    prompts.messageBox("Der Import ist fehlgeschlagen; die Kartei ist unverändert.\r" + r.message, "Fehler",
                       platform::BoxButtons::kOk, platform::BoxIcon::kStop);
  return r.ok;
}

}  // namespace

// The handlers keep a reference to the main window and look up the active card-file window at each
// command, so one call serves windows opened later too.
void WireExchange(shell::MainWindow& main) {
  shell::FrameController& frame = main.frame();
  frame.setCommandHandler(shell::CM_EXPORT, [&main] {
    cardfile::ui::CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(main);
    if (!w) return;
    ExportDialog dialog(IniPath(), DriverDirectory(main), main.startDirectory(), LabelsOf(w->controller()),
                        Services(main), FrontWindow(main));
    if (dialog.exec() == QDialog::Accepted) RunExportOn(main, w->controller());
  });
  frame.setCommandHandler(shell::CM_IMPORT, [&main] {
    cardfile::ui::CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(main);
    if (!w) return;
    cardfile::CardFileController& c = w->controller();
    // The callback refers to the controller, which must stay alive until exec returns.
    ImportDialog dialog(IniPath(), LabelsOf(c), Services(main),
                        [&main, &c](const ImportPlan& plan, long cards, bool changesAccepted) {
                          return RunImportOn(main, c, plan, cards, changesAccepted);
                        },
                        FrontWindow(main));
    // The dialog's result is not needed, since the import has already run inside the callback.
    dialog.exec();
  });
}

}  // namespace exchange::ui
