/*
 * Turns dates between stored, American and display text, and checks typed ones, under a
 * process-wide setting of format code, country and century base. InitDates derives that setting
 * from the environment, so it has to run before conversions that depend on the country; until then
 * code 0 and base 1900 apply. Code 0 means month first, and every other code means day first.
 * Display conversions cut at fixed positions and check nothing, whereas IsValidDate,
 * ReadWrittenDate and IsStoredDate test whether the day exists. The setters take effect on the
 * next call, since no result is cached.
 */
#include "engine/dates.h"

#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace engine {
namespace {

uint8_t g_code = 0;
int g_country = 0;
int g_centuryBase = 1900;

// Country code -> date format code. Every country not listed shows MM/DD/YY.
uint8_t FormatCodeFor(int country) {
  switch (country) {
    case 2: return 7;
    case 7: return 8;
    case 33: return 4;
    case 34: return 6;
    case 39: return 3;
    case 44: return 2;
    case 49: return 5;
    default: return 0;
  }
}

// The territory of a locale name ("de_DE.UTF-8@euro") as an international telephone code,
// which is what the country information of the old systems reported. French Canada kept its
// own code 2 there.
int CountryFromLocale(std::string_view locale) {
  size_t us = locale.find('_');
  // Names without a territory, such as "C" or "POSIX", end here with 0, which selects the default
  // format.
  if (us == std::string_view::npos) return 0;
  std::string_view lang = locale.substr(0, us);
  std::string_view rest = locale.substr(us + 1);
  size_t end = rest.find_first_of(".@");
  std::string_view terr = rest.substr(0, end);
  // Decided ahead of the table because the language matters here: "fr_CA" gives 2, "en_CA" gives
  // 1.
  if (terr == "CA") return lang == "fr" ? 2 : 1;
  struct Entry { const char* territory; int code; };
  static const Entry kTable[] = {
      {"US", 1},   {"RU", 7},   {"ZA", 27},  {"GR", 30},  {"NL", 31},  {"BE", 32},
      {"FR", 33},  {"ES", 34},  {"HU", 36},  {"IT", 39},  {"RO", 40},  {"CH", 41},
      {"AT", 43},  {"GB", 44},  {"DK", 45},  {"SE", 46},  {"NO", 47},  {"PL", 48},
      {"DE", 49},  {"MX", 52},  {"AR", 54},  {"BR", 55},  {"AU", 61},  {"NZ", 64},
      {"JP", 81},  {"KR", 82},  {"CN", 86},  {"TR", 90},  {"IN", 91},  {"PT", 351},
      {"LU", 352}, {"IE", 353}, {"IS", 354}, {"FI", 358}, {"CZ", 420}, {"SK", 421},
      {"LI", 423}, {"IL", 972},
  };
  for (const auto& e : kTable)
    if (terr == e.territory) return e.code;
  return 0;
}

int CountryFromSystem() {
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable that is set and not empty decides, even when its locale yields 0; later
    // ones are then not consulted.
    if (v && *v) return CountryFromLocale(v);
  }
  return 0;
}

int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

// The separator does not tell the order: codes 0 and 2 both use '/', yet code 2 puts the day
// first.
char Separator() {
  switch (g_code) {
    case 0: case 1: case 2: return '/';
    case 3: return '-';
    default: return '.';
  }
}

// Accepts plain digits only, so signs, blanks and empty text fail. On failure out keeps its old
// value.
bool ParseNumber(const std::string& s, int& out) {
  if (s.empty()) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Tested after each digit, which stops long input well before v could overflow an int.
    if (v > 100000) return false;
  }
  out = v;
  return true;
}

// Pads on the left, so "1" becomes "01" and an empty part becomes "00"; text of two or more
// characters passes unchanged.
std::string PadTwo(std::string s) {
  while (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

// The two century digits a two-digit year gets.
std::string CenturyDigits() {
  int c = (g_centuryBase / 100) % 100;
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + c / 10);
  s[1] = static_cast<char>('0' + c % 10);
  return s;
}

// std::string::substr throws when the position lies beyond the end; short input yields an empty
// piece here instead.
std::string Slice(const std::string& s, size_t pos, size_t len) {
  if (pos >= s.size()) return std::string();
  return s.substr(pos, len);
}

}  // namespace

int CountryFromEnvironmentValue(const std::string& value) {
  // The old rule worked on the text "COUNTRY=<value>" with the blanks removed and read only
  // the three characters after the '=': "049,850" gives 49, "490" gives 490.
  std::string compact;
  for (char c : value)
    if (c != ' ') compact += c;
  std::string digits = compact.substr(0, 3);
  // Leading zeros go before the sign is looked for. A value of zeros alone, or an empty one, ends
  // with 0.
  size_t start = digits.find_first_not_of(" 0");
  if (start == std::string::npos) return 0;
  digits = digits.substr(start);
  while (!digits.empty() && digits.back() == ' ') digits.pop_back();
  int sign = 1;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    sign = digits[0] == '-' ? -1 : 1;
    digits.erase(0, 1);
  }
  int v = 0;
  if (!ParseNumber(digits, v)) return 0;
  return sign * v;
}

void InitDates() {
  int country = CountryFromSystem();
  const char* env = std::getenv("COUNTRY");
  if (env && *env) country = CountryFromEnvironmentValue(env);
  g_country = country;
  g_code = FormatCodeFor(country);
  // Integer division drops the last two digits: 2024 gives 2000.
  g_centuryBase = CurrentYear() / 100 * 100;
}

uint8_t DateFormatCode() { return g_code; }
// Changes order and separator only; CountryCode keeps reporting the country found by InitDates.
void SetDateFormatCode(uint8_t code) { g_code = code; }
int CountryCode() { return g_country; }
int CenturyBase() { return g_centuryBase; }
void SetCenturyBase(int base) { g_centuryBase = base; }

// Eight characters like a filled display date. DisplayToStored recognises this text for each
// separator and turns it back into blanks.
std::string BlankDisplayDate() {
  char sep = Separator();
  return std::string("  ") + sep + "  " + sep + "  ";
}

std::string NormaliseDate(const std::string& text) {
  // The separator is the last of '/', '.', '-' (tested in that order) that occurs.
  char sep = 0;
  for (char c : {'/', '.', '-'})
    if (text.find(c) != std::string::npos) sep = c;
  // Text without a separator is returned as it came, so callers must still check the shape.
  if (!sep) return text;
  size_t p1 = text.find(sep);
  std::string a = text.substr(0, p1);
  std::string rest = text.substr(p1 + 1);
  size_t p2 = rest.find(sep);
  std::string b, c;
  if (p2 == std::string::npos) {
    b = rest;
  } else {
    b = rest.substr(0, p2);
    c = rest.substr(p2 + 1, 4);
  }
  a = PadTwo(a);
  b = PadTwo(b);
  c = PadTwo(c);
  if (g_code == 0) return a + "/" + b + "/" + c;
  // With code 5, "31.1.60" splits into 31, 1 and 60 and comes out as "01/31/60". A missing third
  // part has become "00".
  return b + "/" + a + "/" + c;
}

std::string DisplayFromAmerican(const std::string& mmddyy) {
  if (g_code == 0) return mmddyy;
  std::string mm = Slice(mmddyy, 0, 2);
  std::string dd = Slice(mmddyy, 3, 2);
  // Runs to the end of the text, so a four-digit year passes through whole.
  std::string yy = Slice(mmddyy, 6, std::string::npos);
  char sep = Separator();
  return dd + sep + mm + sep + yy;
}

std::string StoredToDisplay(const std::string& yyyymmdd) {
  std::string s = yyyymmdd;
  // Short values are filled with blanks so that the substr calls below cannot throw; an all-blank
  // value gives a blank display date.
  if (s.size() < 8) s.resize(8, ' ');
  // Characters 0 and 1, the century, are dropped: "19600131" becomes "01/31/60". DisplayToStored
  // fills them in again from the century base.
  std::string american = s.substr(4, 2) + "/" + s.substr(6, 2) + "/" + s.substr(2, 2);
  return DisplayFromAmerican(american);
}

std::string DisplayToStored(const std::string& display) {
  static const char* const kBlank[] = {"",           "        ",   "          ",
                                       "  /  /  ",   "  /  /    ", "  -  -  ",
                                       "  -  -    ", "  .  .  ",   "  .  .    "};
  // Blank dates must be caught first, because the padding below would turn the missing year into
  // "00" and produce a partly filled date.
  for (const char* b : kBlank)
    if (display == b) return std::string(8, ' ');
  std::string first = Slice(display, 0, 2);
  std::string second = Slice(display, 3, 2);
  // Positions 7-8 hold a two-digit year; a four-digit year stands at 7-10 and is kept.
  std::string year = Slice(display, 6, 4);
  while (!year.empty() && year.back() == ' ') year.pop_back();
  std::string month = g_code == 0 ? first : second;
  std::string day = g_code == 0 ? second : first;
  // With code 5 and base 1900, "31.01.60" gives month 01, day 31 and year "19" + "60", hence
  // "19600131".
  if (year.size() <= 2) year = CenturyDigits() + PadTwo(year);
  return year + PadTwo(month) + PadTwo(day);
}

bool IsValidDate(const std::string& text) {
  std::string n = NormaliseDate(text.substr(0, 10));
  if (n.size() > 10) n.resize(10);
  // Two-digit parts and two slashes make 8 characters with a short year and 10 with a full one; a
  // three-digit year gives 9 and fails.
  if (n.size() != 8 && n.size() != 10) return false;
  int month = 0, day = 0, year = 0;
  std::string yearText = n.substr(6);
  if (!ParseNumber(n.substr(0, 2), month) || !ParseNumber(n.substr(3, 2), day) ||
      !ParseNumber(yearText, year))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (month == 2 && day > 29) return false;
  if (day == 31 && (month == 4 || month == 6 || month == 9 || month == 11)) return false;
  // The century has to be added before the leap year test: 00 is a leap year with base 2000 but
  // not with base 1900.
  if (yearText.size() <= 2) year += g_centuryBase;
  if (month == 2 && day == 29 && !IsLeapYear(year)) return false;
  return true;
}

bool IsLeapYear(int year) {
  if (year % 400 == 0) return true;
  if (year % 4 != 0) return false;
  return year % 100 != 0;
}

namespace {

bool RealDay(int year, int month, int day) {
  // February is listed with 29 days; the last test removes the 29th in common years. The month
  // range is checked before it is used as an index.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  if (day > kDays[month - 1]) return false;
  return !(month == 2 && day == 29 && !IsLeapYear(year));
}

// Gives exactly eight characters for values RealDay has accepted, so the caller checks first.
std::string StoredText(int year, int month, int day) {
  char buf[40];  // room for any int, so the compiler sees nothing cut
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return buf;
}

}  // namespace

bool IsStoredDate(const std::string& stored) {
  // The length test makes the substr calls below valid. A blank date is not a stored date here, so
  // callers that allow blanks test for them separately.
  if (stored.size() != 8) return false;
  int year = 0, month = 0, day = 0;
  return ParseNumber(stored.substr(0, 4), year) && ParseNumber(stored.substr(4, 2), month) &&
         ParseNumber(stored.substr(6, 2), day) && RealDay(year, month, day);
}

bool ReadWrittenDate(const std::string& text, std::string* stored) {
  size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  char sep = 0;
  for (char c : t) {
    if (c >= '0' && c <= '9') continue;
    if (c != '.' && c != '/' && c != '-') return false;
    if (sep && c != sep) return false;  // "1.2-1960" is no date
    sep = c;
  }
  if (!sep) return false;
  std::string parts[3];
  int n = 0;
  size_t start = 0;
  for (;;) {
    size_t at = t.find(sep, start);
    if (n == 3) return false;
    parts[n++] = t.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (n != 3) return false;
  int first = 0, second = 0, third = 0;
  if (!ParseNumber(parts[0], first) || !ParseNumber(parts[1], second) || !ParseNumber(parts[2], third))
    return false;
  int year, month, day;
  size_t yearDigits;
  if (sep == '-' && parts[0].size() == 4) {  // 1960-01-31, as ISO writes it
    year = first, month = second, day = third, yearDigits = 4;
    if (parts[1].size() > 2 || parts[2].size() > 2) return false;
  } else {
    if (parts[0].size() > 2 || parts[1].size() > 2) return false;
    // A dot means day first even under code 0: "1/2/1960" is then January 2, but "1.2.1960" is
    // February 1.
    const bool monthFirst = sep != '.' && g_code == 0;
    month = monthFirst ? first : second;
    day = monthFirst ? second : first;
    year = third;
    yearDigits = parts[2].size();
  }
  // Goes by the digits written, not by the value: "60" gets the century, while "0060" stays the
  // year 60.
  if (yearDigits == 2) year += g_centuryBase;
  else if (yearDigits != 4) return false;
  if (!RealDay(year, month, day)) return false;
  *stored = StoredText(year, month, day);
  return true;
}

// Reads the environment again and so overwrites whatever the two setters had put in place.
void ResetDates() { InitDates(); }

}  // namespace engine
