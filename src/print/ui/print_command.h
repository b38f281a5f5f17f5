// Printing without the dialogs, for scripts and tests:
//   korven --print FORMAT.PDR --pdf OUT.pdf CARDFILE [--marked | --group N]
//   korven --print --labels SHEET [--start N] --pdf OUT.pdf CARDFILE …
//   korven --print --envelope DL|C6|C5 [--sender LINE] --pdf OUT.pdf CARDFILE …
//   korven --print --letter TEMPLATE [--sender LINE]… [--subject …] [--date …] [--closing …]
//          --pdf OUT.pdf | --odt OUT.odt CARDFILE …
// prints all (or the marked, or one group's) cards of the card file, in the order of its list,
// to a PDF (letters also to an OpenDocument text) and ends: no window, no hand-over to a running
// instance. "--print" may also be left out before --labels, --envelope and --letter.
#pragma once

#include <string>
#include <vector>

namespace print::ui {

// True when the arguments ask for printing (they contain "--print", "--labels", "--envelope"
// or "--letter").
bool IsPrintCommand(int argc, char** argv);

// Runs it; the exit code (0 done, 1 a file could not be read or written, 2 wrong arguments).
// Messages go to stderr in German. Needs a QGuiApplication.
int RunPrintCommand(const std::vector<std::string>& args);

}  // namespace print::ui
