#include "shell/core/font_chooser.h"

#include <gtest/gtest.h>

#include <map>

namespace shell {
namespace {

// A device with one scalable face and two raster faces; one raster face's name begins
// another's and is listed after it.
class FakeFonts : public FontSource {
 public:
  std::vector<std::string> Faces() const override { return {"Roman", "Helv Wide", "Helv", "Arial"}; }
  bool IsScalable(const std::string& face) const override { return face == "Arial"; }
  std::vector<RasterFont> RasterFonts(const std::string& face) const override {
    if (face == "Helv Wide") return {{18, 3, 8}, {23, 4, 10}};   // sizes 8 and 10
    if (face == "Roman") return {{13, 2, 6}, {13, 2, 6}, {20, 3, 9}};  // sizes 6, 6 again, 9
    return {};
  }
  int InternalLeading(const std::string&, int characterHeight) const override { return characterHeight / 5; }
};

LogFont Font(const std::string& face, int16_t height, int16_t width, int16_t weight = 400) {
  LogFont f;
  f.SetFaceName(face);
  f.height = height;
  f.width = width;
  f.weight = weight;
  return f;
}

TEST(FontChooser, ListsEachFaceOnceSorted) {
  FakeFonts fonts;
  int16_t size = 0;
  FontChooser chooser(fonts, Font("Arial", 0, 0), size);
  // "Helv" comes after "Helv Wide", which begins with it, so it is not listed again.
  EXPECT_EQ(chooser.Faces(), (std::vector<std::string>{"Arial", "Helv Wide", "Roman"}));
}

// "System" draws with the device's own font: the dialog opens on that face.
TEST(FontChooser, OpensOnTheFaceAStoredNameDrawsWith) {
  struct DesktopFonts : FakeFonts {
    std::string FaceDrawnFor(const std::string& stored) const override { return stored == "System" ? "Roman" : stored; }
    int PointsDrawnFor(const LogFont& font) const override { return font.height / 2; }
  } fonts;
  int16_t size = 0;
  FontChooser system(fonts, Font("System", 0, 0), size);
  EXPECT_EQ(system.Faces()[static_cast<size_t>(system.FaceIndex())], "Roman");
  // A kept size that is not offered (7 until one is chosen): the offered size nearest to the one
  // drawn; a chosen size stays.
  int16_t neverChosen = 7;
  FontChooser arial(fonts, Font("Arial", 24, 0), neverChosen);
  EXPECT_EQ(arial.Faces()[static_cast<size_t>(arial.FaceIndex())], "Arial");
  EXPECT_EQ(arial.CurrentSize(), 12);
  int16_t chosen = 8;
  FontChooser kept(fonts, Font("Arial", 23, 0), chosen);
  EXPECT_EQ(kept.CurrentSize(), 8);
}

TEST(FontChooser, OffersStandardSizesForScalableAndOwnSizesForRasterFaces) {
  FakeFonts fonts;
  int16_t size = 12;
  FontChooser chooser(fonts, Font("Arial", 25, 10), size);
  EXPECT_EQ(chooser.Sizes(), (std::vector<int>{6, 8, 10, 12, 14, 18, 24, 30, 36, 48}));
  EXPECT_EQ(chooser.SizeIndex(), 3);
  EXPECT_EQ(FontChooser::SizeText(6), " 6");
  EXPECT_EQ(FontChooser::SizeText(48), "48");

  chooser.PickFace(2);  // Roman: (13 − 2 + 1) / 2 = 6 once, (20 − 3 + 1) / 2 = 9
  EXPECT_EQ(chooser.Sizes(), (std::vector<int>{6, 9}));
  EXPECT_EQ(chooser.CurrentSize(), 6);
  EXPECT_EQ(size, 6) << "picking a face takes its first size";
}

TEST(FontChooser, ScalableSizeGivesCellHeightAndScalesWidth) {
  FakeFonts fonts;
  int16_t size = 10;
  FontChooser chooser(fonts, Font("Arial", 20, 8, 700), size);
  EXPECT_TRUE(chooser.Bold());
  chooser.PickSize(5);  // 18: character height 35, leading 35 / 5 = 7
  EXPECT_EQ(chooser.Working().height, 18 * 2 + 7 - 1);
  EXPECT_EQ(chooser.Working().width, 8 * 42 / 20);
  EXPECT_EQ(chooser.Working().weight, 700);
  EXPECT_EQ(size, 18);
}

TEST(FontChooser, RasterSizeTakesFirstFontAtLeastAsLarge) {
  FakeFonts fonts;
  int16_t size = 9;  // not offered by Helv Wide (8 and 10): the first entry is taken
  FontChooser chooser(fonts, Font("helv", 0, 0), size);
  EXPECT_EQ(chooser.Faces()[chooser.FaceIndex()], "Helv Wide") << "the first face beginning with the name";
  EXPECT_EQ(chooser.CurrentSize(), 8);
  EXPECT_EQ(size, 8);
  chooser.PickSize(1);
  EXPECT_EQ(chooser.Working().height, 23);
  EXPECT_EQ(chooser.Working().width, 10);
  EXPECT_EQ(chooser.Working().FaceName(), "Helv Wide");
}

TEST(FontChooser, TypedRasterSizeBetweenTwoFontsYieldsTheLarger) {
  FakeFonts fonts;
  int16_t size = 8;
  FontChooser chooser(fonts, Font("Helv Wide", 18, 8), size);
  chooser.TypeSize(9);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(chooser.Working().height, 23) << "the size-10 font";
  chooser.TypeSize(30);  // larger than any: the last one enumerated
  EXPECT_EQ(chooser.Accept().height, 23);
  chooser.TypeSize(2);
  EXPECT_EQ(chooser.Accept().height, 18);
}

TEST(FontChooser, SwitchesChangeOnlyTheirAttributeAndCancelKeepsTheSize) {
  FakeFonts fonts;
  int16_t size = 12;
  LogFont caller = Font("Arial", 25, 10);
  {
    FontChooser chooser(fonts, caller, size);
    chooser.SetItalic(true);
    EXPECT_EQ(chooser.Working().italic, 1);
    EXPECT_EQ(chooser.Working().height, 25) << "a switch does not look the font up again";
    chooser.PickSize(0);
    // The dialog is cancelled here: the caller's font is its own, the size variable moved.
  }
  EXPECT_EQ(caller.italic, 0);
  EXPECT_EQ(size, 6);

  FontChooser again(fonts, caller, size);
  again.SetUnderline(true);
  again.SetStrikeOut(true);
  LogFont accepted = again.Accept();
  EXPECT_EQ(accepted.underline, 1);
  EXPECT_EQ(accepted.strikeOut, 1);
  EXPECT_EQ(accepted.weight, 400);
  EXPECT_EQ(accepted.height, 6 * 2 + 11 / 5 - 1);
}

}  // namespace
}  // namespace shell
