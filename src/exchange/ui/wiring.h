// Puts export and import into the main window: "Datei" > "Export" (command 105, tool-bar
// button 13) and "Datei" > "Import" (command 106), both for the active card-file window.
#pragma once

namespace shell {
class MainWindow;
}

namespace exchange::ui {

void WireExchange(shell::MainWindow& main);

}  // namespace exchange::ui
