// korven-sample-formats DIR: writes the print formats shipped in DRIVER, made with the same
// model and .PDR writer the designer uses, for an A4 page on a 300-dpi printer:
//   ADRESSEN.PDR  an address list, one line per card: name, first name, street, postcode,
//                 town, telephone
//   ETIKETT.PDR   address labels of 70 × 37 mm (a 3 × 8 sheet): name, street, postcode and
//                 town; the print job stacks one card a block down the page, so the cards
//                 fill the sheet's left column, eight a page
#include <cstdio>
#include <string>

#include "base/charset.h"
#include "print/core/print_format.h"

namespace {

using namespace print;

constexpr int kA4Width = 2480, kA4Height = 3508;  // A4 at 300 dpi

LogFont Font(int16_t height) {
  LogFont f;
  f.SetFaceName("DejaVu Sans");
  f.height = height;
  f.weight = 400;
  f.pitchAndFamily = 0x22;  // variable pitch, swiss
  return f;
}

// Grid lines are set from the last to the first, so each move has room beside its neighbours.
void SetLines(PrintFormat& f, GridAxis axis, const std::vector<int>& positions) {
  for (int i = static_cast<int>(positions.size()); i >= 1; --i) MoveLine(f, axis, i, positions[i - 1]);
}

PrintFormat AddressList() {
  // Rows 50 units apart: the printer's default font of 25 + 20 + 5.
  PrintFormat f = CreateFormat(210, 297, 6, 2, {kA4Width, kA4Height, 25, 20, 5});
  f.defaultFont = Font(-17);  // × 2480 / (5 × 210): 40 units, about 10 points
  f.defaultFontSize = 9;
  SetLines(f, GridAxis::kColumns, {120, 620, 1000, 1500, 1680, 2080});
  const std::pair<int, const char*> fields[] = {{10, "Name"},  {9, "Vorname"}, {4, "Straße Nr."},
                                                {5, "PLZ"},    {6, "Ort"},     {13, "Telefon 1"}};
  uint16_t column = 1;
  for (const auto& [field, label] : fields)
    PlaceObject(f, column++, 1, base::Utf8ToCp1252(label), static_cast<uint16_t>(field));
  return f;
}

PrintFormat LabelSheet() {
  // 37.125 mm a label: 438 units; the block runs from the first row line to the last (+ 1).
  PrintFormat f = CreateFormat(210, 297, 2, 4, {kA4Width, kA4Height, 50, 40, 10});
  f.defaultFont = Font(-21);  // 50 units, about 12 points
  f.defaultFontSize = 11;
  SetLines(f, GridAxis::kRows, {60, 160, 260, 497});
  SetLines(f, GridAxis::kColumns, {100, 300});
  PlaceObject(f, 1, 1, "Name", 10);
  PlaceObject(f, 1, 2, base::Utf8ToCp1252("Straße Nr."), 4);
  PlaceObject(f, 1, 3, "PLZ", 5);
  PlaceObject(f, 2, 3, "Ort", 6);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: korven-sample-formats VERZEICHNIS\n");
    return 2;
  }
  std::string message;
  for (const auto& [name, format] : {std::pair{"ADRESSEN.PDR", AddressList()}, std::pair{"ETIKETT.PDR", LabelSheet()}}) {
    if (!SaveFormatFile(argv[1], name, format, &message)) {
      std::fprintf(stderr, "korven-sample-formats: %s\n", message.c_str());
      return 1;
    }
  }
  return 0;
}
