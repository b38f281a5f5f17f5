/*
 * Builds the Qt dialogs that collect what an export or import needs and check it before work
 * starts. On the export side the state lives in the ini file: the export dialog opens from the
 * stored choice and writes it back on OK, and the field list editor it launches hands the saved
 * list back through the same ini section. The import dialog keeps its state in memory: a source
 * must be loaded first, then its fields are connected to targets one pair at a time, and OK checks
 * the resulting plan and passes it to the run callback. Messages, help and file browsing go
 * through DialogServices, whose callbacks are tested before use because they may be empty.
 */
#include "exchange/ui/exchange_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "cardfile/core/keys.h"
#include "platform/profile.h"
#include "resources/strings.h"
#include "resources/help_contexts.h"
#include "resources/message_texts.h"

namespace exchange::ui {
namespace {

QString Shown(const std::string& utf8) { return QString::fromStdString(utf8); }
// A DRIVER name as shown back to the bytes it has in the directory and its files.
std::string Stored(const QString& shown) { return DriverTextStored(shown.toStdString()); }
std::string Text(int id) { return std::string(resources::StringText(id)); }

// Ties a label to its input so that the & shortcut in the label moves the focus there. The input's
// accessible name is the same text without & and colon: "&Feldliste:" gives "Feldliste".
QLabel* Label(const char* text, QWidget* buddy) {
  auto* l = new QLabel(QString::fromUtf8(text));
  l->setBuddy(buddy);
  QString name = QString::fromUtf8(text).remove(QLatin1Char('&')).remove(QLatin1Char(':'));
  buddy->setAccessibleName(name);
  return l;
}

// Stores a control's number as its object name and returns the same pointer, so the call can wrap
// a new expression. Numbers are unique only within one dialog: 102 is a combo box in the export
// dialog and a list in the field list editor, which is a child of the export dialog while open.
template <typename W>
W* Id(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

QPushButton* Button(const char* text, int id) {
  auto* b = Id(new QPushButton(QString::fromUtf8(text)), id);
  // QDialog makes push buttons auto-default, so Enter would press whichever has the focus.
  // Switching that off leaves Enter to the OK button.
  b->setAutoDefault(false);
  b->setAccessibleName(QString::fromUtf8(text).remove(QLatin1Char('&')));
  return b;
}

// OK, Cancel and Help with their ids 1, 2 and 998.
QDialogButtonBox* Buttons(QDialog* d, const std::function<void()>& help) {
  // Created without a parent; the layout the caller adds it to takes it over.
  auto* box = new QDialogButtonBox;
  auto* ok = Id(box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), 1);
  ok->setDefault(true);
  Id(box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole), 2);
  auto* h = Id(box->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole), 998);
  h->setAccessibleName(QStringLiteral("Hilfe"));
  // accept is virtual, so this connection reaches the dialog's own override, where the checking
  // and saving happen.
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  QObject::connect(box, &QDialogButtonBox::helpRequested, d, [help] { if (help) help(); });
  return box;
}

}  // namespace

// ---- DLG_EXPORT ----

ExportDialog::ExportDialog(std::string iniPath, std::string driverDir, std::string startDirectory, CardLabels labels,
                           DialogServices services, QWidget* parent)
    : QDialog(parent),
      iniPath_(std::move(iniPath)),
      driverDir_(std::move(driverDir)),
      startDirectory_(std::move(startDirectory)),
      labels_(std::move(labels)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("DLG_EXPORT"));
  setWindowTitle(QStringLiteral("EXPORT"));
  target_ = Id(new QLineEdit, 100);
  target_->setMaxLength(79);
  formats_ = Id(new QComboBox, 101);
  lists_ = Id(new QComboBox, 102);
  auto* newList = Button("&Neu", 103);
  auto* changeList = Button("&Ändern", 104);
  auto* grid = new QGridLayout;
  grid->addWidget(Label("Datei&name:", target_), 0, 0);
  grid->addWidget(target_, 0, 1, 1, 3);
  grid->addWidget(Label("&Exportformat:", formats_), 1, 0);
  grid->addWidget(formats_, 1, 1, 1, 3);
  grid->addWidget(Label("&Feldliste:", lists_), 2, 0);
  grid->addWidget(lists_, 2, 1);
  grid->addWidget(newList, 2, 2);
  grid->addWidget(changeList, 2, 3);

  auto* sourceBox = new QGroupBox(QStringLiteral("Ausgangsdaten:"));
  auto* sourceLayout = new QGridLayout(sourceBox);
  source_ = new QButtonGroup(this);
  const char* sourceTexts[] = {"&Alle", "&Kollektion", "&Markierte Sätze", "&Gruppen:"};
  for (int i = 0; i < 4; ++i) {
    auto* r = Id(new QRadioButton(QString::fromUtf8(sourceTexts[i])), 201 + i);
    r->setAccessibleName(QString::fromUtf8(sourceTexts[i]).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    // The group id, 1 to 4, is the number kept as ExportChoice::source; the object names 201 to
    // 204 are separate from it.
    source_->addButton(r, i + 1);
    sourceLayout->addWidget(r, i, 0);
  }
  for (int g = 0; g < kGroups; ++g) {
    auto* box = Id(new QCheckBox(Shown(labels_.GroupUtf8(g + 1))), 122 + g);
    box->setAccessibleName(Shown(labels_.GroupUtf8(g + 1)));
    groups_.push_back(box);
    // Group boxes fill columns of five to the right of the radio buttons: g = 7 lands in row 2,
    // column 2. Labels count from 1 while g counts from 0, hence g + 1 above.
    sourceLayout->addWidget(box, g % 5, 1 + g / 5);
  }
  oem_ = Id(new QCheckBox(QStringLiteral("Konvertierung nach &DOS")), 205);
  oem_->setAccessibleName(QStringLiteral("Konvertierung nach DOS"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(sourceBox);
  layout->addWidget(oem_);
  layout->addWidget(Buttons(this, [this] { if (services_.help) services_.help(resources::kHelpExport); }));

  connect(newList, &QPushButton::clicked, this, [this] { editFieldList(true); });
  connect(changeList, &QPushButton::clicked, this, [this] { editFieldList(false); });

  const ExportChoice choice = ReadExportChoice(iniPath_);
  // The combo boxes have to be filled before the stored format and list can be looked up in them
  // below.
  fillLists();
  target_->setText(QString::fromStdString(choice.target));
  // Picks the first entry whose text begins with the name, ignoring case. An empty name is left
  // out because every text begins with it. Without a match the box keeps its current entry, which
  // after filling is the first one.
  auto select = [](QComboBox* box, const std::string& name) {
    if (name.empty()) return;
    for (int i = 0; i < box->count(); ++i)
      if (box->itemText(i).startsWith(Shown(DriverTextUtf8(name)), Qt::CaseInsensitive)) {
        box->setCurrentIndex(i);
        return;
      }
  };
  // The stored choice holds file names but the boxes show list names, so the name is read from
  // each file's header first.
  select(formats_, ReadHeader(DriverFile(driverDir_, choice.formatFile), kExportTypeWord));
  select(lists_, ReadHeader(DriverFile(driverDir_, choice.listFile), kFieldListTypeWord));
  oem_->setChecked(choice.oem);
  // A stored source outside 1 to 4 falls back to 2, "Kollektion". The range check is also needed
  // because button() returns null for an unknown id.
  source_->button(choice.source >= 1 && choice.source <= 4 ? choice.source : 2)->setChecked(true);
  for (int g = 0; g < kGroups; ++g) groups_[g]->setChecked(choice.groups[g]);
}

// Each entry shows the trimmed name and carries the file name as item data; accept and
// editFieldList work from that data, not from the text.
void ExportDialog::fillLists() {
  formats_->clear();
  for (const DriverListItem& e : DriverListUtf8(driverDir_, "edr", kExportTypeWord))
    formats_->addItem(Shown(e.name).trimmed(), Shown(e.file));
  fillFieldLists("");
}

// Rebuilds the field list box. select is a DRIVER file name, matched through the name in its
// header; when it is empty, the first entry stays current.
void ExportDialog::fillFieldLists(const std::string& select) {
  lists_->clear();
  for (const DriverListItem& e : DriverListUtf8(driverDir_, "fdr", kFieldListTypeWord))
    lists_->addItem(Shown(e.name).trimmed(), Shown(e.file));
  if (!select.empty()) {
    const QString name = Shown(DriverTextUtf8(ReadHeader(DriverFile(driverDir_, select), kFieldListTypeWord)));
    for (int i = 0; i < lists_->count(); ++i)
      if (lists_->itemText(i).startsWith(name, Qt::CaseInsensitive)) {
        lists_->setCurrentIndex(i);
        break;
      }
  }
}

// For a change, the current entry supplies name and file, and without an entry nothing opens. A
// new list starts with both empty.
void ExportDialog::editFieldList(bool isNew) {
  std::string name, file;
  if (!isNew) {
    if (lists_->currentIndex() < 0) return;
    // The cut is made after conversion, so 40 counts stored bytes and not shown characters.
    name = Stored(lists_->currentText()).substr(0, 40);
    file = Stored(lists_->currentData().toString());
  }
  FieldListDialog editor(iniPath_, driverDir_, name, file, isNew, labels_, services_, this);
  // The editor writes the saved file's name to the ini file before it accepts, so reading the
  // choice again yields the list to select. After a cancel the box is left as it was.
  if (editor.exec() == QDialog::Accepted) fillFieldLists(ReadExportChoice(iniPath_).listFile);
}

void ExportDialog::accept() {
  const std::string formatFile = formats_->currentIndex() >= 0 ? Stored(formats_->currentData().toString()) : "";
  const std::string target = CompleteTargetPath(target_->text().toStdString(), startDirectory_, formatFile);
  std::error_code ec;
  // Only the folder has to exist; the file itself is not looked at. With an error code passed,
  // is_directory returns false instead of throwing, so an unreachable path is handled like a wrong
  // one.
  if (!std::filesystem::is_directory(std::filesystem::path(target).parent_path(), ec)) {
    // ask returns the number of the pressed button, and 3 is "Abbrechen", which closes the dialog.
    // Any other answer, or no ask service, goes back to the file name.
    if (services_.ask && services_.ask(Text(resources::kMsgInvalidFileName), "Ok", "", "Abbrechen") == 3) {
      reject();
    } else {
      target_->setFocus();
    }
    return;
  }
  ExportChoice c;
  // The completed path is stored, not the typed text, so the next opening shows the full target.
  c.target = target;
  c.formatFile = formatFile;
  c.listFile = lists_->currentIndex() >= 0 ? Stored(lists_->currentData().toString()) : "";
  // checkedId is -1 when no button is checked; source 1, "Alle", is used then.
  c.source = source_->checkedId() >= 1 ? source_->checkedId() : 1;
  c.oem = oem_->isChecked();
  for (int g = 0; g < kGroups; ++g) c.groups[g] = groups_[g]->isChecked();
  SaveExportChoice(iniPath_, c);
  QDialog::accept();
}

// ---- DLG_FELDER ----

FieldListDialog::FieldListDialog(std::string iniPath, std::string driverDir, const std::string& listName,
                                 const std::string& fileName, bool isNew, CardLabels labels, DialogServices services,
                                 QWidget* parent)
    : QDialog(parent),
      iniPath_(std::move(iniPath)),
      driverDir_(std::move(driverDir)),
      labels_(std::move(labels)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("DLG_FELDER"));
  setWindowTitle(QStringLiteral("Format Feldliste"));
  available_ = Id(new QListWidget, 102);
  chosen_ = Id(new QListWidget, 104);
  for (QListWidget* l : {available_, chosen_}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* right = Button(">>", 103);
  right->setAccessibleName(QStringLiteral("Felder hinzufügen"));
  auto* left = Button("<<", 110);
  left->setAccessibleName(QStringLiteral("Felder entfernen"));
  name_ = Id(new QLineEdit, 106);
  name_->setMaxLength(19);
  file_ = Id(new QLineEdit, 108);
  file_->setMaxLength(11);
  yesNo_ = Id(new QCheckBox(QStringLiteral("Ja/Nein &Felder")), 109);
  yesNo_->setAccessibleName(QStringLiteral("Ja/Nein Felder"));

  auto* grid = new QGridLayout;
  grid->addWidget(Label("&Verfügbare Felder:", available_), 0, 0);
  grid->addWidget(Label("E&xportfelder:", chosen_), 0, 2);
  grid->addWidget(available_, 1, 0);
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  moves->addWidget(right);
  moves->addWidget(left);
  moves->addStretch();
  grid->addLayout(moves, 1, 1);
  grid->addWidget(chosen_, 1, 2);
  auto* form = new QGridLayout;
  form->addWidget(Label("&Name Feldliste:", name_), 0, 0);
  form->addWidget(name_, 0, 1);
  form->addWidget(Label("Datei&name:", file_), 1, 0);
  form->addWidget(file_, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(form);
  layout->addWidget(yesNo_);
  layout->addWidget(Buttons(this, [this] { if (services_.help) services_.help(resources::kHelpFieldList); }));
  connect(right, &QPushButton::clicked, this, [this] { Move(available_, chosen_); });
  connect(left, &QPushButton::clicked, this, [this] { Move(chosen_, available_); });

  // Every ordinary field starts on the left in number order. From here on, items only move between
  // the two lists, so a field is in exactly one of them.
  for (int f = 1; f <= kOrdinaryFields; ++f) available_->addItem(Shown(labels_.FieldUtf8(f)));
  if (!isNew) {
    file_->setText(Shown(DriverTextUtf8(fileName)));
    name_->setText(Shown(DriverTextUtf8(listName)).trimmed());
    FieldList list = ReadFieldListForEditing(DriverFile(driverDir_, fileName));
    // Fields move to the right in their stored order. Zeros and numbers out of range are skipped,
    // and a repeated field is no longer found on the left: 3, 0, 3, 1 shows field 3, then field 1.
    for (uint8_t f : list.fields) {
      if (f < 1 || f > kOrdinaryFields) continue;
      auto items = available_->findItems(Shown(labels_.FieldUtf8(f)), Qt::MatchExactly);
      if (items.isEmpty()) continue;
      // takeItem gives up ownership and addItem takes it, so the item must not be deleted here.
      chosen_->addItem(available_->takeItem(available_->row(items.first())));
    }
    yesNo_->setChecked(list.yesNo);
  }
}

// Appends the selected items to the end of the other list in their present order. That makes the
// order of moves on the right the export order, while a field sent back lands last on the left.
void FieldListDialog::Move(QListWidget* from, QListWidget* to) {
  // The index advances only past items that stay, because taking one shifts the next into its
  // place. With A and B selected out of A, B, C, both are taken at index 0.
  for (int i = 0; i < from->count();) {
    if (from->item(i)->isSelected()) {
      QListWidgetItem* item = from->takeItem(i);
      item->setSelected(false);
      to->addItem(item);
    } else {
      ++i;
    }
  }
}

void FieldListDialog::accept() {
  if (file_->text().trimmed().isEmpty()) {
    if (services_.ask) services_.ask(Text(resources::kMsgNoFileNameToSave), "", "Ok", "");
    return;
  }
  // The name stays a plain name inside the DRIVER directory.
  std::string file = FieldListFileName(Stored(file_->text().trimmed()));
  file = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
  FieldList list;
  list.name = Stored(name_->text());
  // The position on the right becomes the slot in the file, and the label text is turned back into
  // its field number. A label that yields 0 leaves its slot untouched.
  for (int k = 0; k < chosen_->count() && k < kOrdinaryFields; ++k) {
    if (const int f = labels_.FieldOfLabelUtf8(chosen_->item(k)->text().toStdString()))
      list.fields[k] = static_cast<uint8_t>(f);
  }
  list.yesNo = yesNo_->isChecked();
  // If writing fails the dialog stays open with its input, and the ini file still names the
  // previous list.
  if (!WriteFieldList(driverDir_ + "/" + file, list)) {
    if (services_.ask)
      services_.ask("Die Feldliste kann nicht gespeichert werden:\r" + DriverTextUtf8(file), "", "Ok", "");
    return;
  }
  // Written only once the file exists. The saved list is thereby the chosen one at once, even if
  // the export dialog is cancelled afterwards.
  platform::profile::WriteString(iniPath_, kExportSection, kFieldListKey, file);
  QDialog::accept();
}

// ---- DLG_IMPORT ----

ImportDialog::ImportDialog(std::string iniPath, CardLabels labels, DialogServices services,
                           std::function<bool(const ImportPlan&, long cards, bool changesAccepted)> run, QWidget* parent)
    : QDialog(parent),
      iniPath_(std::move(iniPath)),
      labels_(std::move(labels)),
      services_(std::move(services)),
      run_(std::move(run)),
      targetNames_(TargetNamesUtf8(labels_)) {
  // targetNames_ is built from the member labels_ because the parameter has already been moved
  // from; labels_ must therefore stay declared before targetNames_ in the class.
  setObjectName(QStringLiteral("DLG_IMPORT"));
  setWindowTitle(QStringLiteral("Import"));
  file_ = Id(new QLineEdit, 100);
  file_->setMaxLength(79);
  auto* browse = Button("&Durchsuchen", 101);
  oem_ = Id(new QCheckBox(QStringLiteral("Konvertierung nach &Windows")), 102);
  oem_->setAccessibleName(QStringLiteral("Konvertierung nach Windows"));
  auto* load = Button("&Importfelder laden ...", 103);
  sources_ = Id(new QListWidget, 106);
  targets_ = Id(new QListWidget, 104);
  auto* link = Button(">>", 107);
  link->setAccessibleName(QStringLiteral("Verbinden"));
  links_ = Id(new QListWidget, 108);

  auto* top = new QGridLayout;
  top->addWidget(Label("Datei&name:", file_), 0, 0);
  top->addWidget(file_, 0, 1);
  top->addWidget(browse, 0, 2);
  top->addWidget(oem_, 1, 1);
  top->addWidget(load, 1, 2);
  auto* lists = new QGridLayout;
  lists->addWidget(Label("&Ausgangsfelder:", sources_), 0, 0);
  lists->addWidget(Label("&Zielfelder", targets_), 0, 1);
  lists->addWidget(Label("&Verbindungen:", links_), 0, 3);
  lists->addWidget(sources_, 1, 0);
  lists->addWidget(targets_, 1, 1);
  lists->addWidget(link, 1, 2);
  lists->addWidget(links_, 1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(lists);
  layout->addWidget(Buttons(this, [this] { if (services_.help) services_.help(resources::kHelpImport); }));

  connect(browse, &QPushButton::clicked, this, [this] {
    if (services_.browse) {
      std::string chosen = services_.browse();
      // An empty result leaves the name already entered in place.
      if (!chosen.empty()) file_->setText(QString::fromStdString(chosen));
    }
    file_->setFocus();
  });
  connect(load, &QPushButton::clicked, this, [this] { loadFields(); });
  connect(link, &QPushButton::clicked, this, [this] { connectSelected(); });

  file_->setText(QString::fromStdString(
      platform::profile::GetString(iniPath_, kImportSection, "Dateiname", "", 256)));
  for (const std::string& t : targetNames_) targets_->addItem(Shown(t));
}

// Starts over: the earlier source and all connections are dropped, and the targets are listed
// afresh because connecting takes them out of the list.
void ImportDialog::loadFields() {
  source_ = ImportSource();
  connections_ = {};
  sources_->clear();
  links_->clear();
  targets_->clear();
  for (const std::string& t : targetNames_) targets_->addItem(Shown(t));
  const std::string path = file_->text().trimmed().toStdString();
  // The name is remembered before loading, so it returns at the next opening even if the file
  // cannot be read.
  platform::profile::WriteString(iniPath_, kImportSection, "Dateiname", path);
  if (path.empty()) {
    if (services_.ask && services_.ask(Text(resources::kMsgNoFileNameForLabels), "Ok", "", "Abbrechen") == 3) reject();
    return;
  }
  std::string message;
  if (!LoadImportSource(path, ImportSource::Kind::kNone, labels_, &source_, &message)) {
    if (services_.ask) services_.ask(Text(resources::kMsgCannotImport), "", "Ok", "");
    // Discards whatever the failed load left in the source, so it matches the empty list on
    // screen.
    source_ = ImportSource();
    return;
  }
  // The list must keep the order of the source's names, since connectSelected takes the row as the
  // field number.
  for (const std::string& name : source_.NamesUtf8()) sources_->addItem(Shown(name));
  sources_->setFocus();
  if (sources_->count()) sources_->setCurrentRow(0);
  if (targets_->count()) targets_->setCurrentRow(0);
}

void ImportDialog::connectSelected() {
  auto say = [this](int id) {
    if (services_.ask) services_.ask(Text(id), "", "Ok", "");
  };
  if (sources_->count() == 0) return say(resources::kMsgNoImportFieldLeft);
  if (targets_->count() == 0) return say(resources::kMsgAllTargetsConnected);
  // A list can have a current item that is not selected, so both are checked.
  if (!sources_->currentItem() || !sources_->currentItem()->isSelected()) return say(resources::kMsgNoImportFieldChosen);
  if (!targets_->currentItem() || !targets_->currentItem()->isSelected()) return say(resources::kMsgNoTargetChosen);
  // Source fields are numbered from 1, so that 0 in connections_ means no connection. Choosing row
  // 2 for target index 4 stores connections_[4] = 3.
  const int m = sources_->currentRow() + 1;
  const QString target = targets_->currentItem()->text();
  // The row in targets_ shifts as connected targets disappear, so the fixed index is found through
  // the name.
  for (size_t t = 0; t < targetNames_.size(); ++t)
    if (Shown(targetNames_[t]) == target) connections_[t] = m;
  links_->addItem(sources_->currentItem()->text() + QStringLiteral(" -> ") + target);
  // A connected target leaves the list and can take only one source; the source field stays and
  // may feed several targets. takeItem hands over ownership, hence the delete.
  delete targets_->takeItem(targets_->currentRow());
  if (targets_->count()) targets_->setCurrentRow(0);
  // m counts from 1, so as a row index it already points to the following source field. Pressing
  // the button repeatedly thus pairs both lists downwards from the top.
  if (m < sources_->count()) sources_->setCurrentRow(m);
}

// The dialog also ends as accepted when no connection was made or the check failed, so only the
// call of run_ shows that an import was started.
void ImportDialog::accept() {
  if (links_->count() == 0) {
    if (!services_.ask || services_.ask(Text(resources::kMsgNoConnectionYet), "Ok", "", "Abbrechen") == 3) QDialog::accept();
    return;
  }
  // The source is read a first time to list what would not arrive as it stands; the run reads
  // it again to append.
  const ImportPlan plan{source_, connections_, oem_->isChecked(), labels_};
  const ImportCheck check = CheckImport(plan, 12);
  // A failed check ends the dialog after its message, without calling run_.
  if (!check.ok) {
    if (services_.ask) services_.ask(check.message, "", "Ok", "");
    QDialog::accept();
    return;
  }
  // Values that would not arrive as they stand are shown first; "Abbrechen" goes back to the
  // dialog with nothing imported.
  if (!check.changed.empty() && services_.ask &&
      services_.ask("Einige Werte passen nicht in ihr Kartenfeld:\r" + check.changed +
                        "\rSollen die Daten trotzdem so importiert werden?",
                    "Importieren", "", "Abbrechen") == 3)
    return;
  // The last argument is true when values will be changed on the way in. The plan is local to this
  // method, so run_ has to copy it to use it after returning.
  if (run_) run_(plan, check.cards, !check.changed.empty());
  QDialog::accept();
}

}  // namespace exchange::ui
