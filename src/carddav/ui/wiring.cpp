/*
 * Registers the handler for the sync command on the main window's frame. When the command runs, it
 * takes the active card-file widget, gathers field labels, group names and the path from its
 * controller, and passes them to a modal dialog together with a callback that performs the sync.
 * After a run that changed cards, the callback passes the written and deleted ones to the
 * controller.
 */
#include "carddav/ui/wiring.h"

#include <QApplication>

#include "cardfile/core/controller.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "carddav/ui/sync_dialog.h"
#include "resources/help_contexts.h"
#include "shell/core/commands.h"
#include "shell/widgets/main_window.h"

namespace carddav::ui {

void WireSync(shell::MainWindow& main) {
  main.frame().setCommandHandler(shell::CM_SYNC, [&main] {
    cardfile::ui::CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(main);
    if (!w) return;
    cardfile::CardFileController& c = w->controller();
    exchange::CardLabels labels;
    for (int f = 1; f <= exchange::kOrdinaryFields; ++f) labels.fields[f - 1] = c.Settings().Label(f);
    for (int g = 1; g <= exchange::kGroups; ++g) labels.groups[g - 1] = c.Settings().GroupName(g);
    const std::string path = c.Session().Path();
    // The path is copied but the controller is held by reference, so the card file must stay open
    // until exec() returns.
    auto run = [&c, path](const SyncOptions& options, Transport& transport) {
      CardFileCards cards(c.Cards());
      SyncReport report = RunSync(cards, transport, SyncStatePath(path), options);
      // The list shows what the run wrote and leaves what it deleted.
      if (!report.written.empty() || !report.deletedHere.empty()) c.CardsChanged(report.written, report.deletedHere);
      return report;
    };
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &main;
    SyncDialog dialog(path, labels, run, [&main] { main.showHelp(resources::kHelpSync); }, DesktopPasswordStore(),
                      parent);
    dialog.exec();
  });
}

}  // namespace carddav::ui
