// Birthdays ahead of time and their calendar file. Dates come from the table's stored form
// (YYYYMMDD), not from the image's two-digit display year, so ages are right across centuries.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/core/card_file.h"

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

// The time now as DTSTAMP wants it ("YYYYMMDDTHHMMSSZ").
std::string IcsStampNow();

// A stable name of a card file for the UIDs: a hash of its absolute path.
std::string CardFileId(const std::string& path);

// The card with its stored birthday (YYYYMMDD) as a birthday card, named by first name and
// name, else the firm; false without a valid date.
bool BirthdayCardOf(int32_t recNo, const CardRecord& card, std::string_view stored, BirthdayCard* out);

// Every live card of the card table at path with a valid birthday; false after an engine
// error (code and text are the engine's).
bool ReadBirthdayCards(const std::string& path, std::vector<BirthdayCard>* out);
// The same from a card file that is open in a window, through its walk (stop ends it early).
WalkResult ReadBirthdayCards(CardFile& cards, std::vector<BirthdayCard>* out, const WalkStop& stop = {});

// What the list shows before a card's name (UTF-8): "heute 40", "morgen 40", "Mi 24.12. 40".
std::string BirthdayNote(const UpcomingBirthday& b);
// The list title: "Geburtstage der nächsten 14 Tage", "Geburtstage heute".
std::string BirthdayListTitle(int days);

// The birthday list's settings, kept in KORVEN.INI, section "Geburtstage".
struct BirthdayListSettings {
  static constexpr int kMaxDays = 366;
  int days = 14;             // how far ahead, 0 (today only) … kMaxDays
  bool atStart = false;      // shown once a day when the program starts
  CivilDate lastShown;       // the day it was last shown at start (year 0: never)
};
BirthdayListSettings ReadBirthdayListSettings(const std::string& iniPath);
bool WriteBirthdayListSettings(const std::string& iniPath, const BirthdayListSettings& settings);
// Whether the start of the program shows the list today.
bool ShowBirthdaysAtStart(const BirthdayListSettings& settings, const CivilDate& today);
// Today in the local time zone.
CivilDate LocalToday();

}  // namespace cardfile
