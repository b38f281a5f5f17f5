// Conversions between the three character sets the system meets: Windows-1252 (card data),
// code page 850 (the engine's messages, modem commands) and UTF-8 (Qt, the terminal).
// Characters without a counterpart become '?'.
#pragma once

#include <string>
#include <string_view>

namespace base {

std::string Cp850ToUtf8(std::string_view s);
std::string Utf8ToCp850(std::string_view s);
std::string Cp1252ToUtf8(std::string_view s);
std::string Utf8ToCp1252(std::string_view s);
// The same in one pass, saying whether the text came over whole: false when a character has no
// place in Windows-1252 or the text is not well-formed UTF-8 (those became '?').
bool Utf8ToCp1252Exactly(std::string_view s, std::string* out);
std::string Cp1252ToCp850(std::string_view s);  // "ANSI to OEM"
std::string Cp850ToCp1252(std::string_view s);  // "OEM to ANSI"

}  // namespace base
