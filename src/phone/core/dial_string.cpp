#include "phone/core/dial_string.h"

namespace phone {

std::string DialString(const ModemSettings& settings, std::string_view number) {
  if (number.empty()) return {};
  std::string rest(number);
  if (!settings.LocalAreaCode.empty()) {
    // Only where it begins the number: the same digits inside another town's number
    // ("089 4030 …" with 030) belong to that number.
    size_t at = rest.find(settings.LocalAreaCode);
    if (at != std::string::npos && rest.find_first_of("0123456789") >= at)
      rest.erase(at, settings.LocalAreaCode.size());
  }
  std::string dial = settings.DialCommand;
  for (char c : rest)
    if (c >= '0' && c <= '9') dial += c;
  return dial;
}

}  // namespace phone
