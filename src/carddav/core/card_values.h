// A card's values as a sync compares them: the same for a record here and for a server's
// vCard read through the vCard import, so that "the same card" means the same values on both
// sides, whatever the bytes of either.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cardfile/core/schema.h"
#include "exchange/core/export_writers.h"

namespace carddav {

struct CardValues {
  std::array<std::string, 17> fields;  // Windows-1252, blanks after the text taken off
  std::string birthday;                // YYYYMMDD, empty for none
  bool remind = false, marked = false, business = false;
  std::array<bool, 10> groups{};
  int32_t privat = 0;
  std::string memo;  // Windows-1252, lines ending in CR LF, none after the last

  bool operator==(const CardValues&) const = default;
};

// storedBirthday: as the table stores it (YYYYMMDD or blanks).
CardValues ValuesOfCard(const cardfile::CardRecord& card, const std::string& storedBirthday, const std::string& memo);

// A short hash of every value (hex): equal values, equal fingerprint.
std::string Fingerprint(const CardValues& values);
// One short hash per field that names a contact (Firma 1, Firma 2, Abteilung, Straße,
// Vorname, Name, Kundennr., the five telephones, the birthday); "-" for an empty one.
std::string IdentityOf(const CardValues& values);
// Whether the card now is still the contact the identity was taken from: at least one of the
// fields that named it then still holds the same text. A record that a new card took over
// after a delete shares none of them. An identity of empty fields only says nothing: true.
bool SameContact(const std::string& identityBefore, const CardValues& now);

// The vCard parts (exchange::VcardPart) in which two cards differ.
uint32_t ChangedParts(const CardValues& a, const CardValues& b);

// A server's vCard as the card file holds it.
struct ServerCard {
  bool ok = false;              // the text held a vCard
  cardfile::CardRecord card{};  // DATUM with its four-digit year; Memo 0
  std::string memo;
  CardValues values;
  // What the card file cannot hold as the server has it (UTF-8, "Firma 1: „…“ ist länger als
  // 30 Zeichen"); the server's vCard keeps the whole value.
  std::vector<std::string> misfits;
};
ServerCard CardOfVcard(const std::string& vcard, const exchange::CardLabels& labels);

// Korven's vCard 4.0 of a card (the export's mapping).
std::string VcardOfValues(const CardValues& values, const exchange::CardLabels& labels);
// The card image of values, for storing them (DATUM with its four-digit year).
cardfile::CardRecord RecordOfValues(const CardValues& values);

}  // namespace carddav
