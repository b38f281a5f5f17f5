// The paper of labels, envelopes and letters in millimetres, and the print formats a label
// sheet or an envelope prints with.
//
// Label sheets: A4 sheets of labels side by side; each label gets the card's whole address
// block. Envelopes: the address sits where the window of a window envelope lies (DIN 680:
// 90 × 45 mm, 20 mm from the left and 15 mm from the bottom edge), an optional sender line
// above it. Letters: DIN 5008 form B — the address field 85 × 45 mm at 20 mm from the left and
// 45 mm from the top, its upper 17.7 mm for the sender line, the address in the lower 27.3 mm.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "print/core/print_format.h"

namespace print {

struct RectMm {
  double x = 0, y = 0, width = 0, height = 0;
  double Right() const { return x + width; }
  double Bottom() const { return y + height; }
};

struct LabelSheet {
  std::string name;  // "3x8" …, or "" for one the user defined
  int columns = 0, rows = 0;
  double labelWidth = 0, labelHeight = 0;  // mm
  double left = 0, top = 0;                // of the first label from the sheet's edge, mm
  double pitchX = 0, pitchY = 0;           // from one label to the next, mm
  double pageWidth = 210, pageHeight = 297;

  int LabelsPerSheet() const { return columns * rows; }
  // The label at a slot of the sheet (0-based, row by row).
  RectMm Label(int slot) const;
  bool operator==(const LabelSheet&) const = default;
};

// The common A4 sheets: 3x8 (70 × 37), 3x7 (70 × 42.3), 2x8 (105 × 37), 2x7 (99.1 × 38.1).
const std::vector<LabelSheet>& StandardLabelSheets();
// A sheet by its name, or one the user describes as
//   SPALTENxZEILEN:BREITExHÖHE[:LINKS,OBEN[:ABSTANDX,ABSTANDY]]
// in mm with a dot for decimals, e.g. "3x8:70x37:0,0.5:70,37" (margins default to centring the
// labels on the page, the pitch to the label's size); nothing, with a German message, when it
// is neither or the labels do not fit the page.
std::optional<LabelSheet> FindLabelSheet(const std::string& spec, std::string* message);
// The user's own sheet checked: counts above 0, sizes above 0, pitch not below the label's
// size, every label on the A4 page. Empty when fine, else a German message.
std::string CheckLabelSheet(const LabelSheet& sheet);
// How a sheet is described to the user: "3 × 8 Etiketten, 70 × 37 mm".
std::string DescribeLabelSheet(const LabelSheet& sheet);

enum class Envelope { kDL, kC6, kC5 };
struct EnvelopeSize {
  Envelope kind;
  const char* name;         // "DL" …
  const char* description;  // "DIN lang (220 × 110 mm)" (UTF-8)
  double width, height;     // mm, landscape
};
const std::vector<EnvelopeSize>& EnvelopeSizes();
std::optional<EnvelopeSize> FindEnvelope(const std::string& name);
// Where the window lies on an envelope, and where in it the sender line and the address go.
RectMm EnvelopeWindow(const EnvelopeSize& envelope);

// DIN 5008 form B on A4.
namespace din5008 {
constexpr double kPageWidth = 210, kPageHeight = 297;
constexpr RectMm kAddressArea{20, 45, 85, 45};
constexpr double kReturnZone = 17.7;          // upper part of the address field: sender line, notes
constexpr RectMm kAddressZone{20, 62.7, 85, 27.3};
constexpr double kTextLeft = 25;              // left margin of the letter's text
constexpr double kTextRight = 190;            // right margin 20 mm
constexpr double kInfoLeft = 125;             // the information block (date)
constexpr double kInfoTop = 50;
constexpr double kLetterheadTop = 15;
constexpr double kSubjectTop = 98.46;
constexpr double kBottom = 272;               // the text ends here; 25 mm stay free
constexpr double kFoldMarks[] = {105, 210};
constexpr double kHoleMark = 148.5;
}  // namespace din5008

// Units of the formats made here: A4 at 300 dots an inch, like the shipped formats.
constexpr double kUnitsPerMm = 300 / 25.4;
inline int Units(double mm) { return static_cast<int>(mm * kUnitsPerMm + 0.5); }

// The print format of a label sheet: one object, the address block (data field 19), at the
// first label's text corner; an empty last column whose line lies one pitch from the page's
// left edge and an empty last row one pitch below the first label's top mark the block, so
// the print job sets the labels side by side and row under row. The font: 10 pt, smaller for
// labels too low for six lines.
PrintFormat LabelFormat(const LabelSheet& sheet);
// Where a label's text begins inside it.
constexpr double kLabelInsetX = 5, kLabelInsetY = 4;
// The font size (points) an address block gets on a label of this height.
double LabelFontPoints(double labelHeight);

// The format of an envelope: the sender line (a fixed text, 7 pt, empty for none) at the top
// of the window, the address block (11 pt) in its lower part; one envelope a page.
PrintFormat EnvelopeFormat(const EnvelopeSize& envelope, const std::string& senderLineCp1252);

}  // namespace print
