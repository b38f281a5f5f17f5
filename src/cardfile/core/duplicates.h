// Finding cards that may describe the same person or firm twice. The scan only offers
// groups, each with the rules that matched; it never merges on its own.
//
// Every rule gives each card a key (or none); cards with the same key are candidates. Keys are
// sorted, never compared all against all, so the scan grows with n log n plus the pairs among
// cards of one key.
//   names    Kölner Phonetik of surname (Feld10) and first name (Feld9). Names that sound alike
//            are not enough: the two cards must also share one more fact (the same first name
//            and the same town or postcode, the street, a telephone number, the firm or the
//            birthday)
//   phones   each telephone, fax and car telephone number (Feld13 … Feld17), normalised
//   company  Fold of Firma 1 (Feld1), postcode (Feld5) and street (Feld4), "Straße" as "Str."
// Two cards of two different named people (colleagues at one firm's switchboard, a family at
// one home number), or a firm's own card and one of its people, are never one pair under
// phones or company: they are one firm, not one person. The pairs of all rules are joined into groups: every pair is in one group, which
// gives all its reasons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/core/card_file.h"
#include "cardfile/core/schema.h"
#include "phone/core/phone_number.h"

namespace cardfile {

// The Kölner Phonetik code of a Windows-1252 text: digits, equal neighbours collapsed, the
// vowels' 0 kept only at the start. Letters outside A … Z count as the letter they carry
// (é as E, ß as S; Ä, Ö and Ü as vowels); other characters are passed over.
std::string KoelnerPhonetik(std::string_view cp1252);

enum DuplicateRule : unsigned { kRuleNames = 1, kRulePhones = 2, kRuleCompany = 4, kAllDuplicateRules = 7 };

// "names,phones,company" (any of them, any order) to a set of rules; false for an unknown name.
bool ParseDuplicateRules(std::string_view text, unsigned* rules);
// The rule's name as the command line writes it.
const char* DuplicateRuleName(DuplicateRule rule);

// What the scan keeps of one live card.
struct DuplicateFacts {
  int32_t recNo = 0;
  std::string nameKey;     // empty: no surname
  std::string foldedName;  // Fold of surname and first name, for telling "same" from "sounds alike"
  std::string surnameCode, firstCode;  // Kölner Phonetik of each
  std::string firstName;   // Fold of the first name
  std::vector<std::string> phones;  // normalised, each once
  std::string companyKey;  // empty: no firm
  // The further facts two sound-alike names must share one of (Fold of each; empty: none).
  std::string firm, street, postcode, town, birthday;  // the firm for every rule
};

DuplicateFacts FactsOf(const CardRecord& card, int32_t recNo, const phone::NumberRules& numbers,
                       unsigned rules = kAllDuplicateRules);

struct DuplicateGroup {
  DuplicateRule rule;            // the first rule that joined two of its cards
  std::vector<int32_t> records;  // ascending
  std::string reason;            // German, UTF-8: what the cards share, every rule's reason
};

// The groups of the chosen rules: those a names pair began first, then phones, then company;
// within that in the order of their smallest record number. ruleDone, when given, is told after
// each chosen rule; answering false stops the grouping there (the groups of the pairs found so
// far are given).
std::vector<DuplicateGroup> FindDuplicates(const std::vector<DuplicateFacts>& cards, unsigned rules,
                                           const std::function<bool()>& ruleDone = {});

// Reads every live card of the card table at path (natural order) into facts; false after an
// engine error (code and text are the engine's).
bool ReadDuplicateFacts(const std::string& path, const phone::NumberRules& numbers, unsigned rules,
                        std::vector<DuplicateFacts>* out);

struct DuplicateScan {
  std::vector<DuplicateGroup> groups;
  long cards = 0;          // live cards read
  bool cancelled = false;  // progress answered false; no groups then
  uint16_t error = 0;      // the first engine error of the walk (0: none)
};

// The steps the scan of a card table of `records` records (deleted ones included) tells its
// progress in: one for each record, then for the grouping of each chosen rule one for every 30
// records (at least one), which is about what a rule's grouping costs beside reading the cards.
long DuplicateScanSteps(long records, unsigned rules);

// The scan of an open card file: every live card in record order, then the groups. progress is
// told every so often the steps done out of DuplicateScanSteps(cards.Count(), rules): the cards
// read, the whole table once the walk has ended (it passes over deleted cards without reading
// them), then each rule's grouping as it is done, ending with all steps. Answering false stops
// the scan.
DuplicateScan ScanCardFile(CardFile& cards, const phone::NumberRules& numbers, unsigned rules,
                           const std::function<bool(long done)>& progress = {});

}  // namespace cardfile
