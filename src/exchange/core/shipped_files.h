// The DRIVER directory of the start directory: made from the set shipped with the program
// when the start directory has none yet, so the user's own formats live beside their settings
// and an update never overwrites them.
#pragma once

#include <string>

namespace exchange {

// The start directory's DRIVER directory (found without regard to case); when missing, it is
// created and filled with the shipped files (looked for in programDir/DRIVER,
// programDir/../DRIVER, programDir/../../DRIVER and programDir/../share/korven/DRIVER).
std::string PrepareDriverDirectory(const std::string& startDirectory, const std::string& programDir);

}  // namespace exchange
