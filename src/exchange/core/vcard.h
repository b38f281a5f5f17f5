// vCard 4.0 (RFC 6350) written from a card, and vCards 2.1, 3.0 and 4.0 read back into the
// card's fields. Card fields travel as:
//
//   N       Name;Vorname;;Anrede,Titel;          FN   "Vorname Name", else Firma 1
//   ORG     Firma 1;Abteilung                     X-KORVEN-FIRMA2, X-KORVEN-INFO, X-KORVEN-KNDNR
//   ADR     ;;Straße Nr.;Ort;;PLZ;  (TYPE=work for business cards, else home)
//   TEL     work,voice Telefon 1; work,fax Fax 1; cell Autotelefon; home,voice Telefon 2;
//           home,fax Fax 2
//   BDAY    YYYYMMDD                              NOTE the memo
//   CATEGORIES  the names of the card's groups    X-KORVEN-ERINNERN/-MARKIERT/-GESCHAEFT/-PRIVAT
//
// Read back, a vCard gives one value per import target (see import.h), UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cardfile/core/schema.h"
#include "exchange/core/export_writers.h"

namespace exchange {

// storedDate: the birthday as YYYYMMDD (blank or empty: none).
std::string VcardOfCard(const cardfile::CardRecord& card, const std::string& memo, const CardLabels& labels,
                        const std::string& storedDate);

// One vCard read back: the values of the 33 import targets in target order ("J"/"N" for yes/no
// targets), and what the card has no field for (e-mail, web address, a further address, job
// title, organisation units, nickname) as labelled lines for the memo. UTF-8.
struct VcardValues {
  std::vector<std::string> values;
  std::vector<std::pair<std::string, std::string>> extras;  // label, value
};

// Cuts a file's lines into its vCards, so that a file is read one vCard at a time: Add gets
// each line (without its line feed) and says true when the line ended a vCard, whose text
// Take then hands over for ReadVcards.
class VcardSplitter {
 public:
  bool Add(const std::string& line);
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  bool inCard_ = false;
};

// Every vCard of a file's text (UTF-8; a 2.1 file's quoted-printable values decoded).
std::vector<VcardValues> ReadVcards(const std::string& text, const CardLabels& labels);

// The parts of a card a vCard carries, for writing a card that changed here into the vCard a
// server holds: only the parts named replace what the server has, and every property the card
// file has no field for (e-mail, photo, further numbers and addresses, other name parts) stays.
enum VcardPart : uint32_t {
  kVcardName = 1u << 0,      // N (Anrede, Titel, Vorname, Name) and FN
  kVcardOrg = 1u << 1,       // ORG: Firma 1, Abteilung
  kVcardFirm2 = 1u << 2,     // Firma 2
  kVcardAddress = 1u << 3,   // the first ADR: Straße, PLZ, Ort
  kVcardInfo = 1u << 4,      // Info
  kVcardCustomer = 1u << 5,  // Kundennr.
  kVcardBirthday = 1u << 6,
  kVcardGroups = 1u << 7,  // CATEGORIES that name groups
  kVcardNote = 1u << 8,    // the memo
  kVcardRemind = 1u << 9,
  kVcardMarked = 1u << 10,
  kVcardBusiness = 1u << 11,
  kVcardPrivate = 1u << 12,
  // bits 13 … 17: the telephone fields 13 … 17
};
constexpr uint32_t VcardPhonePart(int field) { return 1u << field; }

// The server's vCard with the changed parts of Korven's vCard of the card (VcardOfCard) put
// into it. Properties, parameters and structured components Korven does not write stay.
std::string MergeVcard(const std::string& server, const std::string& korven, uint32_t changedParts,
                       const CardLabels& labels);
// The UID of a vCard (raw value), empty when it has none.
std::string VcardUid(const std::string& text);
// The vCard with its UID set (after VERSION).
std::string VcardWithUid(const std::string& vcard, const std::string& uid);

}  // namespace exchange
