// The dial string for a telephone number: the dial command followed by the number's digits.
#pragma once

#include <string>
#include <string_view>

#include "phone/core/modem_settings.h"

namespace phone {

// Empty for an empty number. The own area code (when set) is removed where it begins the
// number (after blanks or a bracket), so that local numbers written with their area code dial
// without it; of the rest
// only the digits 0-9 are kept (blanks, "/", "-", brackets, letters and the pause character
// fall away). So nothing but the dial command and digits ever reaches the modem from a number.
std::string DialString(const ModemSettings& settings, std::string_view number);

}  // namespace phone
