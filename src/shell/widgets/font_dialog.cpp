/*
 * Lets the user choose face, size and four style switches for a font record and shows the outcome
 * in a preview label. The font source answers from Qt's font database, converting between points
 * and device pixels with its resolution; the chooser holds the working record, and the dialog
 * mirrors it in widgets. A user action goes from the widget's signal to the chooser and back to
 * whatever depends on it: a new face refills sizes and preview, a size or a switch only the
 * preview. The flag filling_ keeps the dialog's own refills from being taken for user picks.
 */
#include "shell/widgets/font_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/qt_font.h"

namespace shell {

namespace {

// The static lives inside the function, so it exists from the first call on, whichever caller
// comes first. It is returned by reference because SetFontDialogRunner() assigns to it and
// ChooseFont() tests it.
FontDialogRunner& Runner() {
  static FontDialogRunner runner;
  return runner;
}

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::vector<std::string> QtFontSource::Faces() const {
  // A family several foundries make is listed once per foundry ("Nimbus Sans [UKWN]",
  // "Nimbus Sans [urw]"); the face is one face to the user, and the family alone finds it.
  std::vector<std::string> faces;
  for (QString family : QFontDatabase::families()) {
    // "Nimbus Sans [urw]" is cut at the last " [" to "Nimbus Sans". The name must also end in "]",
    // and a match at position 0 does not count, since cutting there would leave an empty face.
    const qsizetype foundry = family.lastIndexOf(QStringLiteral(" ["));
    if (foundry > 0 && family.endsWith(QLatin1Char(']'))) family.truncate(foundry);
    std::string face = family.toStdString();
    // The linear search drops the repeats that cutting the foundry produces and keeps the order of
    // the database, which a sorted set would not.
    if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  }
  return faces;
}

// A point is 1/72 inch: a character height of 16 at 96 dpi gives 16 * 72 / 96 = 12 points. A
// height of 0 or an unusable resolution answers 0, which also keeps the division from meeting a
// zero.
int QtFontSource::PointsDrawnFor(const LogFont& font) const {
  if (font.height == 0 || dpi_ <= 0) return 0;
  return static_cast<int>(std::lround(platform::CharacterHeight(font) * 72.0 / dpi_));
}

// The system face is a stored placeholder, not a family to look up, so it is answered with the
// family Qt really resolves for the application font. Other names come back unchanged.
std::string QtFontSource::FaceDrawnFor(const std::string& stored) const {
  return stored == platform::kSystemFace ? QFontInfo(QGuiApplication::font()).family().toStdString() : stored;
}

bool QtFontSource::IsScalable(const std::string& face) const { return QFontDatabase::isScalable(Utf8(face)); }

std::vector<RasterFont> QtFontSource::RasterFonts(const std::string& face) const {
  std::vector<RasterFont> fonts;
  QString family = Utf8(face);
  for (int points : QFontDatabase::pointSizes(family)) {
    // 10 points at 96 dpi are 13.33 pixels, rounded to an em of 13. A size that rounds to 0 is
    // skipped, because QFont takes only pixel sizes above 0.
    int em = static_cast<int>(std::lround(points * dpi_ / 72.0));
    if (em <= 0) continue;
    QFont f(family);
    f.setPixelSize(em);
    RasterFont r;
    r.internalLeading = platform::InternalLeading(family, em);
    // The record's height is the whole cell: the em plus the leading inside it. An em of 13 with a
    // leading of 3 gives 16.
    r.height = em + r.internalLeading;
    r.width = static_cast<int>(std::lround(QFontMetricsF(f).averageCharWidth()));
    fonts.push_back(r);
  }
  return fonts;
}

int QtFontSource::InternalLeading(const std::string& face, int characterHeight) const {
  return platform::InternalLeading(Utf8(face), characterHeight);
}

// The lists and switches get their starting state before any signal is connected, so building the
// dialog does not reach the chooser as a user's choice. chosen_ starts as the caller's record and
// changes only in accept().
FontDialog::FontDialog(QWidget* parent, const FontSource& source, int dpi, const LogFont& font, int16_t& size)
    : QDialog(parent), chooser_(source, font, size), dpi_(dpi), chosen_(font) {
  setWindowTitle(QStringLiteral("Schriftenauswahl"));
  setObjectName(QStringLiteral("FONTDIALOG"));

  faces_ = new QComboBox(this);
  faces_->setObjectName(QStringLiteral("1101"));
  faces_->setAccessibleName(QStringLiteral("Schriftart"));
  sizes_ = new QComboBox(this);
  sizes_->setObjectName(QStringLiteral("1102"));
  sizes_->setAccessibleName(QStringLiteral("Größe"));
  sizes_->setEditable(true);  // a size the face does not list can be typed
  // Without this, a typed size confirmed with Enter would be added to the list as if the face
  // offered it.
  sizes_->setInsertPolicy(QComboBox::NoInsert);
  sizes_->setValidator(new QIntValidator(1, 99, sizes_));
  // The typed size and the two open lists reach a screen reader under the boxes' names.
  sizes_->lineEdit()->setAccessibleName(QStringLiteral("Größe"));
  faces_->view()->setAccessibleName(QStringLiteral("Schriftart"));
  sizes_->view()->setAccessibleName(QStringLiteral("Größe"));
  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("1104"));
  preview_->setAccessibleName(QStringLiteral("Vorschau"));
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  preview_->setMinimumSize(260, 70);

  auto* faceLabel = new QLabel(QStringLiteral("&Schriftart:"), this);
  faceLabel->setBuddy(faces_);
  auto* sizeLabel = new QLabel(QStringLiteral("&Größe:"), this);
  sizeLabel->setBuddy(sizes_);

  const char* names[4] = {"&Fett", "&Kursiv", "&Unterstrichen", "&Durchgestrichen"};
  auto* styles = new QVBoxLayout;
  for (int i = 0; i < 4; ++i) {
    checks_[i] = new QCheckBox(QString::fromUtf8(names[i]), this);
    // The object names run with the index, 1105 for bold up to 1108 for strike-out, and check()
    // turns such a number back into the index. The order of names, of checks_ and of the
    // connections below must therefore stay the same.
    checks_[i]->setObjectName(QString::number(1105 + i));
    checks_[i]->setAccessibleName(QString::fromUtf8(names[i]).remove('&'));
    styles->addWidget(checks_[i]);
  }
  checks_[0]->setChecked(chooser_.Bold());
  checks_[1]->setChecked(chooser_.Italic());
  checks_[2]->setChecked(chooser_.Underline());
  checks_[3]->setChecked(chooser_.StrikeOut());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(faceLabel, 0, 0);
  grid->addWidget(faces_, 1, 0);
  grid->addWidget(sizeLabel, 0, 1);
  grid->addWidget(sizes_, 1, 1);
  grid->addWidget(preview_, 2, 0, 1, 2);
  grid->addLayout(styles, 1, 2, 2, 1);
  grid->addWidget(buttons, 3, 0, 1, 3);

  filling_ = true;
  for (const std::string& face : chooser_.Faces()) faces_->addItem(Utf8(face));
  filling_ = false;
  showFace();
  showSizes();
  // The preview starts in the caller's own font.
  preview_->setText(Utf8(chooser_.FaceIndex() >= 0 ? chooser_.Faces()[chooser_.FaceIndex()] : std::string()));
  preview_->setFont(platform::ToQFont(font, dpi_));

  connect(faces_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_) return;
    // The chooser has to know the new face before showSizes() runs, since that reads the size list
    // back from it.
    chooser_.PickFace(index);
    showSizes();
    showPreview();
  });
  connect(sizes_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_) return;
    chooser_.PickSize(index);
    showPreview();
  });
  connect(sizes_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (filling_) return;
    int typed = sizes_->currentText().trimmed().toInt();
    // editingFinished also comes when the box merely loses the focus. An unchanged size must not
    // count as typed then, or a size picked from the list would be passed on a second time as a
    // typed one.
    if (typed == chooser_.CurrentSize()) return;
    chooser_.TypeSize(typed);
    showPreview();
  });
  connect(checks_[0], &QCheckBox::toggled, this, [this](bool on) { chooser_.SetBold(on); showPreview(); });
  connect(checks_[1], &QCheckBox::toggled, this, [this](bool on) { chooser_.SetItalic(on); showPreview(); });
  connect(checks_[2], &QCheckBox::toggled, this, [this](bool on) { chooser_.SetUnderline(on); showPreview(); });
  connect(checks_[3], &QCheckBox::toggled, this, [this](bool on) { chooser_.SetStrikeOut(on); showPreview(); });
  faces_->setFocus();
}

// Number 1107 gives index 2, the underline switch; a number outside 1105 to 1108 gives null.
QCheckBox* FontDialog::check(int id) const { return id >= 1105 && id <= 1108 ? checks_[id - 1105] : nullptr; }

void FontDialog::showFace() {
  filling_ = true;
  faces_->setCurrentIndex(chooser_.FaceIndex());
  filling_ = false;
}

// clear() and the first addItem() each move the current index on their own. Without filling_ the
// handler would hand the chooser -1 and then 0 as picks and lose the size it holds, so the
// chooser's index is set last, still under the flag.
void FontDialog::showSizes() {
  filling_ = true;
  sizes_->clear();
  for (int s : chooser_.Sizes()) sizes_->addItem(QString::fromStdString(FontChooser::SizeText(s)));
  sizes_->setCurrentIndex(chooser_.SizeIndex());
  filling_ = false;
}

// The text comes from the face box but the font from the chooser's working record, so the chooser
// must be updated before this is called.
void FontDialog::showPreview() {
  preview_->setText(faces_->currentText());
  // The record's device units shown at the size they have on that device.
  preview_->setFont(platform::ToQFont(chooser_.Working(), dpi_));
}

// The record is taken before the base class ends exec(), so that ChooseFont() finds it in
// chosenFont() as soon as exec() returns.
void FontDialog::accept() {
  chosen_ = chooser_.Accept();
  QDialog::accept();
}

bool ChooseFont(QWidget* parent, int dpi, LogFont& font, int16_t& size) {
  if (Runner()) return Runner()(parent, dpi, font, size);
  // The source is declared before the dialog and so is destroyed after it; the dialog's chooser is
  // built on it and must not outlive it.
  QtFontSource source(dpi);
  FontDialog dialog(parent, source, dpi, font, size);
  if (dialog.exec() != QDialog::Accepted) return false;
  font = dialog.chosenFont();
  return true;
}

void SetFontDialogRunner(FontDialogRunner runner) { Runner() = std::move(runner); }

}  // namespace shell
