#include "print/ui/wiring.h"

#include <QApplication>
#include <QCoreApplication>

#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "platform/driver_directory.h"
#include "print/ui/print_dialogs.h"
#include "print/ui/print_values.h"
#include "shell/core/commands.h"
#include "shell/widgets/main_window.h"

namespace print::ui {

void WirePrinting(shell::MainWindow& main) {
  main.frame().setCommandHandler(shell::CM_PRINT, [&main] {
    cardfile::ui::CardFileWidget* window = cardfile::ui::ActiveCardFileWidget(main);
    if (!window) return;
    cardfile::CardFileController& controller = window->controller();
    PrintSource source;
    source.labels = controller.FieldLabels();
    source.recordCount = controller.List().Count();
    source.fetch = [&controller](int position, DataFieldValues* values) {
      return FetchListed(controller.List(), nullptr, position, values);
    };
    std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    PrintFormatsDialog dialog(platform::PrepareDriverDirectory(main.startDirectory(), programDir), main.printer(), std::move(source), &main);
    dialog.help = [&main](int context) { main.showHelp(context); };
    dialog.exec();
  });
}

}  // namespace print::ui
