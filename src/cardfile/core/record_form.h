// The record form's data: what the form DLG_BENUTZEREINGABE shows of one card, and the rules
// between it and the card's record image.
//
//   CONTROL          BUFFER  CARD FIELD
//   edit 101 … 104   31      Feld1 … Feld4
//   edit 105         8       Feld5
//   edit 106         21      Feld6
//   edit 107         8       Feld7
//   edit 108         21      Feld8
//   edit 109 … 111   31      Feld9 … Feld11
//   edit 112         16      Feld12
//   edit 113 … 117   21      Feld13 … Feld17
//   edit 118/119/120 3/3/5   day, month, year of DATUM
//   check 121        —       Erinnern
//   checks 122 … 131 —       G1 … G10
//   check 132        —       Markieren
//   radio 133 / 134  —       Geschaeft / Privat (0 or 1)
//
// A buffer holds its text and a terminating zero, so an edit takes one character less.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "cardfile/core/schema.h"

namespace cardfile {

constexpr int kFormEdits = 20;
constexpr int kFirstFormEdit = 101;
constexpr int kDayEdit = 18, kMonthEdit = 19, kYearEdit = 20;  // 1-based positions of 118 … 120
constexpr std::array<int, kFormEdits> kFormBufferSizes = {31, 31, 31, 31, 8,  21, 8,  21, 31, 31,
                                                          31, 16, 21, 21, 21, 21, 21, 3,  3,  5};

struct FormData {
  std::array<std::string, kFormEdits> texts;  // edits 101 … 120, Windows-1252
  bool reminder = false;
  std::array<bool, 10> groups{};
  bool marked = false;
  bool business = true;
  bool privat = false;

  // An edit's text by its control id (101 … 120).
  std::string& Text(int edit) { return texts[static_cast<size_t>(edit - kFirstFormEdit)]; }
  const std::string& Text(int edit) const { return texts[static_cast<size_t>(edit - kFirstFormEdit)]; }
  // The edit of display field n (1 … 17, CardField).
  std::string& Field(int n) { return texts[static_cast<size_t>(n - 1)]; }
  const std::string& Field(int n) const { return texts[static_cast<size_t>(n - 1)]; }
  // The birthday's three edits.
  // Edit 101 … 120's text in UTF-8, for the form's window; the setter takes text that
  // Windows-1252 holds (the edits refuse the rest as it is typed).
  std::string TextUtf8(int edit) const;
  void SetTextUtf8(int edit, std::string_view utf8);

  std::string& Day() { return texts[kDayEdit - 1]; }
  std::string& Month() { return texts[kMonthEdit - 1]; }
  std::string& Year() { return texts[kYearEdit - 1]; }
  const std::string& Day() const { return texts[kDayEdit - 1]; }
  const std::string& Month() const { return texts[kMonthEdit - 1]; }
  const std::string& Year() const { return texts[kYearEdit - 1]; }
  bool operator==(const FormData&) const = default;
};

// A new card: all texts empty, all checks off, "Geschäft" on.
FormData EmptyFormData();

// The form filled from a record image: texts without trailing blanks; a valid birthday split
// into day, month and year. storedDate is the record's date as the table holds it (YYYYMMDD):
// when it matches the image, the year edit shows its four digits, so that OK keeps the century
// (the image's two-digit year would come back as 19yy).
FormData FormFromRecord(const CardRecord& record, const std::string& storedDate = {});

// The form stored into a record image: texts cut to their fields, flags, and the birthday as
// the display date; a four-digit year is kept as the user wrote it (the table stores that
// year), a one- or two-digit year follows the century rule of the dates. An invalid or empty
// date becomes the blank date. The deleted flag is cleared.
void StoreFormIntoRecord(const FormData& form, CardRecord& record);

enum class BirthdayCheck { kEmpty, kValid, kInvalid };
// The rule of OK: when any of day, month or year holds more than blanks, a year of exactly two
// characters is completed with "19" (in the form, so the user sees it); the date is then
// checked.
BirthdayCheck CompleteBirthday(FormData& form);
// The three date edits emptied (the user closed the 2036 prompt without "Ok").
void ClearBirthday(FormData& form);

// When the image shows the table's stored date (YYYYMMDD) as its two-digit display, the image
// gets the display with the four-digit year, so that writing or appending the image elsewhere
// keeps the century.
void ShowStoredYear(CardRecord& record, const std::string& storedDate);

// The record's birthday as the 8-character display date (a 10-character one with a four-digit
// year shortened to it); empty when the record has none.
std::string EightCharacterBirthday(const CardRecord& record);

}  // namespace cardfile
