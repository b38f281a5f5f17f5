/*
 * Hooks the print command to a dialog that works on the card-file window active at that moment.
 * The handler collects labels, a record count and a fetch function into a PrintSource, makes sure
 * the driver directory exists, and runs the dialog until it is closed.
 */
#include "print/ui/install.h"

#include <QApplication>
#include <QCoreApplication>
#include <filesystem>

#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/install.h"
#include "print/ui/print_dialogs.h"
#include "print/ui/print_values.h"
#include "shell/core/commands.h"
#include "shell/widgets/main_window.h"

namespace print::ui {

std::string DriverDirectory(const std::string& startDirectory, const std::string& shippedDirectory) {
  namespace fs = std::filesystem;
  fs::path driver = fs::path(startDirectory) / "DRIVER";
  std::error_code ec;
  // Shipped files are copied just when the directory is missing, so formats deleted from an
  // existing one do not come back. Errors go into ec instead of being thrown, and one failed copy
  // does not stop the others.
  if (!fs::exists(driver, ec)) {
    fs::create_directories(driver, ec);
    for (const std::string& name : ListFormatFiles(shippedDirectory))
      fs::copy_file(fs::path(shippedDirectory) / name, driver / name, fs::copy_options::skip_existing, ec);
  }
  return driver.string();
}

void InstallPrinting(shell::MainWindow& main) {
  main.frame().setCommandHandler(shell::CM_PRINT, [&main] {
    cardfile::ui::CardFileWidget* window = cardfile::ui::ActiveCardFileWidget(main);
    if (!window) return;
    cardfile::CardFileController& controller = window->controller();
    PrintSource source;
    source.labels = controller.FieldLabels();
    source.recordCount = controller.List().Count();
    // The row list is taken once, when the command runs. It is shared because std::function may be
    // copied, and each copy then uses the same list.
    auto rows = std::make_shared<std::vector<int>>(ListedRows(controller.List(), false));
    source.fetch = [&controller, rows](int position, DataFieldValues* values) {
      return FetchListed(controller.List(), *rows, position, values);
    };
    std::string shipped = (QCoreApplication::applicationDirPath() + "/DRIVER").toStdString();
    PrintFormatsDialog dialog(DriverDirectory(main.startDirectory(), shipped), main.printer(), std::move(source), &main);
    dialog.help = [&main](int context) { main.showHelp(context); };
    dialog.exec();
  });
}

}  // namespace print::ui
