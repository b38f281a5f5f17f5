/*
 * Builds the form for one card and moves its values between the controls and the caller's
 * FormState. The constructor creates and fills the controls; from then on takeData() copies them
 * into state_.data and showData() copies it back. A step or OK first takes the data, so that the
 * callbacks in Actions work on what is on screen, and afterwards shows what they may have changed.
 * The FormState is held by reference and must outlive the dialog. A callback may be empty, and
 * each use tests for that first.
 */
#include "cardfile/ui/record_form_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/dates.h"

#include "shell/widgets/cp1252_input.h"

namespace cardfile::ui {
namespace {

QString Shown(const std::string& utf8) { return QString::fromStdString(utf8); }

// Drops every '&', because tooltips and accessible names show the mnemonic mark as a plain
// character.
QString Plain(const std::string& utf8Label) { return Shown(utf8Label).remove(QLatin1Char('&')); }

// A push button in a dialog is auto-default unless told otherwise: with the focus on it, Enter
// would press it. Turning that off leaves Enter to OK, so it cannot step to another card by
// accident.
QPushButton* StepButton(const QString& text, int id, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAccessibleName(name);
  b->setToolTip(name);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The settings are read only during construction, while state and actions are used for as long as
// the form is open.
RecordFormDialog::RecordFormDialog(FormState& state, const CardFileSettings& settings, Actions actions,
                                   QWidget* parent)
    : QDialog(parent), state_(state), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("DLG_BENUTZEREINGABE"));
  setWindowTitle(QStringLiteral("Personendaten"));
  const QFontMetrics metrics(font());

  // Qt's default Tab order is the order of creation. Making all edits before the labels and
  // buttons lets Tab run through the entries first.
  for (int i = 0; i < kFormEdits; ++i) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(kFirstFormEdit + i));
    // An entry is at least one character shorter than its buffer. A size of 41 would allow 40
    // characters, while the width below is capped at 30 plus 2 average characters and 8 pixels.
    e->setMaxLength(kFormBufferSizes[static_cast<size_t>(i)] - 1);
    shell::RefuseUnstorable(e);
    int chars = std::min(kFormBufferSizes[static_cast<size_t>(i)] - 1, 30);
    e->setMinimumWidth(metrics.averageCharWidth() * (chars + 2) + 8);
    edits_[static_cast<size_t>(i)] = e;
  }
  // A label beside its edit; labels 301 … 312 show the field labels of display fields 1 … 12,
  // the phone and birthday edits the labels of their fields as well.
  auto label = [&](int field, int labelId) {
    auto* l = new QLabel(Shown(settings.LabelUtf8(field)), this);
    // A labelId of 0 leaves the label without an object name, as for the phone and birthday rows.
    if (labelId) l->setObjectName(QString::number(labelId));
    // Display fields count from 1 and the array from 0. The birthday is one field with three
    // edits, so its label leads to the day.
    QLineEdit* e = edits_[static_cast<size_t>(field < kFieldBirthday ? field - 1 : kDayEdit - 1)];
    l->setBuddy(e);
    e->setAccessibleName(Plain(settings.LabelUtf8(field)));
    return l;
  };

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(6);
  fields->setVerticalSpacing(3);
  int row = 0;
  // One field in a row of its own. The edit spans columns 1 and 2, because the phone rows need
  // column 2 for their dial buttons. Each call uses up the shared row counter, so the order of
  // calls is the order on screen.
  auto wide = [&](int field) {
    fields->addWidget(label(field, 300 + field), row, 0);
    fields->addWidget(edits_[static_cast<size_t>(field - 1)], row, 1, 1, 2);
    ++row;
  };
  // Two fields in one row. The second edit has the stretch factor and takes the width that is left
  // over.
  auto pair = [&](int a, int b) {
    fields->addWidget(label(a, 300 + a), row, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(edits_[static_cast<size_t>(a - 1)]);
    h->addWidget(label(b, 300 + b));
    h->addWidget(edits_[static_cast<size_t>(b - 1)], 1);
    fields->addLayout(h, row, 1, 1, 2);
    ++row;
  };
  for (int f : {1, 2, 3, 4}) wide(f);
  pair(5, 6);
  pair(7, 8);
  for (int f : {9, 10, 11, 12}) wide(f);

  const QIcon phone(QStringLiteral(":/toolbar/tool_03.svg"));
  for (int n = 1; n <= kPhoneFields; ++n) {
    // n counts the phones from 1: n = 1 gives kFieldPhone1 and the button "7110". The dial
    // callback gets n, not the display field number.
    const int field = kFieldPhone1 - 1 + n;
    fields->addWidget(label(field, 0), row, 0);
    fields->addWidget(edits_[static_cast<size_t>(field - 1)], row, 1);
    auto* dial = new QToolButton(this);
    dial->setObjectName(QString::number(7109 + n));
    dial->setIcon(phone);
    dial->setIconSize(QSize(20, 20));
    const QString name = QStringLiteral("%1 wählen").arg(Plain(settings.LabelUtf8(field)));
    dial->setAccessibleName(name);
    dial->setToolTip(name);
    dial->setFocusPolicy(Qt::StrongFocus);
    connect(dial, &QToolButton::clicked, this, [this, n] {
      if (actions_.dial) actions_.dial(n);
    });
    fields->addWidget(dial, row, 2, Qt::AlignLeft);
    ++row;
  }

  // The birthday: day, month and year, each moving on to the next when full.
  fields->addWidget(label(18, 0), row, 0);
  auto* date = new QHBoxLayout;
  // Taken from the engine's blank date, so that the form shows the same separator.
  const QString separator(QChar::fromLatin1(engine::BlankDisplayDate()[2]));
  const char* dateNames[] = {"Tag", "Monat", "Jahr"};
  const int dateChars[] = {2, 2, 4};
  for (int k = 0; k < 3; ++k) {
    QLineEdit* e = edits_[static_cast<size_t>(kDayEdit - 1 + k)];
    // Replaces the length set from the buffer size above; the jump to the next edit compares
    // against this maximum.
    e->setMaxLength(dateChars[k]);
    // A date is typed as digits; blanks stay for a date stored with them.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    e->setFixedWidth(metrics.averageCharWidth() * (dateChars[k] + 2) + 10);
    e->setAccessibleName(QStringLiteral("%1: %2").arg(Plain(settings.LabelUtf8(kFieldBirthday)), QString::fromUtf8(dateNames[k])));
    date->addWidget(e);
    if (k < 2) date->addWidget(new QLabel(separator, this));
  }
  reminder_ = new QCheckBox(QStringLiteral("Erinnern"), this);
  reminder_->setObjectName(QStringLiteral("121"));
  date->addSpacing(12);
  date->addWidget(reminder_);
  date->addStretch(1);
  fields->addLayout(date, row, 1, 1, 2);
  // A second loop, because the year moves on to reminder_, which had to be created first.
  for (int k = 0; k < 3; ++k) {
    QLineEdit* e = edits_[static_cast<size_t>(kDayEdit - 1 + k)];
    QWidget* nextWidget = k < 2 ? static_cast<QWidget*>(edits_[static_cast<size_t>(kDayEdit + k)]) : reminder_;
    // textEdited comes from the user's typing and not from setText(), so showData() does not move
    // the focus. Typing "12" as the day leaves the cursor at 2 and goes on to the month; replacing
    // only the first digit of a full day leaves it at 1 and stays.
    connect(e, &QLineEdit::textEdited, this, [e, nextWidget](const QString& text) {
      if (text.size() >= e->maxLength() && e->cursorPosition() == text.size()) nextWidget->setFocus();
    });
  }

  // Right: the folder spines, the groups, mark and business or private.
  spines_ = new QWidget(this);
  // Left empty here, with a fixed size of 224 by 116 pixels; folderSpines() hands it out.
  spines_->setObjectName(QStringLiteral("folderSpines"));
  spines_->setFixedSize(4 * 56, 116);
  auto* groupBox = new QGroupBox(QStringLiteral("Gruppen"), this);
  auto* groupGrid = new QGridLayout(groupBox);
  for (int g = 0; g < kGroupCount; ++g) {
    auto* c = new QCheckBox(Shown(settings.GroupNameUtf8(g + 1)), groupBox);
    c->setObjectName(QString::number(122 + g));
    if (c->text().isEmpty()) c->setAccessibleName(QStringLiteral("Gruppe %1").arg(g + 1));
    groups_[static_cast<size_t>(g)] = c;
    // Fills column by column with five to a column: g = 7 is the box "129" in row 2, column 1.
    groupGrid->addWidget(c, g % 5, g / 5);
  }
  marked_ = new QCheckBox(QStringLiteral("Datensatz markieren"), this);
  marked_->setObjectName(QStringLiteral("132"));
  business_ = new QRadioButton(QStringLiteral("Geschäft"), this);
  business_->setObjectName(QStringLiteral("133"));
  private_ = new QRadioButton(QStringLiteral("Privat"), this);
  private_->setObjectName(QStringLiteral("134"));
  auto* kind = new QButtonGroup(this);
  kind->addButton(business_);
  kind->addButton(private_);
  auto* right = new QVBoxLayout;
  right->addWidget(spines_, 0, Qt::AlignLeft);
  right->addWidget(groupBox);
  right->addWidget(marked_);
  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(business_);
  kindRow->addWidget(private_);
  kindRow->addStretch(1);
  right->addLayout(kindRow);
  right->addStretch(1);

  // Below: the steps, the tabs and OK / Cancel.
  previous_ = StepButton(QStringLiteral("<<"), 135, QStringLiteral("Vorheriger Datensatz"), this);
  next_ = StepButton(QStringLiteral(">>"), 136, QStringLiteral("Nächster Datensatz"), this);
  first_ = StepButton(QStringLiteral("|<"), 137, QStringLiteral("Erster Datensatz"), this);
  last_ = StepButton(QStringLiteral(">|"), 138, QStringLiteral("Letzter Datensatz"), this);
  connect(previous_, &QPushButton::clicked, this, [this] { step(FormStep::kPrevious); });
  connect(next_, &QPushButton::clicked, this, [this] { step(FormStep::kNext); });
  connect(first_, &QPushButton::clicked, this, [this] { step(FormStep::kFirst); });
  connect(last_, &QPushButton::clicked, this, [this] { step(FormStep::kLast); });
  auto* memo = new QPushButton(QStringLiteral("&Memo"), this);
  memo->setObjectName(QStringLiteral("memoTab"));
  memo->setAccessibleName(QStringLiteral("Memo"));
  memo->setAutoDefault(false);
  connect(memo, &QPushButton::clicked, this, [this] {
    // The flag is only ever set here, not cleared, so it still tells of a written memo after
    // further steps or a second visit that wrote nothing.
    if (actions_.openMemo && actions_.openMemo()) state_.memoWritten = true;
  });
  auto* calendar = new QPushButton(QStringLiteral("&Kalender"), this);
  calendar->setObjectName(QStringLiteral("calendarTab"));
  calendar->setAccessibleName(QStringLiteral("Kalender"));
  calendar->setAutoDefault(false);
  connect(calendar, &QPushButton::clicked, this, [this] {
    if (actions_.runCalendar) actions_.runCalendar();
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &RecordFormDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {first_, previous_, next_, last_}) bottom->addWidget(b);
  bottom->addSpacing(16);
  bottom->addWidget(memo);
  bottom->addWidget(calendar);
  // addCommandButton() relies on exactly two items, the stretch and the button box, following this
  // point. Anything more added behind the command buttons needs its offset changed as well.
  commands_ = bottom;
  bottom->addStretch(1);
  bottom->addWidget(buttons);

  auto* top = new QHBoxLayout;
  top->addLayout(fields, 3);
  top->addSpacing(12);
  top->addLayout(right, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);

  // Needs all controls to exist, so it comes after the whole layout.
  showData();
  showFlags();
  // initialFocus counts the edits from 1; any value outside the range, such as 0, puts the focus
  // in the first edit.
  if (state_.initialFocus >= 1 && state_.initialFocus <= kFormEdits)
    edits_[static_cast<size_t>(state_.initialFocus - 1)]->setFocus();
  else
    edits_[0]->setFocus();
}

// Takes the number used as object name, not an index, and returns null for a number that belongs
// to no edit.
QLineEdit* RecordFormDialog::edit(int id) const {
  int i = id - kFirstFormEdit;
  return i >= 0 && i < kFormEdits ? edits_[static_cast<size_t>(i)] : nullptr;
}

// The dialog becomes the button's parent and so deletes it with itself.
void RecordFormDialog::addCommandButton(QPushButton* button) {
  button->setParent(this);
  button->setAutoDefault(false);
  // After the buttons already there, before the stretch that keeps OK and Cancel right; the Tab
  // key reaches it there too, not after OK and Abbrechen.
  const int at = commands_->count() - 2;
  commands_->insertWidget(at, button);
  // The constructor leaves nine items, so the first added button goes to 7 and follows item 6,
  // Kalender, in the Tab order. The next one goes to 8 and follows the first.
  if (QLayoutItem* item = at > 0 ? commands_->itemAt(at - 1) : nullptr)
    if (QWidget* before = item->widget()) QWidget::setTabOrder(before, button);
}

// Texts are taken as typed, with surrounding blanks; only fieldText() trims.
void RecordFormDialog::takeData() {
  FormData& d = state_.data;
  for (int i = 0; i < kFormEdits; ++i) d.SetTextUtf8(kFirstFormEdit + i, edits_[static_cast<size_t>(i)]->text().toStdString());
  d.reminder = reminder_->isChecked();
  for (int g = 0; g < kGroupCount; ++g) d.groups[static_cast<size_t>(g)] = groups_[static_cast<size_t>(g)]->isChecked();
  d.marked = marked_->isChecked();
  d.business = business_->isChecked();
  d.privat = private_->isChecked();
}

void RecordFormDialog::showData() {
  const FormData& d = state_.data;
  for (int i = 0; i < kFormEdits; ++i) edits_[static_cast<size_t>(i)]->setText(Shown(d.TextUtf8(kFirstFormEdit + i)));
  reminder_->setChecked(d.reminder);
  for (int g = 0; g < kGroupCount; ++g) groups_[static_cast<size_t>(g)]->setChecked(d.groups[static_cast<size_t>(g)]);
  marked_->setChecked(d.marked);
  business_->setChecked(d.business);
  private_->setChecked(d.privat);
}

void RecordFormDialog::showFlags() {
  previous_->setEnabled(state_.previous);
  next_->setEnabled(state_.next);
  first_->setEnabled(state_.first);
  last_->setEnabled(state_.last);
}

// The edits go into the state before navigate() runs, since it may replace the data with another
// card's. An answer of 0 means that state_.data is to be shown; any other answer, or no callback,
// leaves the controls alone. The step buttons are refreshed in both cases.
void RecordFormDialog::step(FormStep s) {
  takeData();
  int64_t answer = actions_.navigate ? actions_.navigate(s) : 1;
  if (answer == 0) showData();
  showFlags();
}

// Closes the form only when confirmOk agrees or is not set. On a refusal the form stays open with
// the focus on the day.
void RecordFormDialog::accept() {
  takeData();
  QLineEdit* day = edits_[kDayEdit - 1];
  // Reads state_.data at the time of the call, so it shows whatever confirmOk has written up to
  // then.
  auto showBirthday = [this, day] {
    day->setText(Shown(state_.data.TextUtf8(kFirstFormEdit + kDayEdit - 1)));
    edits_[kMonthEdit - 1]->setText(Shown(state_.data.TextUtf8(kFirstFormEdit + kMonthEdit - 1)));
    edits_[kYearEdit - 1]->setText(Shown(state_.data.TextUtf8(kFirstFormEdit + kYearEdit - 1)));
  };
  // The completed year ("61" → "1961") is on screen before a question about the date; the
  // emptied date shows after it.
  bool go = !actions_.confirmOk || actions_.confirmOk(state_.data, showBirthday);
  showBirthday();
  if (!go) {
    day->setFocus();
    return;
  }
  QDialog::accept();
}

// The index is not checked, so the field must have an edit of its own.
QString RecordFormDialog::fieldText(int field) const { return edits_[static_cast<size_t>(field - 1)]->text().trimmed(); }

// Reads the edits rather than the state, so a number just typed counts before it is taken over.
// Phone n is at index n - 1, and a blank edit gives an empty string.
std::array<std::string, 5> RecordFormDialog::phoneNumbers() const {
  std::array<std::string, 5> out;
  for (int n = 0; n < kPhoneFields; ++n) out[static_cast<size_t>(n)] = fieldText(kFieldPhone1 + n).toStdString();
  return out;
}

// "Eva" and "Lang" give "Eva Lang"; if one is blank the other stands alone, without a stray space.
// If both are blank the first firm field is used, and the result is empty when that is blank too.
std::string RecordFormDialog::personName() const {
  QString first = fieldText(kFieldFirstName), name = fieldText(kFieldSurname);
  QString who = first.isEmpty() ? name : name.isEmpty() ? first : first + QLatin1Char(' ') + name;
  if (who.isEmpty()) who = fieldText(kFieldFirm1);
  return who.toStdString();
}

}  // namespace cardfile::ui
