// Birthdays ahead of time and their calendar file. Dates come from the table's stored form
// (YYYYMMDD), not from the image's two-digit display year, so ages are right across centuries.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cardfile {

struct CivilDate {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const CivilDate&) const = default;
};

// A stored date YYYYMMDD that names a real day (year 1000 … 9999); false for blanks, digits
// out of range, 30 February, 29 February of a common year.
bool ParseStoredDate(std::string_view yyyymmdd, CivilDate* out);
int64_t DaysFromCivil(const CivilDate& d);
CivilDate CivilFromDays(int64_t days);
// Where a birthday falls in a year: 29 February is 28 February in a common year.
CivilDate BirthdayIn(const CivilDate& born, int year);

struct BirthdayCard {
  int32_t recNo = 0;
  CivilDate born;
  std::string name;  // Windows-1252: first name and name, else the firm
};

struct UpcomingBirthday {
  BirthdayCard card;
  CivilDate date;  // the next birthday, today or later
  int age = 0;     // the age turned that day
  int daysAhead = 0;
};

// The birthdays from today up to and including today + days, in date order (then record
// number). Ages start at 1: a card born on the day in question or later is left out.
std::vector<UpcomingBirthday> UpcomingBirthdays(const std::vector<BirthdayCard>& cards, const CivilDate& today,
                                                int days);

// An iCalendar file (RFC 5545, UTF-8, CRLF lines folded at 75 bytes) with one yearly all-day
// event per card: UID from cardFileId and the record number, so that a calendar that imports
// the file again replaces the events; DTSTAMP is stampUtc ("YYYYMMDDTHHMMSSZ").
std::string BirthdaysIcs(const std::vector<BirthdayCard>& cards, std::string_view cardFileId,
                         std::string_view stampUtc);

// A stable name of a card file for the UIDs: a hash of its absolute path.
std::string CardFileId(const std::string& path);

// Every live card of the card table at path with a valid birthday; false after an engine
// error (code and text are the engine's).
bool ReadBirthdayCards(const std::string& path, std::vector<BirthdayCard>* out);

}  // namespace cardfile
