// Printing without the dialogs, for scripts and tests:
//   korven --print FORMAT.PDR --pdf OUT.pdf CARDFILE [--marked]
// runs the print job on all (or the marked) cards of the card file, in the order of its list,
// writes the pages to a PDF and ends: no window, no hand-over to a running instance.
#pragma once

#include <string>
#include <vector>

namespace print::ui {

// True when the arguments ask for printing (they contain "--print").
bool IsPrintCommand(int argc, char** argv);

// Runs it; the exit code (0 done, 1 a file could not be read or written, 2 wrong arguments).
// Messages go to stderr in German. Needs a QGuiApplication.
int RunPrintCommand(const std::vector<std::string>& args);

}  // namespace print::ui
