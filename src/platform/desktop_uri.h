// Handing a link (tel:, mailto:, …) to the program the desktop keeps for its scheme.
#pragma once

#include <string>

namespace platform {

// Opens uri with the desktop's program for its scheme; false when no program took it (none is
// set up for the scheme, or the desktop offers no way to ask).
bool OpenWithDesktop(const std::string& uri);

}  // namespace platform
