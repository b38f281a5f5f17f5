// Puts the card-file windows into the main window: the commands New, Open, Save and Save as,
// the reopening of the layout file's card files, and activation.
#pragma once

namespace shell {
class MainWindow;
}

namespace cardfile::ui {

class CardFileWidget;

void InstallCardFileWindows(shell::MainWindow& main);
// The card-file window that is active in the main window, or nullptr.
CardFileWidget* ActiveCardFileWidget(shell::MainWindow& main);

}  // namespace cardfile::ui
