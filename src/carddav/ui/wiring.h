// Puts the sync into the main window: "Datei" > "Synchronisieren..." for the active card-file
// window.
#pragma once

namespace shell {
class MainWindow;
}

namespace carddav::ui {

void WireSync(shell::MainWindow& main);

}  // namespace carddav::ui
