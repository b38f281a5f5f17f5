// A letter to one card after DIN 5008 form B, as texts: what goes where is in sheets.h
// (din5008), the drawing and the document file are the program's. All texts here are UTF-8.
//
// The body comes from a template the user writes once: a plain text file (UTF-8, or
// Windows-1252 when it is not UTF-8) with placeholders such as «Vorname». A first line
// "Betreff: …" gives the subject; paragraphs are separated by an empty line. Salutation and
// closing are the letter's own and do not belong into the template.
#pragma once

#include <string>
#include <vector>

#include "print/core/address.h"

namespace print {

struct LetterTemplate {
  std::string subject;  // from a first line "Betreff: …", placeholders unfilled
  std::string body;
};
// The template from the bytes of its file: a UTF-8 byte-order mark dropped, line ends made "\n".
LetterTemplate ParseLetterTemplate(const std::string& bytes);

struct LetterSettings {
  std::vector<std::string> sender;  // the sender's lines: name, street, town …
  std::string date;                 // as it is to stand, e.g. "03.01.2027"
  std::string subject;              // overrides the template's; may hold placeholders
  std::string closing = "Mit freundlichen Grüßen";
  LetterTemplate templ;
  std::vector<std::string> labels;  // the card file's 18 field labels
};

struct Letter {
  std::vector<std::string> senderLines;
  std::string returnLine;            // the sender in one line, over the address: "A · B · C"
  std::vector<std::string> address;  // the address block's lines
  std::string date;
  std::string subject;
  std::string salutation;
  std::vector<std::string> paragraphs;  // the body; a "\n" inside one is a line break
  std::string closing;
  std::string signature;  // the sender's first line
};

// The letter to one card. Placeholders no label knows stay as written and are listed in
// *unknown.
Letter MakeLetter(const CardTexts& card, const LetterSettings& settings, std::vector<std::string>* unknown = nullptr);

// "03.01.2027": the date as DIN 5008 writes it with digits.
std::string NumericDate(int year, int month, int day);

// A text the card file's character set cannot hold (a sender line or subject typed for a
// label or envelope): true when every character has a Windows-1252 byte.
bool FitsCp1252(const std::string& utf8);

}  // namespace print
