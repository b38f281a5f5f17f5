/*
 * Runs the printing of labels, envelopes and letters over a set of cards. Each run begins with its
 * check function, whose German text, when not empty, goes to *message and ends the run before
 * printer or file is touched. Labels and envelopes then share PrintOnSheet, where PrintRecords
 * gets the cards' fetch call and a grid made for the sheet. Letters first read the cards into
 * memory and then make one letter per index from those texts, the same way for a printer and for
 * an ODT file.
 */
#include "print/ui/print_runs.h"

#include <QDate>
#include <QPrinter>

#include "print/ui/letter_render.h"
#include "print/ui/print_render.h"

namespace print::ui {

namespace {

// The cards' texts, by position: letters are made one at a time. A card that cannot be read
// stops the run before anything is written: a document short of letters is not told apart from
// a whole one.
bool Readable(const CardsToPrint& cards, std::vector<DataFieldValues>* out, std::string* message) {
  // The count must not be negative: the cast would turn it into a huge size and reserve would
  // throw.
  out->reserve(static_cast<size_t>(cards.count));
  int unread = 0;
  for (int i = 0; i < cards.count; ++i) {
    DataFieldValues values;
    // The loop goes on after a failure so that the message can give the total, as in "2 von 12
    // Karten". When it returns true nothing was skipped, so index i in *out is the card at
    // position i.
    if (cards.fetch(i, &values))
      out->push_back(std::move(values));
    else
      ++unread;
  }
  if (unread == 0) return true;
  *message = std::to_string(unread) + " von " + std::to_string(cards.count) +
             " Karten konnten nicht gelesen werden; es wurden keine Briefe erzeugt.";
  return false;
}

}  // namespace

std::string Today() {
  QDate d = QDate::currentDate();
  return NumericDate(d.year(), d.month(), d.day());
}

std::string CheckLabels(const LabelRequest& r) {
  // The sheet is checked first because the range of the start label is computed from it.
  std::string sheet = CheckLabelSheet(r.sheet);
  if (!sheet.empty()) return sheet;
  if (r.startLabel < 1 || r.startLabel > r.sheet.LabelsPerSheet())
    return "Das erste freie Etikett muss zwischen 1 und " + std::to_string(r.sheet.LabelsPerSheet()) + " liegen.";
  return {};
}

std::string CheckEnvelopes(const EnvelopeRequest& r) {
  if (!FitsCp1252(r.sender))
    return "Die Absenderzeile enthält Zeichen, die Korven nicht drucken kann (nur Zeichen aus Windows-1252).";
  // The length is taken of what PrintTextStored yields, the same text EnvelopePrintFormat puts
  // into the format, and not of the UTF-8 input, where an umlaut counts as two bytes.
  if (PrintTextStored(r.sender).size() > kMaxObjectText)
    return "Die Absenderzeile ist zu lang (höchstens " + std::to_string(kMaxObjectText) + " Zeichen).";
  return {};
}

std::string CheckLetters(const LetterSettings& s) {
  std::vector<std::string> unknown;
  // The letter itself is thrown away; the call is made for the list of unknown names. Empty card
  // values do, so settings can be checked before any card is read.
  MakeLetter(DataFieldValues{}, s, &unknown);
  if (unknown.empty()) return {};
  std::string names;
  for (const std::string& n : unknown) names += (names.empty() ? "" : ", ") + ("\u00ab" + n + "\u00bb");
  return "Die Vorlage enthält unbekannte Platzhalter: " + names +
         ". Platzhalter sind die Feldnamen der Kartei (etwa \u00abVorname\u00bb) sowie \u00abAnschrift\u00bb, "
         "\u00abBriefanrede\u00bb und \u00abDatum\u00bb.";
}

PrintFormat LabelPrintFormat(const LabelRequest& r) { return LabelFormat(r.sheet); }
PrintFormat EnvelopePrintFormat(const EnvelopeRequest& r) { return EnvelopeFormat(r.size, PrintTextStored(r.sender)); }

namespace {

// A format placed on the whole sheet (labels, envelopes), unless the request was wrong.
bool PrintOnSheet(QPrinter& printer, const std::string& wrong, const PrintFormat& format, const PrintOptions& options,
                  const CardsToPrint& cards, std::string* message) {
  // The callers build the format as an argument beside the check, so it exists even for a wrong
  // request; the printer's page is still unchanged here.
  if (!wrong.empty()) {
    *message = wrong;
    return false;
  }
  // Has to stand before SetPageOf, since it saves the layout it finds. Its destructor puts that
  // layout back after PrintRecords has returned, on failure too.
  KeepPageLayout keep(printer);
  SetPageOf(printer, format);
  return PrintRecords(printer, format, cards.count, cards.fetch, message, options);
}

}  // namespace

bool PrintLabels(QPrinter& printer, const LabelRequest& r, const CardsToPrint& cards, std::string* message) {
  PrintOptions options;
  options.grid = LabelGrid(r.sheet);
  // Labels count from 1, skipped places from 0: start label 4 leaves 3 places empty, start label 1
  // none. A start label of 0 gives -1 here, but CheckLabels refuses it before the options are
  // used.
  options.skipSlots = r.startLabel - 1;
  return PrintOnSheet(printer, CheckLabels(r), LabelPrintFormat(r), options, cards, message);
}

bool PrintEnvelopes(QPrinter& printer, const EnvelopeRequest& r, const CardsToPrint& cards, std::string* message) {
  PrintOptions options;
  options.grid = EnvelopeGrid(r.size);
  return PrintOnSheet(printer, CheckEnvelopes(r), EnvelopePrintFormat(r), options, cards, message);
}

bool PrintLettersTo(QPrinter& printer, const LetterSettings& s, const CardsToPrint& cards, std::string* message) {
  if (std::string wrong = CheckLetters(s); !wrong.empty()) {
    *message = wrong;
    return false;
  }
  std::vector<DataFieldValues> cardTexts;
  if (!Readable(cards, &cardTexts, message)) return false;
  // Set up after the cards are read, so a refused run never touches the printer; the program's
  // page set-up returns when PrintLetters is done.
  KeepPageLayout keep(printer);
  return PrintLetters(printer, static_cast<int>(cardTexts.size()),
                      [&](int i) { return MakeLetter(cardTexts[static_cast<size_t>(i)], s); }, message);
}

bool WriteLettersTo(const QString& odtFile, const LetterSettings& s, const CardsToPrint& cards, std::string* message) {
  if (std::string wrong = CheckLetters(s); !wrong.empty()) {
    *message = wrong;
    return false;
  }
  std::vector<DataFieldValues> cardTexts;
  // Cards are read before the file name is handed on, so an unreadable card leaves a file already
  // at that place as it was.
  if (!Readable(cards, &cardTexts, message)) return false;
  return WriteLettersOdt(odtFile, static_cast<int>(cardTexts.size()),
                         [&](int i) { return MakeLetter(cardTexts[static_cast<size_t>(i)], s); }, message);
}

}  // namespace print::ui
