// korven-sample-formats DIR: writes the print formats shipped in DRIVER, made with the same
// model and .PDR writer the designer uses, for an A4 page on a 300-dpi printer:
//   ADRESSEN.PDR  an address list, one line per card: name, first name, street, postcode,
//                 town, telephone
//   ETIKETT.PDR   address labels of 70 × 37 mm (a 3 × 8 sheet), 24 a page: the address
//                 block (firm, person, department, street, postcode and town)
#include <cstdio>
#include <string>

#include "base/charset.h"
#include "print/core/print_format.h"
#include "print/core/sheets.h"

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

// A 3 × 8 sheet of 70 × 37 mm labels: each label the card's whole address block; the empty
// second column marks the label's width, so the cards stand three side by side.
PrintFormat Labels() { return LabelFormat(*FindLabelSheet("3x8", nullptr)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: korven-sample-formats VERZEICHNIS\n");
    return 2;
  }
  std::string message;
  for (const auto& [name, format] : {std::pair{"ADRESSEN.PDR", AddressList()}, std::pair{"ETIKETT.PDR", Labels()}}) {
    if (!SaveFormatFile(argv[1], name, format, &message)) {
      std::fprintf(stderr, "korven-sample-formats: %s\n", message.c_str());
      return 1;
    }
  }
  return 0;
}
