// Telephone numbers as people type them ("0711/123 45-6", "+49 (0)711 123456", "123456 App. 7")
// brought to one form: for comparing two numbers, and as a tel: URI (RFC 3966) that the desktop
// hands to a softphone.
#pragma once

#include <string>
#include <string_view>

namespace phone {

struct NumberRules {
  std::string countryCode = "49";  // the own country, without "+" or "00"
  std::string areaCode;            // the own area code ("0711"); empty = unknown
};

struct PhoneNumber {
  // Digits only. National numbers begin with "0" ("0711123456"); a number of another country
  // is kept with "+" and its country code ("+33142685300"); a local number without area
  // code stays as written when the own area code is unknown.
  std::string number;
  std::string extension;  // digits after "App.", "Durchwahl", "DW", "ext" or "x"; may be empty
  bool international = false;  // number begins with "+"
  bool local = false;          // no area code known for it
};

// false for text that is no telephone number (letters other than an extension word, fewer
// than three digits).
bool ParsePhoneNumber(std::string_view cp1252, const NumberRules& rules, PhoneNumber* out);

// The form two numbers are compared in: number and extension digits, or empty when the text
// is no number.
std::string NormalisePhoneNumber(std::string_view cp1252, const NumberRules& rules);

// "tel:+49711123456", "tel:+49711123456;ext=7", a local number without known area code as
// "tel:123456;phone-context=+49"; empty when the text is no number.
std::string TelUri(std::string_view cp1252, const NumberRules& rules);

}  // namespace phone
