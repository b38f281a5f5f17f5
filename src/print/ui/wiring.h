// Printing in the program: File › Drucken… (and tool-bar button 12) opens "Drucken" on the
// active card-file window's list.
#pragma once

#include <string>

namespace shell {
class MainWindow;
}

namespace print::ui {

void WirePrinting(shell::MainWindow& main);

}  // namespace print::ui
