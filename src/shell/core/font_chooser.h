// What the font dialog "Schriftenauswahl" decides, without a window: the faces it lists, the
// sizes it offers for a face, the font record for a size, and the four style switches.
//
// Sizes are the dialog's own unit, half a character height of the device: a raster face
// offers (cell height − internal leading + 1) / 2 for each of its fonts; a scalable face
// offers the ten standard sizes and gets the cell height size × 2 + internal leading − 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/logfont.h"

namespace shell {

using platform::LogFont;

// One font a raster face has on the device: its cell height, internal leading and average
// character width in device units.
struct RasterFont {
  int height = 0;
  int internalLeading = 0;
  int width = 0;
};

// The fonts of one device. Face names are UTF-8.
class FontSource {
 public:
  virtual ~FontSource() = default;
  virtual std::vector<std::string> Faces() const = 0;  // in the order the device lists them
  virtual bool IsScalable(const std::string& face) const = 0;
  virtual std::vector<RasterFont> RasterFonts(const std::string& face) const = 0;  // smallest first
  virtual int InternalLeading(const std::string& face, int characterHeight) const = 0;
  // The face a stored name really draws with: the device's own font for "System".
  virtual std::string FaceDrawnFor(const std::string& stored) const { return stored; }
  // The size in points a font record draws at on this device; 0 when the device cannot tell.
  virtual int PointsDrawnFor(const LogFont& font) const { return 0; }
};

constexpr int kStandardSizes[] = {6, 8, 10, 12, 14, 18, 24, 30, 36, 48};
constexpr int kBoldWeight = 700;
constexpr int kNormalWeight = 400;

class FontChooser {
 public:
  // Takes the caller's font and size variable; the size variable is written whenever the
  // chosen size changes, also when the dialog is then cancelled.
  FontChooser(const FontSource& source, const LogFont& font, int16_t& size);

  const std::vector<std::string>& Faces() const { return faces_; }  // sorted, each listed once
  const std::vector<int>& Sizes() const { return sizes_; }          // ascending, each once
  int FaceIndex() const { return faceIndex_; }
  int SizeIndex() const { return sizeIndex_; }
  int CurrentSize() const { return size_; }
  const LogFont& Working() const { return working_; }  // the preview's font
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  bool Underline() const { return underline_; }
  bool StrikeOut() const { return strikeOut_; }

  void PickFace(int index);
  void PickSize(int index);
  // A size typed into the size box, offered or not (a raster face then gets its next larger font).
  void TypeSize(int size);
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetUnderline(bool on);
  void SetStrikeOut(bool on);
  // The font handed back on OK: looked up once more for the current size, styles applied.
  LogFont Accept();

  // A size as the size box shows it: two characters, right-aligned.
  static std::string SizeText(int size);
  // The size of a raster font: (cell height − internal leading + 1) / 2.
  static int RasterSize(const RasterFont& font);

 private:
  void FillSizes();
  void TakeSize(int index);
  void LookUpFont();
  void ApplyStyles();
  std::string FaceName() const;  // the picked face, UTF-8

  const FontSource& source_;
  int16_t& sizeVariable_;
  LogFont working_;
  std::vector<std::string> faces_;
  std::vector<int> sizes_;
  int faceIndex_ = -1;
  int sizeIndex_ = -1;
  int size_ = 0;
  bool bold_ = false, italic_ = false, underline_ = false, strikeOut_ = false;
};

}  // namespace shell
