// The printing of labels, envelopes and letters, each one call over the cards chosen
// (print_values.h): checked first, so that nothing half-done comes out of a wrong request,
// then printed to a printer that is set up already (a PDF file or a real printer) or, for
// letters, written as an OpenDocument text. Messages are German, UTF-8.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "print/core/letter.h"
#include "print/core/sheets.h"
#include "print/ui/print_values.h"

class QPrinter;

namespace print::ui {

struct LabelRequest {
  LabelSheet sheet;
  int startLabel = 1;  // the first free label of a partly used sheet, 1 … labels per sheet
};
struct EnvelopeRequest {
  EnvelopeSize size = EnvelopeSizes().front();
  std::string sender;  // the sender line over the address, UTF-8; empty for none
};

// Empty when the request can be printed, else why not.
std::string CheckLabels(const LabelRequest& request);
std::string CheckEnvelopes(const EnvelopeRequest& request);
// The letter's settings against one card: unknown placeholders in the template or the subject.
std::string CheckLetters(const LetterSettings& settings);

// The format each prints with (the preview and the PDF draw the same).
PrintFormat LabelPrintFormat(const LabelRequest& request);
PrintFormat EnvelopePrintFormat(const EnvelopeRequest& request);

bool PrintLabels(QPrinter& printer, const LabelRequest& request, const CardsToPrint& cards, std::string* message);
bool PrintEnvelopes(QPrinter& printer, const EnvelopeRequest& request, const CardsToPrint& cards,
                    std::string* message);
// Letters to PDF or a printer, or into one ODT file. A card that cannot be read meanwhile
// gets no letter.
bool PrintLettersTo(QPrinter& printer, const LetterSettings& settings, const CardsToPrint& cards, std::string* message);
bool WriteLettersTo(const QString& odtFile, const LetterSettings& settings, const CardsToPrint& cards,
                    std::string* message);

// Today as the letter's date: "03.01.2027".
std::string Today();

}  // namespace print::ui
