/*
 * Builds the print dialogs, from the list of formats to the page designer and the preview.
 * PrintFormatsDialog leads: it takes the selected name, lets manager_ load, create, save or delete
 * that format, and passes the manager's current format by reference to the designer or preview.
 * Edits in the designer therefore land in the loaded format at once, and saving is a separate
 * step. Widgets carry numbers as object names and are looked up by them, so a button must be
 * created before it is connected. Format texts and names are Windows-1252, converted on their way
 * into and out of the widgets.
 */
#include "print/ui/print_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "base/charset.h"
#include "platform/qt_font.h"
#include "print/ui/print_render.h"
#include "resources/strings.h"
#include "platform/prompt_service.h"
#include "shell/widgets/font_dialog.h"
#include "resources/help_contexts.h"
#include "resources/message_texts.h"

namespace print::ui {

namespace {

QPushButton* Button(QWidget* parent, int id, const QString& text, const QString& hint) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  return b;
}

QDialogButtonBox* OkCancel(QDialog* dialog, const QString& okText = QStringLiteral("OK")) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QPushButton* ok = box->button(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("1"));
  ok->setText(okText);
  ok->setAccessibleName(QString(okText).remove('&'));
  QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setText(QStringLiteral("Abbrechen"));
  cancel->setAccessibleName(QStringLiteral("Abbrechen"));
  // QDialog::accept is virtual, so this connection reaches the accept() of NewFormatDialog and
  // TextObjectDialog, where input is checked or stored. PrintFormatsDialog has no such override
  // and replaces the connection instead.
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

// Help (998) beside OK and Cancel; `help` is read when pressed, so the owner may set it later.
void AddHelpButton(QDialogButtonBox* box, QDialog* dialog, const std::function<void(int)>& help, int context) {
  QPushButton* helpButton = box->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  helpButton->setObjectName(QStringLiteral("998"));
  helpButton->setAccessibleName(QStringLiteral("Hilfe"));
  // The lambda keeps a reference to the std::function, not a copy. The callers pass a member of
  // the dialog, which lives as long as the button; a temporary would dangle.
  QObject::connect(helpButton, &QPushButton::clicked, dialog, [&help, context] {
    if (help) help(context);
  });
}

QString Labelled(const std::string& cp1252) { return FromCp1252(cp1252); }

// Fonts for a format are chosen on a scale of 5 units a millimetre: placing an object turns
// them into device units by device width ÷ (5 × page width in mm), whatever the printer's
// resolution. The font dialog works at that scale, so its preview shows the printed size.
constexpr int kFontDesignDpi = 127;

}  // namespace

bool AskPrinter(QPrinter& printer, QWidget* parent, const std::function<bool(QPrinter&)>& standIn) {
  if (standIn) return standIn(printer);
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

PrinterMetrics MetricsOf(QPrinter& printer) {
  PrinterMetrics m;
  QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
  // Both sizes are held within the signed 16-bit range. A4 at 1200 dpi is about 9,900 units wide
  // and passes unchanged; at 4800 dpi it would be about 39,700 and becomes 32767.
  m.horizontalResolution = std::min(page.width(), 32767);
  m.verticalResolution = std::min(page.height(), 32767);
  // Measuring against the printer gives the default font's height, ascent and descent in the
  // printer's units, matching the page size above, rather than in screen pixels.
  QFontMetrics font(QFont(), &printer);
  m.fontHeight = font.height();
  m.fontAscent = font.ascent();
  m.fontDescent = font.descent();
  return m;
}

// ---- Neues Format ----

NewFormatDialog::NewFormatDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Neues Format"));
  setObjectName(QStringLiteral("DLG_NEUESFORMAT"));
  // The order matters: entry i has the id 100 + i and goes into fields_[i], which field() and
  // input() rely on. The first three rows describe the page, the last two the record, and the loop
  // below sorts them by that index.
  const struct { int id; const char* label; int max; const char* preset; } specs[] = {
      {100, "Seiten&höhe:", 4, "290"}, {101, "Seiten&breite:", 4, "210"}, {102, "&Name:", 8, ""},
      {103, "&Spaltenanzahl:", 2, ""}, {104, "&Zeilenanzahl:", 2, ""}};
  auto* page = new QFormLayout;
  auto* record = new QFormLayout;
  for (int i = 0; i < 5; ++i) {
    auto* edit = new QLineEdit(QString::fromUtf8(specs[i].preset), this);
    edit->setObjectName(QString::number(specs[i].id));
    edit->setMaxLength(specs[i].max);
    edit->setAccessibleName(QString::fromUtf8(specs[i].label).remove('&').remove(':'));
    fields_[i] = edit;
    (i < 3 ? page : record)->addRow(QString::fromUtf8(specs[i].label), edit);
  }
  auto* group = new QGroupBox(QStringLiteral("Datensatz:"), this);
  group->setLayout(record);
  QDialogButtonBox* box = OkCancel(this);
  AddHelpButton(box, this, help, resources::kHelpNewFormat);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(page);
  layout->addWidget(group);
  layout->addWidget(box);
}

QLineEdit* NewFormatDialog::field(int id) const { return id >= 100 && id <= 104 ? fields_[id - 100] : nullptr; }

NewFormatInput NewFormatDialog::input() const {
  NewFormatInput in;
  in.pageHeight = fields_[0]->text().trimmed().toStdString();
  in.pageWidth = fields_[1]->text().trimmed().toStdString();
  in.name = base::Utf8ToCp1252(fields_[2]->text().trimmed().toStdString());
  in.columns = fields_[3]->text().trimmed().toStdString();
  in.rows = fields_[4]->text().trimmed().toStdString();
  return in;
}

void NewFormatDialog::accept() {
  // CheckNewFormat returns 0 or the id of the field at fault, which field() turns into the edit to
  // correct. The dialog then stays open with that entry selected for overtyping; field() gives
  // null for an id outside 100 to 104.
  int wrong = CheckNewFormat(input());
  if (wrong != 0) {
    field(wrong)->setFocus();
    field(wrong)->selectAll();
    return;
  }
  QDialog::accept();
}

// ---- Druckobject ----

TextObjectDialog::TextObjectDialog(PrintObject& object, const PrintFormat& format,
                                   const std::vector<std::string>& labels, int dpi, QWidget* parent)
    : QDialog(parent), object_(object), font_(object.font), fontSize_(static_cast<int16_t>(object.fontSize)) {
  // The dialog edits copies of the font and size, and the object itself is written only in
  // accept(), so Cancel leaves it untouched. Just one of fields_ and text_ is created, and
  // accept() tells the two cases apart by fields_.
  setWindowTitle(QStringLiteral("Druckobject"));
  setObjectName(QStringLiteral("DLG_TEXTOBJECT"));
  auto* form = new QFormLayout;
  if (object.IsDataField()) {
    fields_ = new QComboBox(this);
    fields_->setObjectName(QStringLiteral("111"));
    fields_->setAccessibleName(QStringLiteral("Datenfeld"));
    for (const std::string& l : labels) fields_->addItem(Labelled(l));
    // dataField counts from 1 and the combo box from 0, so field 3 selects entry 2. A number
    // beyond the list selects the last entry: with 20 labels, 25 selects entry 19. With no labels
    // the index is -1, nothing selected.
    fields_->setCurrentIndex(std::min<int>(object.dataField - 1, fields_->count() - 1));
    form->addRow(QStringLiteral("&Datenfeld:"), fields_);
  } else {
    text_ = new QLineEdit(Labelled(object.text), this);
    text_->setObjectName(QStringLiteral("100"));
    text_->setMaxLength(159);
    text_->setAccessibleName(QStringLiteral("Text"));
    form->addRow(QStringLiteral("&Text:"), text_);
  }
  QPushButton* fontButton = Button(this, 7100, QStringLiteral("&Schrift..."), QStringLiteral("Schrift des Objekts"));
  connect(fontButton, &QPushButton::clicked, this, [this, &format, dpi] {
    // The font dialog works on a copy on the design scale. After OK the result is converted to
    // device units, since an object stores its font that way; the format is captured by reference
    // and must outlive the dialog.
    LogFont chosen = font_;
    if (shell::ChooseFont(this, dpi, chosen, fontSize_)) font_ = ScaleFontToDevice(chosen, format);
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(fontButton);
  layout->addWidget(OkCancel(this));
}

void TextObjectDialog::accept() {
  std::string text;
  if (fields_) {
    text = fields_->currentIndex() >= 0 ? base::Utf8ToCp1252(fields_->currentText().toStdString()) : std::string();
    // Turns the list position back into a number from 1. An entry without a label, which the
    // padding in changeFormat can produce, leaves both the number and the text as they were.
    if (!text.empty()) object_.dataField = static_cast<uint16_t>(fields_->currentIndex() + 1);
  } else {
    text = base::Utf8ToCp1252(text_->text().toStdString());
  }
  if (!text.empty()) object_.text = text;  // an empty text leaves the old one
  object_.font = font_;
  object_.fontSize = static_cast<uint16_t>(fontSize_);
  QDialog::accept();
}

// ---- the designer ----

FormatDesigner::FormatDesigner(PrintFormat& format, const std::string& fileName,
                               const std::vector<std::string>& labels, int dpi, QWidget* parent)
    : QDialog(parent), format_(format), labels_(labels), dpi_(dpi) {
  // Works directly on the caller's format, so Cancel undoes nothing here; changeFormat simply does
  // not save in that case.
  setObjectName(QStringLiteral("DLG_FORMAT"));
  setWindowTitle(QStringLiteral("%1 (%2 x %3)")
                     .arg(FromCp1252(fileName))
                     .arg(format.pageWidthMm)
                     .arg(format.pageHeightMm));
  fields_ = new QComboBox(this);
  fields_->setObjectName(QStringLiteral("100"));
  fields_->setAccessibleName(QStringLiteral("Felder"));
  for (const std::string& l : labels_) fields_->addItem(Labelled(l));
  sample_ = new QLabel(this);
  sample_->setObjectName(QStringLiteral("101"));
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setAccessibleName(QStringLiteral("Gewähltes Feld in der Standardschrift"));
  row_ = new QLabel(QStringLiteral("0"), this);
  row_->setObjectName(QStringLiteral("103"));
  row_->setAccessibleName(QStringLiteral("Zeile"));
  column_ = new QLabel(QStringLiteral("0"), this);
  column_->setObjectName(QStringLiteral("104"));
  column_->setAccessibleName(QStringLiteral("Spalte"));

  picture_ = new PagePicture(format_, true);
  scroll_ = new QScrollArea(this);
  // picture_ was created without a parent; setWidget makes the scroll area its owner, which
  // deletes it along with the dialog.
  scroll_->setWidget(picture_);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setMinimumSize(360, 470);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->horizontalScrollBar()->setSingleStep(10);
  scroll_->verticalScrollBar()->setSingleStep(10);

  const struct { int id; const char* text; const char* hint; } buttons[] = {
      {7100, "Standard&schrift...", "Standardschrift des Formats"},
      {7101, "&Datenfeld setzen", "Datenfeld in eine Zelle setzen"},
      {7102, "&Text setzen", "Festen Text in eine Zelle setzen"},
      {7103, "&Zoom", "Seite doppelt so groß zeigen"},
      {7104, "Spa&ltenlinien", "Spaltenlinien verschieben"},
      {7105, "&Zeilenlinien", "Zeilenlinien verschieben"},
      {7106, "&Löschen", "Objekt löschen"}};
  auto* tools = new QVBoxLayout;
  tools->addWidget(new QLabel(QStringLiteral("&Felder:"), this));
  // Item 0 is the label added just before, so nothing may be put into tools ahead of it. The buddy
  // makes Alt+F move the focus to the combo box.
  qobject_cast<QLabel*>(tools->itemAt(0)->widget())->setBuddy(fields_);
  tools->addWidget(fields_);
  tools->addWidget(sample_);
  for (const auto& b : buttons) tools->addWidget(Button(this, b.id, QString::fromUtf8(b.text), QString::fromUtf8(b.hint)));
  auto* where = new QGridLayout;
  where->addWidget(new QLabel(QStringLiteral("Zeile:"), this), 0, 0);
  where->addWidget(row_, 0, 1);
  where->addWidget(new QLabel(QStringLiteral("Spalte:"), this), 1, 0);
  where->addWidget(column_, 1, 1);
  tools->addLayout(where);
  tools->addStretch();
  QDialogButtonBox* box = OkCancel(this);
  AddHelpButton(box, this, help, resources::kHelpFormatDesigner);
  tools->addWidget(box);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(scroll_, 1);
  layout->addLayout(tools);

  picture_->chosenField = [this] {
    // With nothing selected the index is -1 and is raised to 0. The pair holds the label and the
    // number counted from 1, as dataField expects, so the third entry gives 3; with no labels it
    // is an empty text and 1.
    int i = std::max(fields_->currentIndex(), 0);
    return std::make_pair(i < static_cast<int>(labels_.size()) ? labels_[i] : std::string(), i + 1);
  };
  picture_->askText = []() -> std::optional<std::string> {
    std::string text;
    // A cancelled prompt gives nullopt, which is distinct from a confirmed empty text.
    if (!platform::Prompts().enterText("Drucktext", "", 161, &text)) return std::nullopt;
    return base::Utf8ToCp1252(text);
  };
  picture_->onCell = [this](int row, int column) {
    // Only a changed number is set, so repeated reports for the same cell leave the labels alone.
    if (row_->text() != QString::number(row)) row_->setText(QString::number(row));
    if (column_->text() != QString::number(column)) column_->setText(QString::number(column));
  };
  picture_->onEdit = [this](int index) {
    // The dialog holds a reference to the element itself, so index must be valid and objects must
    // not grow or shrink while it is open.
    TextObjectDialog dialog(format_.objects[index], format_, labels_, dpi_, this);
    dialog.exec();
  };
  connect(fields_, &QComboBox::currentIndexChanged, this, [this] { showDefaultFont(); });
  connect(button(7100), &QPushButton::clicked, this, [this] {
    LogFont font = format_.defaultFont;
    int16_t size = static_cast<int16_t>(format_.defaultFontSize);
    bool ok = shell::ChooseFont(this, dpi_, font, size);
    format_.defaultFontSize = static_cast<uint16_t>(size);
    // Unlike an object's font, the default font is stored as chosen, on the design scale, and
    // showDefaultFont converts it for display. Storing a converted font here would scale it twice.
    if (ok) format_.defaultFont = font;
    showDefaultFont();
  });
  using Mode = PagePicture::Mode;
  connect(button(7101), &QPushButton::clicked, this, [this] { picture_->setMode(Mode::kPlaceField); });
  connect(button(7102), &QPushButton::clicked, this, [this] { picture_->setMode(Mode::kPlaceText); });
  connect(button(7103), &QPushButton::clicked, this, [this] { picture_->setZoomed(!picture_->zoomed()); });
  connect(button(7104), &QPushButton::clicked, this, [this] { picture_->setMode(Mode::kColumnLines); });
  connect(button(7105), &QPushButton::clicked, this, [this] { picture_->setMode(Mode::kRowLines); });
  connect(button(7106), &QPushButton::clicked, this, [this] { picture_->setMode(Mode::kDelete); });
  // The combo box selected its first entry while it was being filled, before the connection above
  // existed, so the sample has to be set once by hand.
  showDefaultFont();
}

QPushButton* FormatDesigner::button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void FormatDesigner::showDefaultFont() {
  sample_->setText(fields_->currentText());
  // The default font was chosen on the printer's scale; shown here at the size it prints.
  LogFont shown = ScaleFontToDevice(format_.defaultFont, format_);
  // The second argument is the resolution of the device in dpi, from its width and the page width:
  // 4961 units on 210 mm give 4961 × 25.4 / 210, about 600. The inner limit prevents a division by
  // zero, and the outer one keeps the result at 1 or more.
  QFont f = platform::ToQFont(shown, std::max(1, static_cast<int>(format_.deviceWidth * 25.4 / std::max<int>(format_.pageWidthMm, 1))));
  sample_->setFont(f);
  picture_->update();
}

// ---- Ansicht ----

PreviewDialog::PreviewDialog(PrintFormat& format, const std::string& fileName, PrintJob::FetchRecord fetch,
                             QWidget* parent, const PrintOptions& options)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_ANSEHEN"));
  setWindowTitle(FromCp1252(fileName));
  picture_ = new PagePicture(format, false, this);
  // The picture gets its record source and options here, before the caller runs the dialog and the
  // first painting asks for them.
  picture_->fetch = std::move(fetch);
  picture_->options = options;
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  box->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_, 0, Qt::AlignCenter);
  layout->addWidget(box);
}

// ---- Drucken ----

PrintFormatsDialog::PrintFormatsDialog(std::string driverDir, QPrinter& printer, PrintSource source, QWidget* parent)
    : QDialog(parent), printer_(printer), source_(std::move(source)), manager_(std::move(driverDir), MetricsOf(printer)) {
  setWindowTitle(QStringLiteral("Drucken"));
  setObjectName(QStringLiteral("DLG_DRUCKFORMAT"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("100"));
  list_->setAccessibleName(QStringLiteral("Format"));
  // Sorting makes row numbers differ from the order of manager_.Names(), so formats are addressed
  // by their text throughout, not by row.
  list_->setSortingEnabled(true);
  auto* label = new QLabel(QStringLiteral("&Format:"), this);
  label->setBuddy(list_);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(this, 800, QStringLiteral("&Neu"), QStringLiteral("Neues Format")));
  buttons->addWidget(Button(this, 801, QStringLiteral("&Ändern"), QStringLiteral("Format ändern")));
  buttons->addWidget(Button(this, 802, QStringLiteral("&Löschen"), QStringLiteral("Format löschen")));
  buttons->addWidget(Button(this, 803, QStringLiteral("&Ansicht"), QStringLiteral("Druckvorschau")));
  auto* more = new QHBoxLayout;
  more->addWidget(Button(this, 804, QStringLiteral("&Etiketten..."), QStringLiteral("Etiketten drucken")));
  more->addWidget(Button(this, 805, QStringLiteral("&Umschläge..."), QStringLiteral("Umschläge drucken")));
  more->addWidget(Button(this, 806, QStringLiteral("B&riefe..."), QStringLiteral("Briefe schreiben")));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  layout->addLayout(more);
  layout->addWidget(OkCancel(this, QStringLiteral("&Drucken")));

  connect(button(800), &QPushButton::clicked, this, &PrintFormatsDialog::newFormat);
  connect(button(801), &QPushButton::clicked, this, &PrintFormatsDialog::changeFormat);
  connect(button(802), &QPushButton::clicked, this, &PrintFormatsDialog::deleteFormat);
  connect(button(803), &QPushButton::clicked, this, &PrintFormatsDialog::previewFormat);
  connect(list_, &QListWidget::itemDoubleClicked, this, &PrintFormatsDialog::changeFormat);
  connect(button(804), &QPushButton::clicked, this, [this] {
    if (openLabels) openLabels(this);
  });
  connect(button(805), &QPushButton::clicked, this, [this] {
    if (openEnvelopes) openEnvelopes(this);
  });
  connect(button(806), &QPushButton::clicked, this, [this] {
    if (openLetters) openLetters(this);
  });
  showExtraButtons();
  // OkCancel has tied OK to QDialog::accept, which would close the dialog whatever print()
  // decides. That link has to go so that print() alone can keep it open when no format is selected
  // or loading fails.
  disconnect(findChild<QDialogButtonBox*>(), &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(findChild<QDialogButtonBox*>(), &QDialogButtonBox::accepted, this, &PrintFormatsDialog::print);
  fill();
  list_->setFocus();
}

QPushButton* PrintFormatsDialog::button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void PrintFormatsDialog::showExtraButtons() {
  // A button is visible exactly when its callback is set. The constructor calls this once, so
  // whoever sets a callback afterwards has to call it again.
  button(804)->setVisible(bool(openLabels));
  button(805)->setVisible(bool(openEnvelopes));
  button(806)->setVisible(bool(openLetters));
}

void PrintFormatsDialog::fill(const std::string& select) {
  list_->clear();
  for (const std::string& name : manager_.Names()) list_->addItem(FromCp1252(name));
  // MatchFixedString ignores case, so "LISTE.PDR" also finds "liste.pdr". Without a match the
  // first row is selected; in an empty list that selects nothing, and chosen() then returns an
  // empty name, on which the callers stop.
  QList<QListWidgetItem*> found = select.empty() ? QList<QListWidgetItem*>()
                                                 : list_->findItems(FromCp1252(select), Qt::MatchFixedString);
  list_->setCurrentRow(found.isEmpty() ? 0 : list_->row(found.first()));
}

std::string PrintFormatsDialog::chosen() const {
  QListWidgetItem* item = list_->currentItem();
  return item ? base::Utf8ToCp1252(item->text().left(20).toStdString()) : std::string();
}

void PrintFormatsDialog::newFormat() {
  NewFormatInput input;
  bool ok;
  if (runNewFormat) {
    ok = runNewFormat(&input);
  } else {
    NewFormatDialog dialog(this);
    dialog.help = help;
    ok = dialog.exec() == QDialog::Accepted;
    input = dialog.input();
  }
  if (!ok) return;
  // printer_ is the caller's object, and its paper or resolution may have changed since the
  // constructor measured it, so the manager gets fresh metrics before it creates a format.
  // changeFormat does the same before loading.
  manager_.SetPrinter(MetricsOf(printer_));
  std::optional<std::string> fileName = manager_.CreateNew(input);
  if (!fileName) return;
  // The new name must be selected first, because changeFormat takes the format to open from the
  // list.
  fill(*fileName);
  changeFormat();
}

void PrintFormatsDialog::changeFormat() {
  std::string name = chosen();
  if (name.empty()) return;
  manager_.SetPrinter(MetricsOf(printer_));
  if (!manager_.LoadForDesign(name)) return;
  PrintFormat& format = *manager_.CurrentFormat();
  bool ok;
  if (runDesigner) {
    ok = runDesigner(format, name);
  } else {
    // Beyond the card's 18 fields a format may place the whole address block and the salutation.
    std::vector<std::string> fields = source_.labels;
    // Brings the list to exactly 18 entries, padding with empty labels or cutting. This fixes the
    // numbers of the two extra entries whatever the card file has: "Anschrift" is always data
    // field 19 and "Briefanrede" always 20.
    fields.resize(18);
    fields.push_back("Anschrift");
    fields.push_back("Briefanrede");
    // The designer's scale follows from 5 units a millimetre: 5 × 25.4 = 127 dpi. The real printer
    // resolution does not belong here.
    FormatDesigner designer(format, name, fields, kFontDesignDpi, this);
    designer.help = help;
    ok = designer.exec() == QDialog::Accepted;
  }
  // The designer has already changed the loaded format in memory; only this call writes it out,
  // and only after OK.
  if (ok) manager_.Save(name);
}

void PrintFormatsDialog::deleteFormat() {
  std::string name = chosen();
  if (name.empty()) return;
  // If the manager did not delete, the list and its selection stay as they are.
  if (!manager_.Delete(name)) return;
  fill();
}

void PrintFormatsDialog::previewFormat() {
  std::string name = chosen();
  if (name.empty() || !manager_.Load(name)) return;
  PrintOptions options;
  // CurrentFormat may be dereferenced only after Load has succeeded, which the test above ensures.
  // The margins depend on both the printer and this format, so they are worked out anew for each
  // preview.
  options.pageMarginsMm = PrintableMarginsMm(printer_, *manager_.CurrentFormat());
  PreviewDialog dialog(*manager_.CurrentFormat(), name, source_.fetch, this, options);
  dialog.exec();
}

void PrintFormatsDialog::print() {
  std::string name = chosen();
  if (name.empty()) return;
  if (!manager_.Load(name)) return;
  // From here on the dialog closes in every case, with nothing to print, a cancelled printer
  // dialog or a failed print as well; the returns above leave it open.
  if (source_.recordCount <= 0) {
    platform::Prompts().ask(std::string(resources::StringText(resources::kMsgNothingToPrint)), "", "Ok", "");
  } else {
    if (AskPrinter(printer_, this, runPrintDialog)) {
      // Override cursors form a stack, so each one set needs its restore. That happens before the
      // error prompt, which would otherwise appear under the wait cursor.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      std::string message;
      bool printed = PrintRecords(printer_, *manager_.CurrentFormat(), source_.recordCount, source_.fetch, &message);
      QApplication::restoreOverrideCursor();
      if (!printed) platform::Prompts().ask(message, "", "Ok", "");
    }
  }
  // The button box no longer closes the dialog by itself, so this call has to do it.
  QDialog::accept();
}

}  // namespace print::ui
