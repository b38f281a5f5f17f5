/*
 * Turns the entries of three dialogs into print requests for label sheets, envelopes and letters,
 * and runs them for the chosen cards. Each constructor builds its form, takes the card combo and
 * the button row from the shared base class, and then connects the accepting button to its own
 * print step. That step checks the request first and passes a callback to printWith, which fetches
 * the cards, asks for the printer and closes the dialog on success. Preview and the ODT export use
 * the same request but bypass printWith. The envelope and letter dialogs also share one INI
 * section, which is read and written as a whole.
 */
#include "print/ui/address_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QAbstractItemView>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/charset.h"
#include "platform/file_bytes.h"
#include "platform/profile.h"
#include "platform/prompt_service.h"
#include "print/ui/print_dialogs.h"
#include "print/ui/print_render.h"
#include "resources/help_contexts.h"

namespace print::ui {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& text) { return text.toStdString(); }

// The id becomes the object name, under which the button can be looked up. The accessible name
// drops the mnemonic and the dots, so "D&urchsuchen..." is read as "Durchsuchen".
QPushButton* NamedButton(QWidget* parent, const QString& text, const char* id) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(id));
  b->setAccessibleName(QString(text).remove('&').remove(QStringLiteral("...")));
  return b;
}

// A labelled row whose label names its control for screen readers and the keyboard.
template <typename W>
W* Row(QFormLayout* form, const QString& label, W* control, const char* id) {
  // Removes the mnemonic and the colon for the spoken name: "&Karten:" becomes "Karten".
  const QString name = QString(label).remove('&').remove(':');
  control->setObjectName(QString::fromLatin1(id));
  control->setAccessibleName(name);
  // The parts a screen reader meets besides: a combo's list, an edit's scroll bars.
  if (auto* combo = qobject_cast<QComboBox*>(control)) combo->view()->setAccessibleName(name);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    edit->verticalScrollBar()->setAccessibleName(name + QStringLiteral(", senkrechter Rollbalken"));
    edit->horizontalScrollBar()->setAccessibleName(name + QStringLiteral(", waagerechter Rollbalken"));
  }
  // With a text label, QFormLayout creates the QLabel itself and makes the control its buddy, so
  // the mnemonic in the label moves the focus to the control.
  form->addRow(label, control);
  return control;
}

// Envelopes and letters keep their values in this one section, so whoever writes it must carry the
// other dialog's values along.
constexpr const char* kSection = "Briefe";

}  // namespace

// ---- shared ----

AddressPrintDialog::AddressPrintDialog(QPrinter& printer, CardSource source, QWidget* parent)
    : QDialog(parent), printer_(printer), source_(std::move(source)) {}

// The item data carries the choice for chosenCards(): 0 the list, 1 all cards, 2 the marked ones,
// and 2 + g for group g. The two methods must agree on this coding.
QComboBox* AddressPrintDialog::makeCardChoice() {
  choice_ = new QComboBox(this);
  // The single item carries no data; chosenCards() returns the card before it looks at the combo.
  if (source_.oneCard) {
    choice_->addItem(QStringLiteral("Diese Karte"));
    choice_->setEnabled(false);
    return choice_;
  }
  choice_->addItem(QStringLiteral("Karten der Liste"), QVariant::fromValue(0));
  choice_->addItem(QStringLiteral("Alle Karten der Kartei"), QVariant::fromValue(1));
  choice_->addItem(QStringLiteral("Markierte Karten"), QVariant::fromValue(2));
  // Group 3 is stored as 5, and chosenCards() subtracts 2 again. A groupNames vector shorter than
  // ten is allowed: the groups beyond its end appear with their number only.
  for (int g = 1; g <= 10; ++g) {
    std::string name = static_cast<size_t>(g - 1) < source_.groupNames.size() ? source_.groupNames[static_cast<size_t>(g - 1)] : "";
    choice_->addItem(QStringLiteral("Gruppe %1%2").arg(g).arg(name.empty() ? QString() : QStringLiteral(": ") + Q(name)),
                     QVariant::fromValue(2 + g));
  }
  // Index 1 is "Alle Karten der Kartei"; this relies on the order in which the items were added
  // above.
  if (source_.listCount == 0) choice_->setCurrentIndex(1);
  return choice_;
}

// A fixed single card wins over everything else. Otherwise the combo's data is decoded: 0 to 2 go
// out with group 0, and a value of 7 becomes kGroup with group 5. Without a combo the list is
// assumed, and without a callback the result is a default CardsToPrint.
CardsToPrint AddressPrintDialog::chosenCards() const {
  if (source_.oneCard) return *source_.oneCard;
  int v = choice_ ? choice_->currentData().toInt() : 0;
  CardChoice choice = v == 0 ? CardChoice::kList : v == 1 ? CardChoice::kAllCards : v == 2 ? CardChoice::kMarked : CardChoice::kGroup;
  return source_.cards ? source_.cards(choice, v > 2 ? v - 2 : 0) : CardsToPrint{};
}

// Connects help and cancel only. The accepting button is left to the derived constructor, which
// finds the box by type among the dialog's children; that works because the box has the dialog as
// parent, and it needs this call to come first. The returned layout has no parent yet, so the
// caller must add it to its own.
QLayout* AddressPrintDialog::makeButtons(int helpContext, QPushButton* extra) {
  auto* box = new QDialogButtonBox(this);
  QPushButton* print = box->addButton(QStringLiteral("&Drucken..."), QDialogButtonBox::AcceptRole);
  print->setObjectName(QStringLiteral("1"));
  print->setAccessibleName(QStringLiteral("Drucken"));
  print->setDefault(true);
  if (extra) box->addButton(extra, QDialogButtonBox::ActionRole);
  QPushButton* helpButton = box->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  helpButton->setObjectName(QStringLiteral("998"));
  helpButton->setAccessibleName(QStringLiteral("Hilfe"));
  QPushButton* cancel = box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setAccessibleName(QStringLiteral("Abbrechen"));
  // The help callback is read at the click, not here, so it can be set after the dialog has been
  // constructed. Unset, the button does nothing.
  connect(helpButton, &QPushButton::clicked, this, [this, helpContext] {
    if (help) help(helpContext);
  });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(box);
  return row;
}

// Returns true for an empty text, so callers can chain it as a condition. With a text it shows the
// message, waits for the answer and returns false, which lets a caller report an error and leave
// in one statement.
bool AddressPrintDialog::checked(const std::string& wrong) {
  if (wrong.empty()) return true;
  platform::Prompts().ask(wrong, "", "Ok", "");
  return false;
}

// The cards are fetched before the printer is asked for, so an empty choice is reported without
// opening the print dialog. After an empty choice, a cancelled print dialog or a reported failure
// this dialog stays open with its entries.
void AddressPrintDialog::printWith(const std::function<bool(QPrinter&, const CardsToPrint&, std::string*)>& print) {
  CardsToPrint cards = chosenCards();
  if (cards.count <= 0) {
    checked("Es sind keine Karten zum Drucken ausgewählt (" + cards.description + ").");
    return;
  }
  if (!AskPrinter(printer_, this, runPrintDialog)) return;
  std::string message;
  // The wait cursor covers only the printing itself and is restored before checked() can open a
  // message. Each override needs its restore, because Qt keeps them on a stack.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool done = print(printer_, cards, &message);
  QApplication::restoreOverrideCursor();
  // The message counts only when the callback returned false. A failing callback must fill it,
  // since an empty text passes as success and closes the dialog.
  if (!checked(done ? std::string() : message)) return;
  accept();
}

// ---- Etiketten ----

LabelsDialog::LabelsDialog(QPrinter& printer, CardSource source, QWidget* parent)
    : AddressPrintDialog(printer, std::move(source), parent) {
  // The controls are created first, then connected, and filled last by showSheet(), so that the
  // handlers already find every control they use.
  setWindowTitle(QStringLiteral("Etiketten"));
  setObjectName(QStringLiteral("DLG_ETIKETTEN"));
  auto* form = new QFormLayout;
  sheets_ = Row(form, QStringLiteral("&Etikettenbogen:"), new QComboBox(this), "100");
  for (const LabelSheet& s : StandardLabelSheets()) sheets_->addItem(Q(DescribeLabelSheet(s)));
  sheets_->addItem(QStringLiteral("Eigener Bogen"));
  auto* own = new QGroupBox(QStringLiteral("Bogen (mm)"), this);
  auto* ownForm = new QFormLayout(own);
  columns_ = Row(ownForm, QStringLiteral("S&palten:"), new QSpinBox(own), "101");
  rows_ = Row(ownForm, QStringLiteral("&Zeilen:"), new QSpinBox(own), "102");
  columns_->setRange(1, 20);
  rows_->setRange(1, 40);
  const char* sizeLabels[] = {"&Breite:", "H&öhe:", "Rand &links:", "Rand &oben:", "Abstand &waagerecht:",
                              "Abstand &senkrecht:"};
  for (int i = 0; i < 6; ++i) {
    auto* spin = new QDoubleSpinBox(own);
    spin->setDecimals(2);
    spin->setRange(0, 297);
    spin->setSingleStep(0.1);
    spin->setSuffix(QStringLiteral(" mm"));
    // The six sizes get the ids 103 to 108 in the order width, height, left, top, pitch across,
    // pitch down. showSheet() and request() rely on the same order.
    sizes_[i] = Row(ownForm, QString::fromUtf8(sizeLabels[i]), spin, std::to_string(103 + i).c_str());
  }
  start_ = Row(form, QStringLiteral("Erstes &freies Etikett:"), new QSpinBox(this), "110");
  start_->setRange(1, 24);
  Row(form, QStringLiteral("&Karten:"), makeCardChoice(), "111");
  QPushButton* look = NamedButton(this, QStringLiteral("&Vorschau"), "803");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(own);
  layout->addLayout(makeButtons(resources::kHelpLabels, look));
  connect(sheets_, &QComboBox::currentIndexChanged, this, &LabelsDialog::showSheet);
  // Keeps the first free label on the sheet. Lowering the maximum also lowers the value: going
  // from 3 × 8 to 2 × 7 takes the maximum from 24 over 16 to 14, so a start of 20 ends as 14.
  connect(columns_, &QSpinBox::valueChanged, this, [this] { start_->setMaximum(columns_->value() * rows_->value()); });
  connect(rows_, &QSpinBox::valueChanged, this, [this] { start_->setMaximum(columns_->value() * rows_->value()); });
  connect(look, &QPushButton::clicked, this, &LabelsDialog::preview);
  // Must follow makeButtons(), which creates the box looked up here.
  connect(findChild<QDialogButtonBox*>(), &QDialogButtonBox::accepted, this, &LabelsDialog::print);
  // The combo selected its first entry while it was being filled, before its signal was connected,
  // so the first sheet has to be shown by hand.
  showSheet(0);
}

// Any index behind the standard sheets is the user's own one. The fields are then left as they are
// and only unlocked, so the sheet shown before serves as the starting point.
void LabelsDialog::showSheet(int index) {
  const auto& standard = StandardLabelSheets();
  const bool custom = index >= static_cast<int>(standard.size());
  if (!custom) {
    const LabelSheet& s = standard[static_cast<size_t>(index)];
    // Setting columns and rows fires their valueChanged handlers, which adjust the range of the
    // first free label.
    columns_->setValue(s.columns);
    rows_->setValue(s.rows);
    const double values[] = {s.labelWidth, s.labelHeight, s.left, s.top, s.pitchX, s.pitchY};
    for (int i = 0; i < 6; ++i) sizes_[i]->setValue(values[i]);
  }
  // A standard sheet is shown, its values can be taken over into an own one.
  for (QWidget* w : std::initializer_list<QWidget*>{columns_, rows_, sizes_[0], sizes_[1], sizes_[2], sizes_[3], sizes_[4], sizes_[5]})
    w->setEnabled(custom);
}

// Reads the controls without checking them; print() and preview() pass the result through
// CheckLabels() before they use it.
LabelRequest LabelsDialog::request() const {
  LabelRequest r;
  r.sheet.columns = columns_->value();
  r.sheet.rows = rows_->value();
  r.sheet.labelWidth = sizes_[0]->value();
  r.sheet.labelHeight = sizes_[1]->value();
  r.sheet.left = sizes_[2]->value();
  r.sheet.top = sizes_[3]->value();
  r.sheet.pitchX = sizes_[4]->value();
  r.sheet.pitchY = sizes_[5]->value();
  const auto& standard = StandardLabelSheets();
  // A standard sheet is taken from the table instead of the fields: the spin boxes round to two
  // decimals and hold neither the name nor the page size.
  if (sheets_->currentIndex() < static_cast<int>(standard.size())) r.sheet = standard[static_cast<size_t>(sheets_->currentIndex())];
  r.startLabel = start_->value();
  return r;
}

// The request is checked before any card is fetched or a printer asked for. The callback holds its
// own copy, so it prints exactly what was checked.
void LabelsDialog::print() {
  const LabelRequest r = request();
  if (!checked(CheckLabels(r))) return;
  printWith([r](QPrinter& printer, const CardsToPrint& cards, std::string* message) {
    return PrintLabels(printer, r, cards, message);
  });
}

void LabelsDialog::preview() {
  const LabelRequest r = request();
  if (!checked(CheckLabels(r))) return;
  PrintFormat format = LabelPrintFormat(r);
  PrintOptions options;
  options.grid = LabelGrid(r.sheet);
  // The start label counts from 1, the slots to skip from 0: starting at label 5 leaves 4 slots
  // empty, and 1 skips none.
  options.skipSlots = r.startLabel - 1;
  CardsToPrint cards = chosenCards();
  PreviewDialog dialog(format, "Etiketten", cards.fetch, this, options);
  dialog.exec();
}

// ---- Umschläge ----

EnvelopesDialog::EnvelopesDialog(QPrinter& printer, CardSource source, std::string iniPath, QWidget* parent)
    : AddressPrintDialog(printer, std::move(source), parent), iniPath_(std::move(iniPath)) {
  setWindowTitle(QStringLiteral("Umschläge"));
  setObjectName(QStringLiteral("DLG_UMSCHLAG"));
  auto* form = new QFormLayout;
  sizes_ = Row(form, QStringLiteral("&Umschlag:"), new QComboBox(this), "100");
  for (const EnvelopeSize& e : EnvelopeSizes()) sizes_->addItem(Q(e.description));
  sender_ = Row(form, QStringLiteral("&Absenderzeile:"), new QLineEdit(this), "101");
  // Set before the text, so that a longer line from the INI file is cut to what a text object of
  // the print format may hold.
  sender_->setMaxLength(static_cast<int>(kMaxObjectText));
  sender_->setPlaceholderText(QStringLiteral("leer: ohne Absender"));
  sender_->setText(Q(ReadLetterDefaults(iniPath_).envelopeSender));
  Row(form, QStringLiteral("&Karten:"), makeCardChoice(), "111");
  auto* note = new QLabel(QStringLiteral("Die Anschrift steht, wo das Fenster eines Fensterumschlags liegt."), this);
  note->setWordWrap(true);
  QPushButton* look = NamedButton(this, QStringLiteral("&Vorschau"), "803");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addLayout(makeButtons(resources::kHelpEnvelopes, look));
  connect(look, &QPushButton::clicked, this, &EnvelopesDialog::preview);
  connect(findChild<QDialogButtonBox*>(), &QDialogButtonBox::accepted, this, &EnvelopesDialog::print);
}

EnvelopeRequest EnvelopesDialog::request() const {
  EnvelopeRequest r;
  // A combo without a selection reports -1, which is raised to 0 and gives the first size. The
  // table must therefore not be empty.
  r.size = EnvelopeSizes()[static_cast<size_t>(std::max(sizes_->currentIndex(), 0))];
  r.sender = S(sender_->text().trimmed());
  return r;
}

void EnvelopesDialog::print() {
  const EnvelopeRequest r = request();
  if (!checked(CheckEnvelopes(r))) return;
  // WriteLetterDefaults() writes every key of the section. Reading the stored values first keeps
  // the letters' template, sender and closing; only the sender line is replaced. This happens
  // before the printer is asked for, so the line is kept even if printing is then cancelled.
  LetterDefaults d = ReadLetterDefaults(iniPath_);
  d.envelopeSender = r.sender;
  WriteLetterDefaults(iniPath_, d);
  printWith([r](QPrinter& printer, const CardsToPrint& cards, std::string* message) {
    return PrintEnvelopes(printer, r, cards, message);
  });
}

// Runs the same check as print() but stores nothing, so a sender line that was only previewed does
// not reach the INI file.
void EnvelopesDialog::preview() {
  const EnvelopeRequest r = request();
  if (!checked(CheckEnvelopes(r))) return;
  PrintFormat format = EnvelopePrintFormat(r);
  PrintOptions options;
  options.grid = EnvelopeGrid(r.size);
  PreviewDialog dialog(format, r.size.description, chosenCards().fetch, this, options);
  dialog.exec();
}

// ---- Briefe ----

LettersDialog::LettersDialog(QPrinter& printer, CardSource source, std::string iniPath, QWidget* parent)
    : AddressPrintDialog(printer, std::move(source), parent), iniPath_(std::move(iniPath)) {
  // Must ask the member source_: the parameter was moved into the base class and no longer holds
  // reliable content.
  setWindowTitle(source_.oneCard ? QStringLiteral("Brief") : QStringLiteral("Briefe"));
  setObjectName(QStringLiteral("DLG_BRIEFE"));
  const LetterDefaults d = ReadLetterDefaults(iniPath_);
  auto* form = new QFormLayout;
  template_ = new QLineEdit(Q(d.templatePath), this);
  template_->setObjectName(QStringLiteral("100"));
  template_->setAccessibleName(QStringLiteral("Vorlage"));
  template_->setPlaceholderText(QStringLiteral("Textdatei mit Platzhaltern wie «Vorname»"));
  QPushButton* browse = NamedButton(this, QStringLiteral("D&urchsuchen..."), "200");
  // Built by hand because the field shares its line with the browse button. Row() takes a single
  // control, and for a layout the form sets no buddy, so the label gets its buddy explicitly
  // below.
  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(template_, 1);
  templateRow->addWidget(browse);
  auto* templateLabel = new QLabel(QStringLiteral("&Vorlage:"), this);
  templateLabel->setBuddy(template_);
  form->addRow(templateLabel, templateRow);
  sender_ = Row(form, QStringLiteral("&Absender:"), new QPlainTextEdit(this), "101");
  // Tab moves on to the next control instead of inserting a tab character, so the field can be
  // left by keyboard.
  sender_->setTabChangesFocus(true);
  sender_->setPlaceholderText(QStringLiteral("Name\nStraße\nPLZ Ort"));
  QString senderText;
  // The line break goes before each line but the first: "A" and "B" give "A\nB" with no empty line
  // at the end.
  for (const std::string& line : d.sender) senderText += (senderText.isEmpty() ? "" : "\n") + Q(line);
  sender_->setPlainText(senderText);
  // Room for five lines plus 12 pixels for the frame and margins; longer senders scroll.
  sender_->setFixedHeight(sender_->fontMetrics().lineSpacing() * 5 + 12);
  date_ = Row(form, QStringLiteral("Da&tum:"), new QLineEdit(Q(Today()), this), "102");
  subject_ = Row(form, QStringLiteral("&Betreff:"), new QLineEdit(this), "103");
  subject_->setPlaceholderText(QStringLiteral("leer: aus der Vorlage (Zeile „Betreff: …“)"));
  closing_ = Row(form, QStringLiteral("&Grußformel:"), new QLineEdit(Q(d.closing), this), "104");
  Row(form, QStringLiteral("&Karten:"), makeCardChoice(), "111");
  auto* note = new QLabel(QStringLiteral("Jede Karte bekommt einen eigenen Brief nach DIN 5008 (Form B); die Anrede "
                                         "kommt aus Anrede, Titel und Name."),
                          this);
  note->setWordWrap(true);
  QPushButton* odt = NamedButton(this, QStringLiteral("Als &ODT speichern..."), "805");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addLayout(makeButtons(resources::kHelpLetters, odt));
  setMinimumWidth(520);
  connect(browse, &QPushButton::clicked, this, [this] {
    platform::FileChoice choice;
    choice.title = "Briefvorlage";
    choice.fileName = S(template_->text());
    choice.filters = {"Textdateien (*.txt)", "Alle Dateien (*)"};
    // A cancelled chooser returns nothing and leaves the path in the field untouched.
    if (auto chosen = platform::Prompts().chooseFile(choice)) template_->setText(Q(*chosen));
  });
  connect(odt, &QPushButton::clicked, this, &LettersDialog::saveOdt);
  connect(findChild<QDialogButtonBox*>(), &QDialogButtonBox::accepted, this, &LettersDialog::print);
}

// Reads the template file anew on each call, so changes made to it while the dialog is open take
// effect. A missing path or an unreadable file ends the method before *s is touched;
// CheckLetters() runs last, on the filled settings.
bool LettersDialog::settings(LetterSettings* s) {
  const std::string path = S(template_->text().trimmed());
  std::string bytes;
  if (path.empty()) return checked("Bitte eine Briefvorlage wählen: eine Textdatei mit dem Brieftext.");
  if (platform::ReadFileBytes(path, &bytes) != 0) return checked("Die Briefvorlage kann nicht gelesen werden: " + path);
  s->templ = ParseLetterTemplate(bytes);
  s->sender.clear();
  // Lines go over as typed, blank ones included, and an empty field yields one empty line.
  // remember() differs: it trims the lines and drops the blank ones.
  for (const QString& line : sender_->toPlainText().split('\n')) s->sender.push_back(S(line));
  s->date = S(date_->text().trimmed());
  s->subject = S(subject_->text().trimmed());
  s->closing = S(closing_->text().trimmed());
  s->labels = source_.labels;
  return checked(CheckLetters(*s));
}

// Starts from the stored values so that the envelope's sender line survives the rewrite of the
// section. Date and subject are not kept; the next dialog starts with today's date and an empty
// subject.
void LettersDialog::remember() {
  LetterDefaults d = ReadLetterDefaults(iniPath_);
  d.templatePath = S(template_->text().trimmed());
  d.sender.clear();
  for (const QString& line : sender_->toPlainText().split('\n'))
    if (!line.trimmed().isEmpty()) d.sender.push_back(S(line.trimmed()));
  d.closing = S(closing_->text().trimmed());
  WriteLetterDefaults(iniPath_, d);
}

void LettersDialog::print() {
  LetterSettings s;
  if (!settings(&s)) return;
  // Only settings that passed the check are stored, and before the print dialog, so cancelling
  // there does not lose them.
  remember();
  printWith([s](QPrinter& printer, const CardsToPrint& cards, std::string* message) {
    return PrintLettersTo(printer, s, cards, message);
  });
}

// Does not go through printWith(), since no printer is involved, and therefore repeats its test
// for an empty choice and its handling of the wait cursor.
void LettersDialog::saveOdt() {
  LetterSettings s;
  if (!settings(&s)) return;
  CardsToPrint cards = chosenCards();
  if (cards.count <= 0) {
    checked("Es sind keine Karten ausgewählt (" + cards.description + ").");
    return;
  }
  std::optional<std::string> file;
  if (chooseOdt) {
    file = chooseOdt();
  } else {
    platform::FileChoice choice;
    choice.save = true;
    choice.title = "Briefe speichern";
    choice.fileName = "Briefe.odt";
    choice.filters = {"OpenDocument-Text (*.odt)"};
    file = platform::Prompts().chooseFile(choice);
  }
  // Without a file name nothing is written and the settings are not stored either; the dialog
  // stays open.
  if (!file) return;
  // The comparison ignores case: "Briefe" becomes "Briefe.odt", while "Briefe.ODT" stays as it is.
  if (!QString::fromStdString(*file).endsWith(QStringLiteral(".odt"), Qt::CaseInsensitive)) *file += ".odt";
  remember();
  std::string message;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool done = WriteLettersTo(Q(*file), s, cards, &message);
  QApplication::restoreOverrideCursor();
  if (checked(done ? std::string() : message)) accept();
}

// ---- KORVEN.INI ----

LetterDefaults ReadLetterDefaults(const std::string& ini) {
  LetterDefaults d;
  using platform::profile::GetString;
  d.templatePath = GetString(ini, kSection, "Vorlage", "", 1024);
  // Empty entries are skipped, so gaps close: with only Absender1 and Absender3 filled the result
  // has two lines, and the next write puts them under 1 and 2.
  for (int i = 1; i <= 6; ++i) {
    std::string line = GetString(ini, kSection, "Absender" + std::to_string(i), "", 256);
    if (!line.empty()) d.sender.push_back(line);
  }
  // The struct's own default closing goes in as the fallback for a missing key.
  d.closing = GetString(ini, kSection, "Grussformel", d.closing, 256);
  d.envelopeSender = GetString(ini, kSection, "Absenderzeile", "", 256);
  return d;
}

void WriteLetterDefaults(const std::string& ini, const LetterDefaults& d) {
  using platform::profile::WriteString;
  WriteString(ini, kSection, "Vorlage", d.templatePath);
  // Writes all six keys each time, the unused ones as empty text, so that a shorter sender leaves
  // no old lines behind: with two lines, Absender3 to Absender6 are emptied. Lines after the sixth
  // are not stored. The limit must match the loop in ReadLetterDefaults().
  for (int i = 1; i <= 6; ++i)
    WriteString(ini, kSection, "Absender" + std::to_string(i), static_cast<size_t>(i) <= d.sender.size() ? d.sender[static_cast<size_t>(i - 1)] : "");
  WriteString(ini, kSection, "Grussformel", d.closing);
  WriteString(ini, kSection, "Absenderzeile", d.envelopeSender);
}

}  // namespace print::ui
