/*
 * Connects the program's commands and record forms to the folder dialogs. WireFolders registers
 * the handlers; later a command opens the shelf, whose spines lead to a folder window or to the
 * options, while a spine on a record form opens its folder window directly. The callbacks hold the
 * main window and the card file controllers by reference, so these must outlive the spines and
 * dialogs that use them.
 */
#include "folders/ui/wiring.h"

#include <QApplication>
#include <QWidget>

#include "cardfile/core/controller.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "cardfile/ui/record_form_dialog.h"
#include "base/charset.h"
#include "folders/core/folder_definition.h"
#include "folders/ui/folder_options_dialog.h"
#include "folders/ui/folder_spine.h"
#include "folders/ui/folder_window.h"
#include "folders/ui/qt_folder_host.h"
#include "folders/ui/shelf_dialog.h"
#include "shell/core/commands.h"
#include "shell/widgets/main_window.h"

namespace folders::ui {
namespace {

// One handler for the whole program, created empty on first use. It is returned by reference so
// that SetHelp can replace it.
std::function<void(int)>& Help() {
  static std::function<void(int)> help;
  return help;
}

// Folders count from 1 but the array from 0, so folder 1 lands in names[0]. The settings hold the
// names in code page 1252, hence the conversion.
std::array<QString, 4> FolderNames(cardfile::CardFileController& cardFile) {
  std::array<QString, 4> names;
  for (int f = 1; f <= 4; ++f)
    names[f - 1] = QString::fromStdString(base::Cp1252ToUtf8(cardFile.Settings().FolderName(f)));
  return names;
}

// With a modal dialog already up, the new one must stand over that dialog rather than over the
// main window.
QWidget* FrontWindow(QWidget* fallback) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : fallback;
}

}  // namespace

void SetHelp(std::function<void(int)> help) { Help() = std::move(help); }

// Blocks until the window closes. Host and table are declared before the window because it takes
// them by reference, and its destructor still commits a pending note.
void OpenFolderWindow(QWidget* parent, cardfile::CardFileController& cardFile, int folder, int32_t owner) {
  QtFolderHost host;
  FolderTable table(cardFile.Session().Folder());
  BinderSetup setup;
  setup.folder = folder;
  setup.owner = owner;
  setup.deletedView = cardFile.DeletedView();
  // The definition is looked up by the plain number, while setup.folder keeps the offset: 12 uses
  // the definition of folder 2.
  setup.definition = DefinitionOf(cardFile.Settings(), folder > kOpenFolderModeOffset ? folder - kOpenFolderModeOffset : folder);
  FolderWindow window(table, host, setup, parent);
  window.exec();
}

void OpenShelf(QWidget* parent, cardfile::CardFileController& cardFile, bool optionsMode) {
  // The callback needs the dialog as parent, but the dialog needs the callback to be built. The
  // pointer is captured by reference and filled before exec, when the spines can first be clicked.
  ShelfDialog* shelf = nullptr;
  auto open = [&cardFile, &shelf, optionsMode](int folder) -> QString {
    if (!optionsMode) {
      OpenFolderWindow(shelf, cardFile, folder + kOpenFolderModeOffset, 0);
      return QString();
    }
    FolderOptionsDialog options(cardFile.Settings(), folder, Help(), shelf);
    // A cancelled dialog returns the empty string, which keeps the caption.
    if (options.exec() != QDialog::Accepted) return QString();
    // Read again from the settings, since the accepted dialog may have renamed the folder.
    return QString::fromStdString(base::Cp1252ToUtf8(cardFile.Settings().FolderName(folder)));
  };
  ShelfDialog dialog(optionsMode ? ShelfMode::kOptions : ShelfMode::kOpen, FolderNames(cardFile), open, parent);
  shelf = &dialog;
  dialog.exec();
}

void FillFolderSpines(QWidget* area, cardfile::CardFileController& cardFile, int32_t record) {
  FillFolderSpines(area, cardFile, [record] { return record; });
}

void FillFolderSpines(QWidget* area, cardfile::CardFileController& cardFile, std::function<int32_t()> currentRecord) {
  // The four stand together in the middle of the area.
  const int groupWidth = 3 * kSpineStep + kSpineWidth;
  // With spines 56 wide and 40 apart the group is 176 wide, so an area of 224 puts it at x = 24.
  // In a smaller area it starts at 0 instead of being cut on the left.
  QPoint topLeft(std::max(0, (area->width() - groupWidth) / 2), std::max(0, (area->height() - kSpineHeight) / 2));
  // The record and the parent window are looked up at each click, not when the row is made.
  new SpineRow(area, topLeft, FolderNames(cardFile), [area, &cardFile, currentRecord](int folder) {
    OpenFolderWindow(area->window(), cardFile, folder, currentRecord());
  });
}

void WireFolders(shell::MainWindow& main) {
  SetHelp([&main](int context) { main.showHelp(context); });
  // Every record form gets the four spines of the card it shows.
  cardfile::ui::CardFileWidget::addFormOpenedHook([](cardfile::ui::CardFileWidget& window, cardfile::ui::RecordFormDialog& form) {
    QWidget* area = form.folderSpines();
    // A form without a place for the spines is left as it is.
    if (!area) return;
    cardfile::CardFileController& cardFile = window.controller();
    // The card the form shows when a spine is clicked (the steps change it), wherever the table
    // stands then.
    FillFolderSpines(area, cardFile, [&cardFile] { return cardFile.Forms().State().record; });
  });
  shell::FrameController& frame = main.frame();
  // Without an active card file neither command does anything.
  frame.setCommandHandler(shell::CM_OPEN_FOLDER, [&main] {
    if (auto* w = cardfile::ui::ActiveCardFileWidget(main)) OpenShelf(FrontWindow(&main), w->controller(), false);
  });
  frame.setCommandHandler(shell::CM_FOLDERS, [&main] {
    if (auto* w = cardfile::ui::ActiveCardFileWidget(main)) OpenShelf(FrontWindow(&main), w->controller(), true);
  });
}

}  // namespace folders::ui
