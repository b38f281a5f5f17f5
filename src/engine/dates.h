// Dates in the country's form. Tables store YYYYMMDD; the record image and the user see an
// 8-character display text whose order and separator follow the date format code.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Reads COUNTRY (else the locale's territory) and sets the date format code and the century
// base; called once at start, and again by tests after changing the environment.
void InitDates();
uint8_t DateFormatCode();
void SetDateFormatCode(uint8_t code);
int CountryCode();             // the country the format came from (49 = Germany)
int CenturyBase();             // 1900 or 2000 ...
void SetCenturyBase(int base); // tests
int CountryFromEnvironmentValue(const std::string& value);  // the COUNTRY rule

std::string BlankDisplayDate();                      // "  .  .  " etc.
std::string NormaliseDate(const std::string& text);  // -> MM/DD/YY (or /YYYY)
std::string DisplayFromAmerican(const std::string& mmddyy);
std::string StoredToDisplay(const std::string& yyyymmdd);
std::string DisplayToStored(const std::string& display);
bool IsValidDate(const std::string& text);
bool IsLeapYear(int year);

// A date as people write it: d.m.yyyy, d.m.yy, dd.mm.yyyy (day first whatever the country),
// yyyy-mm-dd, and with '/' or '-' the country's order (m/d/y for code 0, else d/m/y). A
// two-digit year takes the century rule. Gives YYYYMMDD of a real date; false for anything
// else, a three-digit year or a day that does not exist included.
bool ReadWrittenDate(const std::string& text, std::string* stored);
// Eight digits YYYYMMDD that name a real day (year 1 to 9999).
bool IsStoredDate(const std::string& stored);

// Back to the start state: InitDates again (tests).
void ResetDates();

}  // namespace engine
