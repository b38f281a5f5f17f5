/*
 * Keeps a working font record in step with the face, size and style picks of a dialog. The
 * constructor lists the faces and finds the starting face and size; after that a pick of face or
 * size runs through the same steps: settle the size, look up height and width for it, then put the
 * styles back on the record. The caller's size variable is written along the way, while the font
 * goes back through Accept.
 */
#include "shell/core/font_chooser.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstdio>

#include "base/charset.h"

namespace shell {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Ignores case; rfind limited to position 0 tests the start of the text alone.
bool BeginsWith(const std::string& text, const std::string& prefix) {
  return Lower(text).rfind(Lower(prefix), 0) == 0;
}

}  // namespace

std::string FontChooser::SizeText(int size) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", size);
  return buf;
}

// Adding 1 rounds an odd character height up: height 16 with leading 3 gives (13 + 1) / 2 = 7.
int FontChooser::RasterSize(const RasterFont& font) { return (font.height - font.internalLeading + 1) / 2; }

FontChooser::FontChooser(const FontSource& source, const LogFont& font, int16_t& size)
    : source_(source), sizeVariable_(size), working_(font) {
  // A face is listed unless a face beginning with its name is there already, so a short name
  // enumerated after a longer one that starts with it does not appear twice.
  for (const std::string& face : source_.Faces()) {
    bool listed = std::any_of(faces_.begin(), faces_.end(), [&](const std::string& f) { return BeginsWith(f, face); });
    if (!listed) faces_.push_back(face);
  }
  std::sort(faces_.begin(), faces_.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });

  bold_ = working_.weight > 450;
  italic_ = working_.italic != 0;
  underline_ = working_.underline != 0;
  strikeOut_ = working_.strikeOut != 0;

  // The record stores its name in code page 1252 while the face list is UTF-8, so it is converted
  // before comparing. Without a match the first face stays picked.
  std::string wanted = source_.FaceDrawnFor(base::Cp1252ToUtf8(working_.FaceName()));
  faceIndex_ = faces_.empty() ? -1 : 0;
  for (size_t i = 0; i < faces_.size(); ++i)
    if (BeginsWith(faces_[i], wanted)) {
      faceIndex_ = static_cast<int>(i);
      break;
    }
  FillSizes();
  auto offered = std::find(sizes_.begin(), sizes_.end(), static_cast<int>(size));
  if (offered == sizes_.end() && !sizes_.empty()) {
    // The size kept with the settings is not offered (7 until one is chosen): the dialog opens
    // on the size offered nearest to the one the font really draws at.
    if (const int points = source_.PointsDrawnFor(working_); points > 0)
      offered = std::min_element(sizes_.begin(), sizes_.end(),
                                 [points](int a, int b) { return std::abs(a - points) < std::abs(b - points); });
  }
  // Index 0 is also the fallback when no drawn size is known; with an empty list TakeSize turns it
  // into -1. On a tie the smaller size wins: 11 points between 10 and 12 opens on 10. The working
  // font is not looked up here.
  TakeSize(offered == sizes_.end() ? 0 : static_cast<int>(offered - sizes_.begin()));
}

std::string FontChooser::FaceName() const { return faceIndex_ < 0 ? std::string() : faces_[faceIndex_]; }

void FontChooser::FillSizes() {
  sizes_.clear();
  if (faceIndex_ < 0) return;
  const std::string face = FaceName();
  if (source_.IsScalable(face)) {
    sizes_.assign(std::begin(kStandardSizes), std::end(kStandardSizes));
    return;
  }
  for (const RasterFont& f : source_.RasterFonts(face)) {
    int s = RasterSize(f);
    // Different fonts can round to one size: heights 13 and 14 without leading both give 7.
    if (std::find(sizes_.begin(), sizes_.end(), s) == sizes_.end()) sizes_.push_back(s);
  }
  std::sort(sizes_.begin(), sizes_.end());
}

void FontChooser::TakeSize(int index) {
  // An index outside the list clears the selection but leaves the current size and the caller's
  // variable as they were.
  if (index < 0 || index >= static_cast<int>(sizes_.size())) {
    sizeIndex_ = -1;
    return;
  }
  sizeIndex_ = index;
  size_ = sizes_[index];
  sizeVariable_ = static_cast<int16_t>(size_);
}

void FontChooser::LookUpFont() {
  if (faceIndex_ < 0 || size_ <= 0) return;
  const std::string face = FaceName();
  if (source_.IsScalable(face)) {
    // Size 12 asks for a character height of 23; the leading the face has at that height is added
    // to get the cell height.
    int characterHeight = size_ * 2 - 1;
    int height = characterHeight + source_.InternalLeading(face, characterHeight);
    // Must come before the height is overwritten, since it scales by new over old height: width 8
    // at height 16 becomes 12 at height 24. A width of 0 stays 0.
    if (working_.height != 0) working_.width = static_cast<int16_t>(working_.width * height / working_.height);
    working_.height = static_cast<int16_t>(height);
  } else {
    // The first font at least as large as wanted; the last one when none is.
    std::vector<RasterFont> fonts = source_.RasterFonts(face);
    if (fonts.empty()) return;
    const RasterFont* chosen = &fonts.back();
    for (const RasterFont& f : fonts)
      if (RasterSize(f) >= size_) {
        chosen = &f;
        break;
      }
    working_.height = static_cast<int16_t>(chosen->height);
    working_.width = static_cast<int16_t>(chosen->width);
  }
  working_.SetFaceName(base::Utf8ToCp1252(face));
}

void FontChooser::ApplyStyles() {
  working_.weight = static_cast<int16_t>(bold_ ? kBoldWeight : kNormalWeight);
  working_.italic = italic_;
  working_.underline = underline_;
  working_.strikeOut = strikeOut_;
}

void FontChooser::PickFace(int index) {
  if (index < 0 || index >= static_cast<int>(faces_.size())) return;
  faceIndex_ = index;
  // The sizes belong to the face, so they are refilled before the first of them is taken.
  FillSizes();
  TakeSize(0);
  LookUpFont();
  ApplyStyles();
}

void FontChooser::PickSize(int index) {
  TakeSize(index);
  LookUpFont();
  ApplyStyles();
}

// A switch changes only its own attribute in the working copy.
void FontChooser::TypeSize(int size) {
  if (size <= 0) return;
  auto offered = std::find(sizes_.begin(), sizes_.end(), size);
  // A size that is not offered has no list index, yet it is kept as the current size and drives
  // the lookup.
  sizeIndex_ = offered == sizes_.end() ? -1 : static_cast<int>(offered - sizes_.begin());
  size_ = size;
  sizeVariable_ = static_cast<int16_t>(size);
  LookUpFont();
  ApplyStyles();
}

void FontChooser::SetBold(bool on) {
  bold_ = on;
  working_.weight = static_cast<int16_t>(on ? kBoldWeight : kNormalWeight);
}
void FontChooser::SetItalic(bool on) { italic_ = on; working_.italic = on; }
void FontChooser::SetUnderline(bool on) { underline_ = on; working_.underline = on; }
void FontChooser::SetStrikeOut(bool on) { strikeOut_ = on; working_.strikeOut = on; }

LogFont FontChooser::Accept() {
  // Needed even if nothing was picked, because the constructor settles a size without fitting the
  // font to it.
  LookUpFont();
  ApplyStyles();
  return working_;
}

}  // namespace shell
