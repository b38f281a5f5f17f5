/*
 * Reduces a typed telephone number to digits plus an optional extension, and builds the comparison
 * form and the tel: URI from that result. ParsePhoneNumber does all the interpreting: it splits
 * off the extension, checks the characters of the main part, then decides between foreign,
 * national and local. The two functions after it only assemble text and turn a failed parse into
 * an empty string.
 */
#include "phone/core/phone_number.h"

#include <array>
#include <cctype>

namespace phone {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Digits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (IsDigit(c)) out += c;
  return out;
}

// Changes no length, so a position found in the lowered text is valid in the original. The cast is
// needed because tolower is undefined for negative char values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Where the extension begins: the position of a word that names it, and its length.
bool FindExtensionWord(const std::string& lower, size_t* at, size_t* length) {
  static constexpr std::array<std::string_view, 7> kWords = {"durchwahl", "apparat", "app.", "app", "dw", "ext", "x"};
  for (size_t i = 0; i < lower.size(); ++i) {
    // A word starts at a letter that follows no letter; most numbers have none at all.
    if (lower[i] < 'a' || lower[i] > 'z') continue;
    // Only letters block a match: in "123x7" the "x" follows a digit and counts.
    if (i > 0 && std::isalpha(static_cast<unsigned char>(lower[i - 1]))) continue;
    for (std::string_view w : kWords) {
      if (lower.compare(i, w.size(), w) != 0) continue;
      size_t end = i + w.size();
      // The word must also end here, so "app" does not match the start of "apple".
      if (end < lower.size() && std::isalpha(static_cast<unsigned char>(lower[end]))) continue;
      *at = i;
      *length = w.size();
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParsePhoneNumber(std::string_view cp1252, const NumberRules& rules, PhoneNumber* out) {
  *out = PhoneNumber{};
  std::string text(cp1252);
  // "+49 (0)711": the bracketed zero is the national prefix written for readers at home.
  for (size_t p; (p = text.find("(0)")) != std::string::npos;) text.erase(p, 3);

  // Taken after the "(0)" is removed, because extAt is used to cut text.
  std::string lower = Lower(text);
  size_t extAt = 0, extLength = 0;
  std::string main = text;
  if (FindExtensionWord(lower, &extAt, &extLength)) {
    out->extension = Digits(text.substr(extAt + extLength));
    main = text.substr(0, extAt);
    for (char c : text.substr(extAt + extLength))
      if (!IsDigit(c) && c != ' ' && c != '.' && c != ':' && c != '-') return false;
    if (out->extension.empty()) return false;
  }
  // The main number: digits and the separators people write; a "+" only in front.
  bool seenDigit = false, plus = false;
  for (char c : main) {
    if (IsDigit(c)) {
      seenDigit = true;
    } else if (c == '+' && !seenDigit && !plus) {
      plus = true;
    } else if (c != ' ' && c != '/' && c != '-' && c != '.' && c != '(' && c != ')' && c != '\t') {
      return false;
    }
  }
  std::string digits = Digits(main);
  // Counts the main part alone; extension digits do not help a short number over the limit.
  if (digits.size() < 3) return false;

  const std::string& cc = rules.countryCode;
  bool international = plus;
  // "0049711123456" loses its "00" and goes on as "49711123456", just as if written with "+".
  if (!international && digits.rfind("00", 0) == 0) {
    international = true;
    digits.erase(0, 2);
  }
  if (international) {
    if (!cc.empty() && digits.rfind(cc, 0) == 0) {
      // With country code "49", "49711123456" becomes "0711123456", the same form a national
      // number has.
      out->number = "0" + digits.substr(cc.size());
    } else {
      out->number = "+" + digits;
      out->international = true;
    }
  } else if (digits[0] == '0') {
    out->number = digits;
  } else {
    std::string area = Digits(rules.areaCode);
    // An area code given as "711" becomes "0711", so "123456" turns into "0711123456".
    if (!area.empty() && area[0] != '0') area.insert(0, "0");
    out->local = area.empty();
    out->number = area + digits;
  }
  return true;
}

std::string NormalisePhoneNumber(std::string_view cp1252, const NumberRules& rules) {
  PhoneNumber n;
  if (!ParsePhoneNumber(cp1252, rules, &n)) return {};
  // Joined without a mark, so "0711 1234 App. 56" and "0711 123456" compare as equal.
  return n.number + n.extension;
}

std::string TelUri(std::string_view cp1252, const NumberRules& rules) {
  PhoneNumber n;
  if (!ParsePhoneNumber(cp1252, rules, &n)) return {};
  std::string uri = "tel:";
  if (n.international) {
    uri += n.number;
  } else if (n.local || rules.countryCode.empty()) {
    uri += n.number;
    if (!rules.countryCode.empty()) uri += ";phone-context=+" + rules.countryCode;
  } else {
    // The number starts with the national "0" here, which the country code replaces: "0711123456"
    // gives "+49711123456".
    uri += "+" + rules.countryCode + n.number.substr(1);
  }
  if (!n.extension.empty()) uri += ";ext=" + n.extension;
  return uri;
}

}  // namespace phone
