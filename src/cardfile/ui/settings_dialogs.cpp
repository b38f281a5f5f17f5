/*
 * Builds the card file's small settings dialogs and runs them for the program logic. Each dialog
 * is filled from values given to its constructor and offers the edited ones through a getter. The
 * QtCardFileDialogs methods open a dialog over the window in front, wait for it and write to the
 * caller's variables only after OK, so Abbrechen leaves them as they were. The search dialog is
 * also registered while it runs, so that other code can find it and put a keyword in. Choosing a
 * font is passed on to the shell's dialog.
 */
#include "cardfile/ui/settings_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include "shell/widgets/cp1252_input.h"
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/widgets/font_dialog.h"
#include "resources/help_contexts.h"

namespace cardfile::ui {
namespace {

QString Shown(const std::string& utf8) { return QString::fromStdString(utf8); }

// A text as a screen reader says it: without its mnemonic mark and trailing colon.
QString Spoken(QString text) {
  // "&Stichwort:" becomes "Stichwort". The loop also removes a mixed ending such as " : ".
  text.remove(QLatin1Char('&'));
  while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text;
}

// Returns the control with its own type, so that it can be created, named and assigned in one
// expression.
template <typename Control>
Control* Named(Control* control, int id, const QString& spoken) {
  control->setObjectName(QString::number(id));
  control->setAccessibleName(spoken);
  return control;
}

// The text is read as UTF-8, as some captions have umlauts. The button has no parent yet; it gets
// one when its layout is put to use.
QRadioButton* Radio(int id, const char* text) {
  QString t = QString::fromUtf8(text);
  return Named(new QRadioButton(t), id, Spoken(t));
}

// Like Radio(), this returns a control without a parent, which the caller must add to a layout.
QLineEdit* Edit(int id, int maxLength, const QString& spoken) {
  auto* e = Named(new QLineEdit, id, spoken);
  e->setMaxLength(maxLength);
  shell::RefuseUnstorable(e);
  return e;
}

// OK (1), Abbrechen (2) and, with a help context, Hilfe (998).
QDialogButtonBox* Buttons(QDialog* dialog, int helpContext = 0, const HelpFunction& help = {}) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* ok = box->button(QDialogButtonBox::Ok);
  QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
  ok->setText(QStringLiteral("OK"));
  cancel->setText(QStringLiteral("Abbrechen"));
  Named(ok, 1, QStringLiteral("OK"));
  Named(cancel, 2, QStringLiteral("Abbrechen"));
  if (helpContext != 0) {
    QPushButton* h = box->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
    Named(h, 998, QStringLiteral("Hilfe"));
    // help is copied into the lambda, because the reference would not outlive this call. With the
    // dialog as context the connection ends when the dialog does.
    QObject::connect(h, &QPushButton::clicked, dialog, [help, helpContext] {
      if (help) help(helpContext);
    });
  }
  // accept() is virtual, so a dialog that overrides it, such as ColumnCountDialog, gets to check
  // its input before closing.
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

// A dialog may be asked for while another modal one is open. It then has to belong to that one, or
// it could open behind a window that blocks it; without a modal window the given parent is used.
QWidget* FrontWindow(QWidget* parent) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : parent;
}

}  // namespace

// ---- DLG_STICHWORTSUCHE ----

SearchDialog::SearchDialog(const SearchState& state, const std::array<std::string, kGroupCount>& groupNames,
                           HelpFunction help, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_STICHWORTSUCHE"));
  setWindowTitle(QStringLiteral("Suche"));

  keyword_ = Edit(102, static_cast<int>(kKeywordMax), QStringLiteral("Stichwort"));
  keyword_->setText(Shown(state.KeywordUtf8()));
  // The old keyword is selected, so the first character typed replaces it.
  keyword_->selectAll();

  auto* typeBox = new QGroupBox(QStringLiteral("Suchen nach"));
  auto* typeGrid = new QGridLayout(typeBox);
  // The button ids are the SearchType values themselves, which lets state() cast checkedId()
  // straight back. A new type needs a button here.
  types_ = new QButtonGroup(this);
  QRadioButton* byKeyword = Radio(104, "&Stichwort:");
  types_->addButton(byKeyword, static_cast<int>(SearchType::kKeyword));
  types_->addButton(Radio(112, "&Markierte Datensätze"), static_cast<int>(SearchType::kMarked));
  types_->addButton(Radio(110, "Gruppen (&oder)"), static_cast<int>(SearchType::kGroupsOr));
  types_->addButton(Radio(111, "Gruppen (&und)"), static_cast<int>(SearchType::kGroupsAnd));
  typeGrid->addWidget(byKeyword, 0, 0);
  typeGrid->addWidget(keyword_, 0, 1);
  typeGrid->addWidget(types_->button(static_cast<int>(SearchType::kMarked)), 1, 0, 1, 2);
  typeGrid->addWidget(types_->button(static_cast<int>(SearchType::kGroupsOr)), 2, 0, 1, 2);
  typeGrid->addWidget(types_->button(static_cast<int>(SearchType::kGroupsAnd)), 3, 0, 1, 2);
  // state.type must be one of the four types added above, as button() returns null for any other
  // id.
  types_->button(static_cast<int>(state.type))->setChecked(true);
  // Typing a keyword means a keyword search.
  connect(keyword_, &QLineEdit::textEdited, this, [byKeyword] { byKeyword->setChecked(true); });

  auto* groupBox = new QGroupBox(QStringLiteral("Gruppen"));
  auto* groupGrid = new QGridLayout(groupBox);
  for (int g = 0; g < kGroupCount; ++g) {
    QString name = Shown(groupNames[static_cast<size_t>(g)]);
    // A group without a name is still announced by its number: g = 2 with an empty name is spoken
    // as "Gruppe 3".
    groups_[static_cast<size_t>(g)] = Named(new QCheckBox(name), 122 + g, name.isEmpty() ? QStringLiteral("Gruppe %1").arg(g + 1) : name);
    groups_[static_cast<size_t>(g)]->setChecked(state.groups[static_cast<size_t>(g)]);
    groupGrid->addWidget(groups_[static_cast<size_t>(g)], g % 5, g / 5);
  }

  auto* actionBox = new QGroupBox(QStringLiteral("Aktion"));
  auto* actionLayout = new QVBoxLayout(actionBox);
  actions_ = new QButtonGroup(this);
  // The order of the rows is the order on screen. Each row ties a control number to the action
  // that becomes the button's id in the group.
  const struct {
    int id;
    const char* text;
    SearchAction action;
  } kActions[] = {{106, "In &Kollektion neu", SearchAction::kNewCollection},
                  {107, "In Kollektion &alt", SearchAction::kAddToCollection},
                  {108, "&Einzeln zeigen", SearchAction::kShowEach},
                  {109, "Daten&sätze markieren", SearchAction::kMark},
                  {113, "Markierung &löschen", SearchAction::kUnmark}};
  for (const auto& a : kActions) {
    QRadioButton* r = Radio(a.id, a.text);
    actions_->addButton(r, static_cast<int>(a.action));
    actionLayout->addWidget(r);
  }
  // kNone has no button, so a search without an earlier action starts with a new collection
  // preselected.
  SearchAction shown = state.action == SearchAction::kNone ? SearchAction::kNewCollection : state.action;
  actions_->button(static_cast<int>(shown))->setChecked(true);

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(typeBox);
  left->addWidget(groupBox);
  columns->addLayout(left);
  columns->addWidget(actionBox, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(Buttons(this, resources::kHelpSearch, help));
  keyword_->setFocus();
}

// Puts a keyword into the dialog while it is open, cut to the length the edit allows, and leaves
// it selected for overtyping.
void SearchDialog::takeKeyword(const QString& keyword) {
  keyword_->setText(keyword.left(static_cast<int>(kKeywordMax)));
  keyword_->selectAll();
  // setText() does not emit textEdited, so the connection made in the constructor does not switch
  // the search type here.
  if (QAbstractButton* byKeyword = types_->button(static_cast<int>(SearchType::kKeyword))) byKeyword->setChecked(true);
  keyword_->setFocus();
}

// The group boxes are returned whatever the search type, so a keyword search keeps the ticks for a
// later group search.
SearchState SearchDialog::state() const {
  SearchState s;
  s.SetKeywordUtf8(keyword_->text().toStdString());
  s.type = static_cast<SearchType>(types_->checkedId());
  s.action = static_cast<SearchAction>(actions_->checkedId());
  for (int g = 0; g < kGroupCount; ++g) s.groups[static_cast<size_t>(g)] = groups_[static_cast<size_t>(g)]->isChecked();
  return s;
}

// ---- DLG_GRUPPE, DLG_FELDNAMEN ----

NamesDialog::NamesDialog(const QString& objectName, const QString& caption, int firstId,
                         const std::vector<std::string>& names, const std::vector<int>& maxLength, bool showCurrent,
                         int helpContext, HelpFunction help, QWidget* parent)
    : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(caption);
  auto* grid = new QGridLayout;
  // maxLength needs an entry for each name, as both are read with the same index. The edits are
  // numbered on from firstId: 200 gives "202" for the third.
  for (size_t i = 0; i < names.size(); ++i) {
    QString current = Shown(names[i]);
    // Group names are numbered (the number is the mnemonic: "Gruppe 1&0" for the tenth);
    // field labels show the label they replace.
    QString title = showCurrent ? current : QStringLiteral("Gruppe %1").arg(i + 1);
    QString spoken = showCurrent ? QStringLiteral("Neuer Name für %1").arg(current) : title;
    QLineEdit* edit = Edit(firstId + static_cast<int>(i), maxLength[i], spoken);
    edit->setText(current);
    // Without showCurrent the list may hold at most ten names, since each row from the tenth on
    // would be labelled "1&0".
    QString shown = showCurrent ? QStringLiteral("&") + title
                                : QStringLiteral("Gruppe ") + (i < 9 ? QStringLiteral("&%1").arg(i + 1)
                                                                     : QStringLiteral("1&0"));
    auto* label = new QLabel(shown + QStringLiteral(":"));
    label->setBuddy(edit);
    grid->addWidget(label, static_cast<int>(i), 0);
    grid->addWidget(edit, static_cast<int>(i), 1);
    // Wide enough for the longest entry allowed, plus four characters.
    edit->setMinimumWidth(fontMetrics().averageCharWidth() * (maxLength[i] + 4));
    edits_.push_back(edit);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(Buttons(this, helpContext, help));
}

// One text for each name given, in the same order; callers rely on that when they copy the result
// into arrays of fixed size.
std::vector<std::string> NamesDialog::names() const {
  std::vector<std::string> out;
  for (QLineEdit* e : edits_) out.push_back(e->text().toStdString());
  return out;
}

// ---- DLG_INDEX ----

IndexDialog::IndexDialog(const std::array<bool, kIndexCount>& switches,
                         const std::array<std::string, kIndexCount>& titles, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_INDEX"));
  setWindowTitle(QStringLiteral("Indexauswahl"));
  auto* box = new QGroupBox(QStringLiteral("Sortierungen, die geführt werden"));
  auto* grid = new QGridLayout(box);
  for (int n = 0; n < kIndexCount; ++n) {
    QString title = Shown(titles[static_cast<size_t>(n)]);
    QCheckBox* c = Named(new QCheckBox(title), 111 + n, title);
    c->setChecked(switches[static_cast<size_t>(n)]);
    // Seven to a column: n = 9 is the box "120" in row 2, column 1.
    grid->addWidget(c, n % 7, n / 7);
    boxes_[static_cast<size_t>(n)] = c;
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addWidget(Buttons(this));
}

std::array<bool, kIndexCount> IndexDialog::switches() const {
  std::array<bool, kIndexCount> out{};
  for (int n = 0; n < kIndexCount; ++n) out[static_cast<size_t>(n)] = boxes_[static_cast<size_t>(n)]->isChecked();
  return out;
}

// ---- DLG_SPALTENANZAHL ----

ColumnCountDialog::ColumnCountDialog(int count, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_SPALTENANZAHL"));
  setWindowTitle(QStringLiteral("Spaltenanzahl"));
  edit_ = Edit(103, 2, QStringLiteral("Spaltenanzahl"));
  // The validator only keeps the entry to a number of two digits. It lets 0 and values above
  // kColumns through, and accept() turns those down.
  edit_->setValidator(new QIntValidator(0, 99, edit_));
  edit_->setText(QString::number(count));
  edit_->selectAll();
  auto* label = new QLabel(QStringLiteral("&Spaltenanzahl:"));
  label->setBuddy(edit_);
  auto* range = new QLabel(QStringLiteral("Mögliche Werte: 1–18"));
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(range);
  layout->addWidget(Buttons(this));
}

// An empty edit gives 0, which accept() refuses like any other number below 1.
int ColumnCountDialog::count() const { return edit_->text().toInt(); }

// Reached from OK through the virtual call in Buttons(). A number out of range beeps and leaves
// the dialog open with the entry selected for retyping, so ColumnCount() gets only 1 to kColumns
// back.
void ColumnCountDialog::accept() {
  int n = count();
  if (n < 1 || n > kColumns) {
    QApplication::beep();
    edit_->selectAll();
    edit_->setFocus();
    return;
  }
  QDialog::accept();
}

// ---- DLG_ANZEIGE ----

FieldChoiceDialog::FieldChoiceDialog(const QString& caption, const std::string& oldLabel,
                                     const std::vector<std::string>& labels, int choice, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_ANZEIGE"));
  setWindowTitle(caption);
  auto* oldTitle = Named(new QLabel(QStringLiteral("Alter Feldname:")), 300, QStringLiteral("Alter Feldname"));
  auto* oldName = Named(new QLabel(Shown(oldLabel)), 100, Shown(oldLabel));
  list_ = Named(new QListWidget, 101, QStringLiteral("Feldnamen"));
  for (const std::string& l : labels) list_->addItem(Shown(l));
  // A choice outside the list, such as -1, preselects nothing.
  if (choice >= 0 && choice < list_->count()) list_->setCurrentRow(choice);
  // A double click picks the row and closes the dialog as OK does.
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(oldTitle);
  row->addWidget(oldName, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(list_);
  layout->addWidget(Buttons(this));
  list_->setFocus();
}

// Counts from 0 in the order of the labels given; -1 when no row is current.
int FieldChoiceDialog::choice() const { return list_->currentRow(); }

// ---- as the logic asks for them ----

namespace {
// The one place that holds the running search dialog. A QPointer turns null when its dialog is
// destroyed, so no dangling pointer is left behind.
QPointer<SearchDialog>& OpenSearchDialog() {
  static QPointer<SearchDialog> open;
  return open;
}
}  // namespace

// Null while no search dialog is running, which callers must check before using takeKeyword().
SearchDialog* SearchDialog::openNow() { return OpenSearchDialog().data(); }

bool QtCardFileDialogs::Search(SearchState& state, const std::array<std::string, kGroupCount>& groupNames) {
  SearchDialog d(state, groupNames, help_, FrontWindow(parent_));
  // The dialog lives on the stack and exec() runs its own event loop, in which a second search
  // could start. The earlier entry is kept and put back afterwards, before either return, so
  // openNow() finds the outer dialog again.
  QPointer<SearchDialog> before = OpenSearchDialog();
  OpenSearchDialog() = &d;
  const int result = d.exec();
  OpenSearchDialog() = before;
  if (result != QDialog::Accepted) return false;
  state = d.state();
  return true;
}

// Ten numbered rows from "100" on, each name up to 20 characters. NamesDialog returns as many
// names as it was given, so the copy back fits the array.
bool QtCardFileDialogs::GroupNames(std::array<std::string, kGroupCount>& names) {
  NamesDialog d(QStringLiteral("DLG_GRUPPE"), QStringLiteral("Gruppennamen"), 100,
                std::vector<std::string>(names.begin(), names.end()), std::vector<int>(kGroupCount, 20), false,
                resources::kHelpGroupNames, help_, FrontWindow(parent_));
  if (d.exec() != QDialog::Accepted) return false;
  std::vector<std::string> out = d.names();
  std::copy(out.begin(), out.end(), names.begin());
  return true;
}

// The same dialog with showCurrent set: each of the twelve rows, "200" to "211", is titled with
// its present label and has its own maximum length.
bool QtCardFileDialogs::FieldLabels(std::array<std::string, 12>& labels, const std::array<int, 12>& maxLength) {
  NamesDialog d(QStringLiteral("DLG_FELDNAMEN"), QStringLiteral("Feldnamen"), 200,
                std::vector<std::string>(labels.begin(), labels.end()),
                std::vector<int>(maxLength.begin(), maxLength.end()), true, resources::kHelpFieldLabels, help_,
                FrontWindow(parent_));
  if (d.exec() != QDialog::Accepted) return false;
  std::vector<std::string> out = d.names();
  std::copy(out.begin(), out.end(), labels.begin());
  return true;
}

bool QtCardFileDialogs::IndexSwitches(std::array<bool, kIndexCount>& switches,
                                      const std::array<std::string, kIndexCount>& titles) {
  IndexDialog d(switches, titles, FrontWindow(parent_));
  if (d.exec() != QDialog::Accepted) return false;
  switches = d.switches();
  return true;
}

bool QtCardFileDialogs::ColumnCount(int& count) {
  ColumnCountDialog d(count, FrontWindow(parent_));
  if (d.exec() != QDialog::Accepted) return false;
  count = d.count();
  return true;
}

// choice goes in as the row to preselect and comes back as the row picked.
bool QtCardFileDialogs::ChooseField(const std::string& caption, const std::string& oldLabel,
                                    const std::vector<std::string>& labels, int& choice) {
  FieldChoiceDialog d(QString::fromStdString(caption), oldLabel, labels, choice, FrontWindow(parent_));
  if (d.exec() != QDialog::Accepted) return false;
  choice = d.choice();
  return true;
}

// The resolution comes from parent_ even when another dialog is in front, so parent_ must not be
// null here.
bool QtCardFileDialogs::ChooseFont(LogFont& font, int16_t& size) {
  // The list font's record is in screen pixels.
  return shell::ChooseFont(FrontWindow(parent_), parent_->logicalDpiY(), font, size);
}

}  // namespace cardfile::ui
