/*
 * Turns stored birth dates into a sorted list of upcoming birthdays and into a yearly iCalendar
 * file, and keeps the settings of that list. Cards are read either from a path or through an open
 * card file; both ways go through BirthdayCardOf, which drops cards without a valid stored date.
 * The resulting birthday cards feed UpcomingBirthdays or BirthdaysIcs. Date arithmetic runs on day
 * numbers counted from 1 January 1970, so spans across months and years are plain subtractions.
 */
#include "cardfile/core/birthdays.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "cardfile/core/live_cards.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/work_area.h"
#include "platform/profile.h"

namespace cardfile {
namespace {

// The month must already be 1 to 12, because it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && engine::IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string DateValue(const CivilDate& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  return buf;
}

// TEXT values: backslash, semicolon, comma and line ends escaped (RFC 5545, 3.3.11).
std::string EscapeText(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // The carriage return is dropped below, so a CRLF pair becomes one escaped line end, not
      // two.
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// One content line, folded so that no line is longer than 75 bytes and no UTF-8 character is
// split; continuation lines begin with a blank.
void AppendLine(std::string& out, std::string_view line) {
  size_t limit = 75;
  while (line.size() > limit) {
    // The byte at cut would open the next line. While it is a UTF-8 continuation byte, the cut
    // moves back to the character's first byte: a two-byte character at offsets 74 and 75 gives a
    // cut at 74.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = 74;  // the blank counts
  }
  out.append(line);
  out += "\r\n";
}

std::string Trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

}  // namespace

bool ParseStoredDate(std::string_view s, CivilDate* out) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  CivilDate d{num(0, 4), num(4, 2), num(6, 2)};
  // The month is checked before DaysInMonth runs, and the short-circuit keeps a month of 0 or 13
  // away from its table. The output is written only after all checks pass, so callers keep their
  // old value on failure.
  if (d.year < 1000 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month)) return false;
  *out = d;
  return true;
}

// Howard Hinnant's days-from-civil: day 0 is 1 January 1970 (proleptic Gregorian).
int64_t DaysFromCivil(const CivilDate& d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (d.month + 9) % 12;
  // The division gives the days before each month counted from March: 0 for March, 31 for April,
  // 61 for May.
  int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. For 1 January 1970, era 4 gives 584388 and the day within
  // the era is 135080; together they are 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The corrections take the leap days out before dividing by 365. On the last day of an era,
  // 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

CivilDate BirthdayIn(const CivilDate& born, int year) {
  CivilDate d{year, born.month, born.day};
  if (d.month == 2 && d.day == 29 && !engine::IsLeapYear(year)) d.day = 28;
  return d;
}

std::vector<UpcomingBirthday> UpcomingBirthdays(const std::vector<BirthdayCard>& cards, const CivilDate& today,
                                                int days) {
  std::vector<UpcomingBirthday> out;
  if (days < 0) return out;
  const int64_t from = DaysFromCivil(today);
  for (const BirthdayCard& c : cards) {
    CivilDate next = BirthdayIn(c.born, today.year);
    // With today 30 December 2024 and a birth date of 2 January 1990, this year's birthday has
    // passed, so 2 January 2025 is taken: 3 days ahead, age 35.
    if (DaysFromCivil(next) < from) next = BirthdayIn(c.born, today.year + 1);
    int64_t ahead = DaysFromCivil(next) - from;
    // A date of birth not yet a year before the day (in the future, or that very day) is no
    // birthday to remind of.
    if (ahead > days || next.year - c.born.year < 1) continue;
    out.push_back({c, next, next.year - c.born.year, static_cast<int>(ahead)});
  }
  // std::sort does not keep the order of equal elements, so the record number settles birthdays
  // that fall on the same day.
  std::sort(out.begin(), out.end(), [](const UpcomingBirthday& a, const UpcomingBirthday& b) {
    return a.daysAhead != b.daysAhead ? a.daysAhead < b.daysAhead : a.card.recNo < b.card.recNo;
  });
  return out;
}

std::string BirthdaysIcs(const std::vector<BirthdayCard>& cards, std::string_view cardFileId,
                         std::string_view stampUtc) {
  std::string out;
  AppendLine(out, "BEGIN:VCALENDAR");
  AppendLine(out, "VERSION:2.0");
  AppendLine(out, "PRODID:-//Sunmeadow//Korven//DE");
  AppendLine(out, "CALSCALE:GREGORIAN");
  for (const BirthdayCard& c : cards) {
    AppendLine(out, "BEGIN:VEVENT");
    AppendLine(out, "UID:korven-" + std::string(cardFileId) + "-" + std::to_string(c.recNo));
    AppendLine(out, "DTSTAMP:" + std::string(stampUtc));
    // The event starts on the date of birth itself, and the yearly rule repeats it from there.
    AppendLine(out, "DTSTART;VALUE=DATE:" + DateValue(c.born));
    // Born on 29 February: the last day of February, so common years show it on the 28th.
    if (c.born.month == 2 && c.born.day == 29) AppendLine(out, "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1");
    else AppendLine(out, "RRULE:FREQ=YEARLY");
    // Converting before escaping is harmless to umlauts, since bytes of multi-byte UTF-8
    // characters never equal the ASCII characters that get escaped.
    AppendLine(out, "SUMMARY:" + EscapeText(base::Cp1252ToUtf8(c.name)));
    AppendLine(out, "TRANSP:TRANSPARENT");
    AppendLine(out, "END:VEVENT");
  }
  AppendLine(out, "END:VCALENDAR");
  return out;
}

std::string IcsStampNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[20];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

std::string CardFileId(const std::string& path) {
  std::error_code ec;
  // Normalizing makes different spellings of one path, such as "a/../b" and "b", give the same id.
  // Moving the file changes the id, and with it the UID of each event.
  std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) absolute = path;
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : absolute) h = (h ^ c) * 1099511628211ull;
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool BirthdayCardOf(int32_t recNo, const CardRecord& card, std::string_view stored, BirthdayCard* out) {
  BirthdayCard c;
  if (!ParseStoredDate(stored, &c.born)) return false;
  c.recNo = recNo;
  std::string first = Trimmed(card.DisplayText(kFieldFirstName)), name = Trimmed(card.DisplayText(kFieldSurname));
  c.name = first.empty() ? name : name.empty() ? first : first + " " + name;
  // A card with neither name nor firm still gets a label, for example "Karte 7" for record 7.
  if (c.name.empty()) c.name = Trimmed(card.DisplayText(kFieldFirm1));
  if (c.name.empty()) c.name = "Karte " + std::to_string(c.recNo);
  *out = std::move(c);
  return true;
}

namespace {

// The stored form of the birthday in the table's current record.
std::string_view StoredBirthday(const engine::DbfTable& table) {
  // The returned view points into the table's record buffer, so it has to be parsed before the
  // table moves to another record.
  const engine::FieldDesc& datum = table.fields[kDisplayFields - 1];  // DATUM, stored as YYYYMMDD
  return std::string_view(reinterpret_cast<const char*>(table.record.data()) + datum.offset, datum.length);
}

}  // namespace

bool ReadBirthdayCards(const std::string& path, std::vector<BirthdayCard>* out) {
  out->clear();
  return ForEachLiveCard(path, [&](int32_t recNo, const engine::DbfTable& table) {
    BirthdayCard c;
    if (BirthdayCardOf(recNo, CardImage, StoredBirthday(table), &c)) out->push_back(std::move(c));
  });
}

// When stop ends the walk early, the cards collected so far remain in the output.
WalkResult ReadBirthdayCards(CardFile& cards, std::vector<BirthdayCard>* out, const WalkStop& stop) {
  out->clear();
  // The image holds the display date with a two-digit year; the walk stands on the card's
  // record in the card table, whose stored date carries the century.
  return cards.Walk(
      0, {},
      [&](int32_t record, const CardRecord& card) {
        const engine::DbfTable& table = engine::CurrentWorkArea()->table;
        BirthdayCard c;
        if (BirthdayCardOf(record, card, StoredBirthday(table), &c)) out->push_back(std::move(c));
      },
      stop);
}

std::string BirthdayNote(const UpcomingBirthday& b) {
  const std::string age = std::to_string(b.age);
  if (b.daysAhead == 0) return "heute " + age;
  if (b.daysAhead == 1) return "morgen " + age;
  static const char* const kWeekdays[] = {"Do", "Fr", "Sa", "So", "Mo", "Di", "Mi"};  // day 0 was a Thursday
  const int64_t day = DaysFromCivil(b.date);
  // The remainder is negative for days before 1970, so 7 is added and the remainder taken again.
  // 24 December 2025 is day 20446, remainder 6, hence "Mi".
  const char* weekday = kWeekdays[((day % 7) + 7) % 7];
  return std::string(weekday) + " " + TwoDigits(b.date.day) + "." + TwoDigits(b.date.month) + ". " + age;
}

std::string BirthdayListTitle(int days) {
  if (days <= 0) return "Geburtstage heute";
  if (days == 1) return "Geburtstage heute und morgen";
  return "Geburtstage der nächsten " + std::to_string(days) + " Tage";
}

namespace {
constexpr char kSection[] = "Geburtstage";
}  // namespace

BirthdayListSettings ReadBirthdayListSettings(const std::string& iniPath) {
  BirthdayListSettings s;
  // A value outside the range is pulled to the nearest limit, so 1000 becomes 366 and -5 becomes
  // 0.
  s.days = std::clamp(platform::profile::GetInt(iniPath, kSection, "Tage", s.days), 0, BirthdayListSettings::kMaxDays);
  s.atStart = platform::profile::GetInt(iniPath, kSection, "BeimStart", 0) != 0;
  CivilDate last;
  // A missing or invalid date leaves lastShown at year 0, which counts as never shown.
  if (ParseStoredDate(platform::profile::GetString(iniPath, kSection, "ZuletztGezeigt", "", 9), &last)) s.lastShown = last;
  return s;
}

bool WriteBirthdayListSettings(const std::string& iniPath, const BirthdayListSettings& s) {
  bool ok = platform::profile::WriteString(iniPath, kSection, "Tage", std::to_string(s.days));
  // The write stands left of && so that it is still carried out after an earlier one has failed.
  ok = platform::profile::WriteString(iniPath, kSection, "BeimStart", s.atStart ? "1" : "0") && ok;
  // Year 0 is not written, so a date already in the file stays there.
  if (s.lastShown.year != 0) ok = platform::profile::WriteString(iniPath, kSection, "ZuletztGezeigt", DateValue(s.lastShown)) && ok;
  return ok;
}

bool ShowBirthdaysAtStart(const BirthdayListSettings& settings, const CivilDate& today) {
  // Any other date counts as not yet shown, including a later one left behind when the clock is
  // set back.
  return settings.atStart && settings.lastShown != today;
}

CivilDate LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace cardfile
