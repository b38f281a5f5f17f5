// FONTDIALOG "Schriftenauswahl": faces 1101, sizes 1102, preview 1104, the switches "Fett"
// 1105, "Kursiv" 1106, "Unterstrichen" 1107, "Durchgestrichen" 1108, OK 1 and Cancel 2. The
// decisions are the FontChooser's; the dialog shows them.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "shell/core/font_chooser.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace shell {

// The fonts Qt's font database offers on a device of the given resolution.
class QtFontSource : public FontSource {
 public:
  explicit QtFontSource(int dpi) : dpi_(dpi) {}
  std::vector<std::string> Faces() const override;
  bool IsScalable(const std::string& face) const override;
  std::vector<RasterFont> RasterFonts(const std::string& face) const override;
  int InternalLeading(const std::string& face, int characterHeight) const override;
  std::string FaceDrawnFor(const std::string& stored) const override;
  int PointsDrawnFor(const LogFont& font) const override;

 private:
  int dpi_;
};

class FontDialog : public QDialog {
  Q_OBJECT
 public:
  // `dpi` is the resolution of the device the font record is for; the size variable is
  // written on every size change.
  FontDialog(QWidget* parent, const FontSource& source, int dpi, const LogFont& font, int16_t& size);

  LogFont chosenFont() const { return chosen_; }  // valid after accept()
  QComboBox* faces() const { return faces_; }
  QComboBox* sizes() const { return sizes_; }
  QLabel* preview() const { return preview_; }
  QCheckBox* check(int id) const;

  void accept() override;

 private:
  void showFace();
  void showSizes();
  void showPreview();

  FontChooser chooser_;
  int dpi_;
  LogFont chosen_;
  QComboBox* faces_ = nullptr;
  QComboBox* sizes_ = nullptr;
  QLabel* preview_ = nullptr;
  QCheckBox* checks_[4] = {};
  bool filling_ = false;
};

// Runs the font dialog on the fonts of a device of `dpi`. On OK `font` gets the chosen record
// and the answer is true; on Cancel `font` is untouched. `size` follows every size change.
bool ChooseFont(QWidget* parent, int dpi, LogFont& font, int16_t& size);

// Tests replace the modal dialog with a function of the same form; nullptr restores it.
using FontDialogRunner = std::function<bool(QWidget* parent, int dpi, LogFont& font, int16_t& size)>;
void SetFontDialogRunner(FontDialogRunner runner);

}  // namespace shell
