// Printing in the program: File › Drucken… (and tool-bar button 12) opens "Drucken" on the
// active card-file window's list.
#pragma once

#include <string>

namespace shell {
class MainWindow;
}

namespace print::ui {

// The DRIVER directory of the start directory; made from the shipped formats beside the
// program when the start directory has none yet, so a new user can print at once.
std::string DriverDirectory(const std::string& startDirectory, const std::string& shippedDirectory);

void InstallPrinting(shell::MainWindow& main);

}  // namespace print::ui
