// Puts the folders into the program: the tool-bar button "Dokumente ansehen" (command 1907)
// opens the shelf of the active card file in open mode, "Einstellungen" > "Ordner" (command
// 306) in options mode; and the record form's four spines.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace cardfile {
class CardFileController;
}
namespace shell {
class MainWindow;
}

namespace folders::ui {

void WireFolders(shell::MainWindow& main);

// Fills an empty widget (the record form's "folderSpines", 4 × 56 by 116 pixels) with the four
// spines of one card (its record number in the card file); a spine opens that folder's window.
void FillFolderSpines(QWidget* area, cardfile::CardFileController& cardFile, int32_t record);
// The same for a form that walks from card to card: a spine opens the folder of the card the
// form shows when it is clicked.
void FillFolderSpines(QWidget* area, cardfile::CardFileController& cardFile, std::function<int32_t()> currentRecord);

// The folder window, modal over parent: folder 1..4 of one card, or 11..14 for the folder of
// every card.
void OpenFolderWindow(QWidget* parent, cardfile::CardFileController& cardFile, int folder, int32_t owner);
// The shelf, modal over parent, in open mode or in options mode.
void OpenShelf(QWidget* parent, cardfile::CardFileController& cardFile, bool optionsMode);

// Where the options dialog's help button leads (set by WireFolders).
void SetHelp(std::function<void(int context)> help);

}  // namespace folders::ui
