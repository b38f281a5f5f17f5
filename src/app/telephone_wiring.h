// Puts the telephone into the main window: "Datei" > "Setup" > "Modem" (command 180), the
// tool-bar button "Telefonnummer wählen" (command 1924) for the active card-file window's
// current card, and the entry point of the record form's dial buttons.
#pragma once

#include <functional>
#include <optional>

#include "phone/core/telephone.h"

namespace shell {
class MainWindow;
}

namespace phone::ui {

void WireTelephone(shell::MainWindow& main);

// The record form's buttons beside its five phone fields: opens the telephone dialog with the
// form's current texts, dials field (1 … 5) at once, and gives the focus back to the form
// afterwards (backToForm).
void DialFromForm(shell::MainWindow& main, const DialCard& card, int field, const std::function<void()>& backToForm);

// The telephone dialog, modal, for card (nullptr: empty numbers); chosenField 1 … 5 dials.
void OpenTelephone(shell::MainWindow& main, const DialCard* card, int chosenField);
// The modem dialog, modal, over the window in front.
void OpenModemSetup(shell::MainWindow& main);

// The current card of the active card-file window: the caret's row when it is selected, else
// the first selected row; nullopt without a card-file window or selection.
std::optional<DialCard> CurrentCard(shell::MainWindow& main);

}  // namespace phone::ui
