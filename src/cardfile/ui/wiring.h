// Puts the card-file windows into the main window: the commands New, Open, Save and Save as,
// the reopening of the layout file's card files, and activation.
#pragma once

namespace shell {
class DdeService;
class MainWindow;
}

namespace cardfile::ui {

class CardFileWidget;

void WireCardFileWindows(shell::MainWindow& main);
// The card-file window that is active in the main window, or nullptr.
CardFileWidget* ActiveCardFileWidget(shell::MainWindow& main);
// Other programs' keyword searches: the search dialog of the window asked opens with the keyword
// once the call has been answered (the caller does not wait for the user) and no other work is
// under way; a keyword that arrives while a search dialog is open goes into that dialog.
void WireKeywordSearch(shell::DdeService& service);

}  // namespace cardfile::ui
