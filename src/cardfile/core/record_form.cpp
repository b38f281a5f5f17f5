/*
 * Moves a card's contents between its record and the entry form, where the birthday is three
 * separate texts instead of one display date. Filling and storing mirror each other field by
 * field; the date parts go through American month/day/year order, so the country's order never
 * matters here. A record's date may show only two year digits, so the century is taken from the
 * stored YYYYMMDD text where that is supplied.
 */
#include "cardfile/core/record_form.h"

#include "base/charset.h"

#include "cardfile/core/settings.h"
#include "engine/dates.h"

namespace cardfile {
namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string Trim(const std::string& s) {
  size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : TrimRight(s.substr(start));
}

// "5" becomes "05" and an empty text "00"; longer texts pass unchanged.
std::string PadTwo(const std::string& s) { return s.size() >= 2 ? s : std::string(2 - s.size(), '0') + s; }

// Day, month and year as a display date of the current country format. The year is taken as
// it stands (two digits, or four to keep the century).
std::string DisplayDate(const std::string& day, const std::string& month, const std::string& year) {
  std::string y = year.size() < 2 ? PadTwo(year) : year;
  return engine::DisplayFromAmerican(PadTwo(month) + "/" + PadTwo(day) + "/" + y);
}

bool BirthdayBlank(const FormData& form) {
  return Trim(form.Day()).empty() && Trim(form.Month()).empty() && Trim(form.Year()).empty();
}

}  // namespace

FormData EmptyFormData() { return FormData{}; }

FormData FormFromRecord(const CardRecord& record, const std::string& storedDate) {
  FormData form;
  for (int f = kFieldFirm1; f < kFieldBirthday; ++f) form.Field(f) = TrimRight(record.DisplayField(f));
  std::string date = TrimRight(record.DATUM.str());
  if (!date.empty() && date != TrimRight(engine::BlankDisplayDate()) && engine::IsValidDate(date)) {
    // Normalised, the date reads MM/DD/YY whatever the country's order.
    std::string american = engine::NormaliseDate(date);
    form.Day() = american.substr(3, 2);
    form.Month() = american.substr(0, 2);
    form.Year() = american.substr(6);
    // The stored date lends its century only if it displays as the record's own date: 19640305
    // then turns the year 64 into 1964.
    if (storedDate.size() == 8 && engine::StoredToDisplay(storedDate) == date.substr(0, 8))
      form.Year() = storedDate.substr(0, 4);
  }
  form.reminder = record.Erinnern;
  for (int g = 1; g <= kGroupCount; ++g) form.groups[static_cast<size_t>(g - 1)] = record.Group(g);
  form.marked = record.Markieren;
  form.business = record.Geschaeft;
  // Any nonzero value ticks the box, and storing the form writes it back as 1.
  form.privat = record.Privat != 0;
  return form;
}

void StoreFormIntoRecord(const FormData& form, CardRecord& record) {
  for (int f = kFieldFirm1; f < kFieldBirthday; ++f) record.SetDisplayField(f, form.Field(f));
  std::string day = Trim(form.Day()), month = Trim(form.Month()), year = Trim(form.Year());
  std::string date = DisplayDate(day, month, year);
  // A blank or impossible birthday is stored as the blank date without a message, so
  // CompleteBirthday must run first if the user is to hear of it.
  if (BirthdayBlank(form) || !engine::IsValidDate(date)) date = engine::BlankDisplayDate();
  record.DATUM.assign(date);
  record.Erinnern = form.reminder;
  for (int g = 1; g <= kGroupCount; ++g) record.SetGroup(g, form.groups[static_cast<size_t>(g - 1)]);
  record.Markieren = form.marked;
  record.Geschaeft = form.business;
  record.Privat = form.privat ? 1 : 0;
  record.deleted = false;
}

BirthdayCheck CompleteBirthday(FormData& form) {
  if (BirthdayBlank(form)) return BirthdayCheck::kEmpty;
  std::string& year = form.Year();
  // Written into the form itself, even if the date then proves invalid: "64" becomes "1964", while
  // a single digit stays and is padded only for the check.
  if (year.size() == 2) year = "19" + year;
  std::string date = DisplayDate(Trim(form.Day()), Trim(form.Month()), Trim(year));
  return engine::IsValidDate(date) ? BirthdayCheck::kValid : BirthdayCheck::kInvalid;
}

void ClearBirthday(FormData& form) {
  form.Day().clear();
  form.Month().clear();
  form.Year().clear();
}

void ShowStoredYear(CardRecord& record, const std::string& storedDate) {
  if (storedDate.size() != 8 || storedDate.find_first_not_of("0123456789") != std::string::npos) return;
  // A record whose date differs from the stored one keeps its own, so no foreign century is put on
  // it.
  if (TrimRight(record.DATUM.str()) != engine::StoredToDisplay(storedDate)) return;
  record.DATUM.assign(DisplayDate(storedDate.substr(6, 2), storedDate.substr(4, 2), storedDate.substr(0, 4)));
}

std::string EightCharacterBirthday(const CardRecord& record) {
  std::string date = TrimRight(record.DATUM.str());
  // More than eight characters means a four-digit year; the round trip through the stored form
  // shortens it. An invalid date is returned as it is.
  if (date.size() > 8 && engine::IsValidDate(date)) return engine::StoredToDisplay(engine::DisplayToStored(date));
  return date;
}

std::string FormData::TextUtf8(int edit) const { return base::Cp1252ToUtf8(Text(edit)); }
void FormData::SetTextUtf8(int edit, std::string_view utf8) { Text(edit) = base::Utf8ToCp1252(utf8); }

}  // namespace cardfile
