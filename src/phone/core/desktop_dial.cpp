/*
 * Picks the dialling route from the settings and carries out the desktop one.
 * DialShownNumberThroughDesktop converts the shown number, DialThroughDesktop builds the URI and
 * passes it to the opener, and DesktopDialText words a failure. Nothing is kept between calls.
 */
#include "phone/core/desktop_dial.h"

#include "base/charset.h"
#include "engine/dates.h"
#include "platform/profile.h"

namespace phone {

DialRoute ReadDialRoute(const std::string& iniPath, bool modemPortPresent) {
  const std::string value = platform::profile::GetString(iniPath, kDialRouteSection, kDialRouteKey, "", 16);
  if (platform::profile::SameName(value, "Desktop")) return DialRoute::kDesktop;
  if (platform::profile::SameName(value, "Modem")) return DialRoute::kModem;
  // Reached for a missing entry as for an unknown one.
  return modemPortPresent ? DialRoute::kModem : DialRoute::kDesktop;
}

bool WriteDialRoute(const std::string& iniPath, DialRoute route) {
  return platform::profile::WriteString(iniPath, kDialRouteSection, kDialRouteKey,
                                        route == DialRoute::kDesktop ? "Desktop" : "Modem");
}

NumberRules DialRules(const ModemSettings& settings) {
  NumberRules rules;
  // Without a positive country code the rules keep their default.
  if (engine::CountryCode() > 0) rules.countryCode = std::to_string(engine::CountryCode());
  rules.areaCode = settings.LocalAreaCode;
  return rules;
}

DesktopDialResult DialThroughDesktop(std::string_view number, const NumberRules& rules, const UriOpener& open,
                                     std::string* uri) {
  std::string tel = TelUri(number, rules);
  // Set before the empty test, so the caller's string never keeps an old URI.
  if (uri) *uri = tel;
  if (tel.empty()) return DesktopDialResult::kNoNumber;
  // An empty opener counts as no handler instead of throwing when called.
  return open && open(tel) ? DesktopDialResult::kHandedOver : DesktopDialResult::kNoHandler;
}

std::string DesktopDialText(DesktopDialResult result, std::string_view number, const std::string& uri) {
  switch (result) {
    case DesktopDialResult::kHandedOver: return "An das Telefonieprogramm übergeben: " + uri;
    case DesktopDialResult::kNoNumber:
      // The number arrives in Windows-1252, the answer is UTF-8.
      return "„" + base::Cp1252ToUtf8(std::string(number)) + "“ ist keine Telefonnummer.";
    case DesktopDialResult::kNoHandler:
      return "Auf diesem Rechner ist kein Programm für Telefonnummern (tel:) eingerichtet.\r"
             "Richten Sie ein Telefonieprogramm ein oder wählen Sie in den Modemeinstellungen "
             "„Wählen über: Modem“.";
  }
  return {};
}

std::string DialShownNumberThroughDesktop(std::string_view utf8Number, const NumberRules& rules, const UriOpener& open) {
  const std::string number = base::Utf8ToCp1252(utf8Number);
  // Also true for an empty string. Only spaces count as blank: "  " dials nothing silently, while
  // "abc" goes on to TelUri.
  if (number.find_first_not_of(' ') == std::string::npos) return std::string();
  std::string uri;
  const DesktopDialResult result = DialThroughDesktop(number, rules, open, &uri);
  return result == DesktopDialResult::kHandedOver ? std::string() : DesktopDialText(result, number, uri);
}

}  // namespace phone
