// What a card says on an envelope, a label and a letter: the address block with its empty
// lines closed up, the letter's salutation, and a template's placeholders filled from the card.
// Card texts are Windows-1252 as the card file holds them; the letter texts are UTF-8.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace print {

// The texts of one card by display field, 1 … 18 (Feld1 … Feld17, DATUM); index 0 unused.
// Entries 19 and 20 are the two derived data fields below.
using CardTexts = std::array<std::string, 21>;

// Display fields the address is made of.
enum CardField : int {
  kFirm1 = 1, kFirm2 = 2, kDepartment = 3, kStreet = 4, kPostcode = 5, kTown = 6,
  kSalutationWord = 7, kTitle = 8, kFirstName = 9, kSurname = 10, kBirthday = 18,
};

// Data fields a print format may place beyond the card's 18: the whole address block, and the
// letter's salutation line.
constexpr int kAddressField = 19;
constexpr int kSalutationField = 20;
// The most lines an address block has: firm (two lines), person, department, street, town.
constexpr int kAddressLines = 6;

// Firma 1 / Firma 2 / Anrede Titel Vorname Name / Abteilung / Straße / PLZ Ort; each text
// without its surrounding blanks, empty parts left out and empty lines closed up.
std::vector<std::string> AddressLines(const CardTexts& card);
std::string AddressBlock(const CardTexts& card);  // the lines joined by "\n"

// "Sehr geehrte Frau Dr. Müller,", "Sehr geehrter Herr Schröder,", "Sehr geehrte Familie
// Weber,"; "Sehr geehrte Damen und Herren," when the card names no such person (a firm, or an
// Anrede the rule does not know). Windows-1252, like the card.
std::string Salutation(const CardTexts& card);

// Fills 19 (address block) and 20 (salutation) from the card's own fields.
void AddDerivedTexts(CardTexts* card);

// A date field without a digit is an empty date ("  .  .  "): it prints nothing.
bool IsEmptyDate(const std::string& text);

// The placeholders of a letter template: «Name» stands for the card's text under that label.
// Labels are the card file's own (as the user renamed them) and the standard ones; further
// names: «Anschrift», «Briefanrede», «Datum».
struct Placeholders {
  std::vector<std::string> labels;  // the 18 field labels, UTF-8
  std::string date;                 // what «Datum» stands for (UTF-8)
};
// The template (UTF-8) with each placeholder replaced by the card's text (as UTF-8). A name
// no label has is left as it stands and listed in *unknown (once each).
std::string FillPlaceholders(const std::string& templ, const CardTexts& card, const Placeholders& names,
                             std::vector<std::string>* unknown = nullptr);

// The standard labels of the 18 display fields (UTF-8).
const std::array<const char*, 18>& StandardLabels();

}  // namespace print
