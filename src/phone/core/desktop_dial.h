// Dialling through the desktop: instead of the modem, the number goes as a tel: URI (normalised
// to +49… with the own country code) to whatever program the desktop keeps for tel: links, a
// softphone or a phone linked to the computer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "phone/core/modem_settings.h"
#include "phone/core/phone_number.h"

namespace phone {

enum class DialRoute { kModem, kDesktop };

// KORVEN.INI, section "Telefon", key "Waehlen": "Modem" or "Desktop". Without a valid entry
// the desktop dials when there is no modem port, else the modem.
constexpr char kDialRouteSection[] = "Telefon";
constexpr char kDialRouteKey[] = "Waehlen";
DialRoute ReadDialRoute(const std::string& iniPath, bool modemPortPresent);
bool WriteDialRoute(const std::string& iniPath, DialRoute route);

// The numbers' rules for the tel: URI: the country of the date settings, the own area code of
// the modem settings.
NumberRules DialRules(const ModemSettings& settings);

// The program's one seam to the desktop: hands the URI on; false when no program took it.
using UriOpener = std::function<bool(const std::string& uri)>;

enum class DesktopDialResult { kHandedOver, kNoNumber, kNoHandler };

// Builds the URI of number (Windows-1252, as typed) and hands it to open. *uri gets the URI
// (empty for no number).
DesktopDialResult DialThroughDesktop(std::string_view number, const NumberRules& rules, const UriOpener& open,
                                     std::string* uri = nullptr);

// What the user is told (UTF-8): where the number went, or why nothing was dialled.
std::string DesktopDialText(DesktopDialResult result, std::string_view number, const std::string& uri);

// A card's number as the program shows it (UTF-8) dialled through the desktop: converted to
// the card file's characters here. Answers what the user is to be told, "" when the number
// was handed over or is blank (a blank field dials nothing).
std::string DialShownNumberThroughDesktop(std::string_view utf8Number, const NumberRules& rules, const UriOpener& open);

}  // namespace phone
