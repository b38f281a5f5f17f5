// The font record's mapping to QFont and the font dialog "Schriftenauswahl".
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "platform/qt_font.h"
#include "shell/widgets/font_dialog.h"

namespace shell {
namespace {

using platform::FromQFont;
using platform::ToQFont;

// Resolutions in dots per inch. The same 12-point text is 12 * 96 / 72 = 16 pixels high on the
// screen and 12 * 600 / 72 = 100 on the printer, so a height means nothing without its device.
constexpr int kScreen = 96;
constexpr int kPrinter = 600;

TEST(FontMapping, CharacterHeightsAreSizesAtTheDevicesResolution) {
  struct Case { int16_t height; int dpi; double points; } cases[] = {
      {-16, kScreen, 12.0}, {-100, kPrinter, 12.0}, {-50, kPrinter, 6.0}, {-24, kScreen, 18.0}};
  // A negative height is a character height, so points = -height * 72 / dpi: 50 * 72 / 600 = 6.
  // The way back must give the same number with the same sign.
  for (const Case& c : cases) {
    LogFont lf;
    lf.SetFaceName("DejaVu Sans");
    lf.height = c.height;
    QFont f = ToQFont(lf, c.dpi);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), c.points) << c.height << " at " << c.dpi;
    EXPECT_EQ(FromQFont(f, c.dpi).height, c.height) << c.height << " at " << c.dpi;
  }
}

TEST(FontMapping, CellHeightLosesTheFacesInternalLeading) {
  LogFont cell;
  cell.SetFaceName("DejaVu Sans");
  // A positive height is the whole cell, leading included. 116 / 1.16 gives an em near 100; the
  // bounds stay loose because font metrics vary, while the sum below must be exact.
  cell.height = 116;  // DejaVu Sans: a cell of about 1.16 em
  int em = platform::CharacterHeight(cell);
  EXPECT_GT(em, 90);
  EXPECT_LT(em, 116);
  EXPECT_EQ(em + platform::InternalLeading("DejaVu Sans", em), 116);
}

TEST(FontMapping, RoundTripsFaceWeightAndStyles) {
  QFont f("DejaVu Serif");
  f.setPointSize(10);
  f.setWeight(QFont::Bold);
  f.setItalic(true);
  f.setStrikeOut(true);
  f.setStyleHint(QFont::Serif);
  for (int dpi : {kScreen, kPrinter}) {
    LogFont lf = FromQFont(f, dpi);
    EXPECT_EQ(lf.FaceName(), "DejaVu Serif");
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.italic, 1);
    EXPECT_EQ(lf.underline, 0);
    EXPECT_EQ(lf.strikeOut, 1);
    EXPECT_EQ(lf.pitchAndFamily, 0x12) << "variable pitch, roman family";
    EXPECT_GT(lf.width, 0);
    EXPECT_EQ(LogFont::Decode(lf.Bytes().data()), lf) << "50 bytes carry every field";
    QFont back = ToQFont(lf, dpi);
    EXPECT_EQ(back.family(), f.family());
    // The tolerance is one device pixel in points, because heights are whole pixels. At 96 dpi 10
    // points are 13.33 pixels; 13 pixels come back as 9.75 points, within 0.75.
    EXPECT_NEAR(back.pointSizeF(), 10.0, 72.0 / dpi) << dpi;
    EXPECT_EQ(back.weight(), QFont::Bold);
    EXPECT_TRUE(back.italic());
    EXPECT_TRUE(back.strikeOut());
    EXPECT_FALSE(back.underline());
  }
}

TEST(FontMapping, SystemAndEmptyFaceAreTheDesktopFont) {
  LogFont lf;
  lf.height = -16;
  EXPECT_EQ(ToQFont(lf, kScreen).family(), QGuiApplication::font().family());
  lf.SetFaceName("System");
  EXPECT_EQ(ToQFont(lf, kScreen).family(), QGuiApplication::font().family());
  lf.height = 0;
  EXPECT_EQ(ToQFont(lf, kScreen).pointSizeF(), QGuiApplication::font().pointSizeF()) << "0: the default size";
}

// Builds the dialog's starting font. The heights passed in are positive, hence cell heights.
LogFont Dejavu(int16_t height) {
  LogFont lf;
  lf.SetFaceName("DejaVu Sans");
  lf.height = height;
  lf.width = 10;
  lf.weight = 400;
  return lf;
}

TEST(FontDialog, ScalableFaceOffersTheTenStandardSizes) {
  QtFontSource source(kScreen);
  int16_t size = 14;
  // The dialog writes to size while it is open, so the variable has to outlive it.
  FontDialog dialog(nullptr, source, kScreen, Dejavu(29), size);
  EXPECT_EQ(dialog.windowTitle(), "Schriftenauswahl");
  EXPECT_EQ(dialog.faces()->currentText(), "DejaVu Sans");
  QStringList sizes;
  for (int i = 0; i < dialog.sizes()->count(); ++i) sizes << dialog.sizes()->itemText(i);
  EXPECT_EQ(sizes, (QStringList{" 6", " 8", "10", "12", "14", "18", "24", "30", "36", "48"}));
  EXPECT_EQ(dialog.sizes()->currentText(), "14");
  EXPECT_EQ(dialog.preview()->text(), "DejaVu Sans");

  // Picking a size writes the caller's size at once and sizes the preview.
  dialog.sizes()->setCurrentIndex(6);  // 24: character height 47
  EXPECT_EQ(size, 24);
  EXPECT_NEAR(QFontInfo(dialog.preview()->font()).pixelSize(), 47, 1);
  dialog.check(1105)->setChecked(true);
  EXPECT_EQ(dialog.preview()->font().weight(), QFont::Bold);
  dialog.accept();
  LogFont chosen = dialog.chosenFont();
  // The result is a cell height again: the character height plus the face's leading, the reverse
  // of what CharacterHeight() takes off.
  EXPECT_EQ(chosen.height, 47 + platform::InternalLeading("DejaVu Sans", 47));
  EXPECT_EQ(chosen.weight, 700);
  EXPECT_EQ(chosen.FaceName(), "DejaVu Sans");
}

TEST(FontDialog, ListsEachFaceOnceWithoutItsFoundryAndOpensOnTheDesktopFontForSystem) {
  QtFontSource source(kScreen);
  const std::vector<std::string> faces = source.Faces();
  ASSERT_FALSE(faces.empty());
  for (const std::string& face : faces) {
    // Qt adds a foundry in brackets to a family name that several foundries supply; such a suffix
    // must not get into a stored face name.
    EXPECT_EQ(face.find(" ["), std::string::npos) << face;
    EXPECT_EQ(std::count(faces.begin(), faces.end(), face), 1) << face;
  }
  int16_t size = 10;
  LogFont system = Dejavu(20);
  system.SetFaceName(platform::kSystemFace);
  FontDialog dialog(nullptr, source, kScreen, system, size);
  // QFontInfo gives the family really in use, where the desktop font may carry only an alias that
  // is not in the list.
  EXPECT_EQ(dialog.faces()->currentText(), QFontInfo(QGuiApplication::font()).family());
}

TEST(FontDialog, CancelLeavesTheFontButKeepsTheLastSize) {
  int16_t size = 12;
  LogFont font = Dejavu(25);
  QtFontSource source(kScreen);
  FontDialog dialog(nullptr, source, kScreen, font, size);
  dialog.sizes()->setCurrentIndex(0);
  dialog.check(1106)->setChecked(true);
  dialog.reject();
  // Entry 0 is " 6", so the size went from 12 to 6 and survives the cancel. The font is handed
  // back only through chosenFont(), so the caller's record keeps its styles.
  EXPECT_EQ(size, 6);
  EXPECT_EQ(font.italic, 0);

  // Every control is named for screen readers.
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    // Looks only at controls the keyboard can reach; the unnamed helper widgets that Qt puts
    // inside its own controls are passed over.
    if (w->focusPolicy() != Qt::NoFocus && !w->isWindow() && !w->objectName().isEmpty()) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace shell
