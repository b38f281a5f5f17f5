/*
 * Takes the duplicate search from the menu command to the written merge. The command handler scans
 * the open card file, then runs a modal list of groups whose callbacks, local to the handler, read
 * single cards and merge one group. Merging builds a plan from freshly read cards, lets a second
 * dialog edit that plan in place, and writes only after it is accepted. The outcome goes back to
 * the list, whose model drops the deleted cards. Both dialogs draw their state anew from the model
 * or the plan after a change and keep no copy of the choices.
 */
#include "cardfile/ui/duplicates_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "engine/errors.h"
#include "platform/busy.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/progress_run.h"
#include "resources/help_contexts.h"

namespace cardfile::ui {
namespace {

// Takes out the ampersands that mark a mnemonic, so "&Ort" reads "Ort" in the grid and in
// accessible names.
QString Plain(const std::string& utf8Label) { return QString::fromStdString(utf8Label).remove(QLatin1Char('&')); }
// A value as a button shows it: an ampersand is no mnemonic there.
QString OnButton(const QString& text) {
  // replace() changes the string it is called on, hence the copy. "Maier & Co" becomes "Maier &&
  // Co", which a button draws with a single ampersand.
  return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The box owns the button; the pointer is handed back for connecting. The accessible name is given
// separately because the text carries a mnemonic and sometimes an ellipsis. Both literals are
// UTF-8.
QPushButton* Button(QDialogButtonBox* box, const char* text, QDialogButtonBox::ButtonRole role, const char* name) {
  QPushButton* b = box->addButton(QString::fromUtf8(text), role);
  b->setAccessibleName(QString::fromUtf8(name));
  // Enter merges nothing: the user presses the button itself.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

// Screen readers name a scroll bar by what it scrolls.
void NameScrollBars(QAbstractScrollArea* area, const QString& what) {
  area->verticalScrollBar()->setAccessibleName(what + QStringLiteral(" senkrecht blättern"));
  area->horizontalScrollBar()->setAccessibleName(what + QStringLiteral(" waagerecht blättern"));
}

// A window opened while a modal dialog is up needs that dialog as its parent, or it could end up
// behind it and get no input.
QWidget* FrontWindow(QWidget* fallback) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : fallback;
}

}  // namespace

// ---- the scan result ----

DuplicatesDialog::DuplicatesDialog(DuplicateGroupsModel::ReadCard readCard, const DuplicateScan& scan,
                                   MergeGroup mergeGroup, HelpFunction help, QWidget* parent)
    : QDialog(parent), scanned_(scan.cards), mergeGroup_(std::move(mergeGroup)) {
  setWindowTitle(QStringLiteral("Dubletten"));
  setObjectName(QStringLiteral("DLG_DUBLETTEN"));
  auto* layout = new QVBoxLayout(this);
  summary_ = new QLabel;
  summary_->setWordWrap(true);
  layout->addWidget(summary_);

  // The scan is const, so the model gets its own copy of the groups and can drop merged ones
  // without touching the caller's result. The dialog is its parent and deletes it.
  model_ = new DuplicateGroupsModel(scan.groups, std::move(readCard), this);
  tree_ = new QTreeView;
  tree_->setObjectName(QStringLiteral("groups"));
  tree_->setAccessibleName(QStringLiteral("Mögliche Dubletten"));
  // Every row one line high: the view then lays out thousands of rows without asking for them.
  tree_->setUniformRowHeights(true);
  tree_->setRootIsDecorated(true);
  tree_->setAllColumnsShowFocus(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setModel(model_);
  NameScrollBars(tree_, tree_->accessibleName());
  layout->addWidget(tree_, 1);
  summary_->setBuddy(tree_);

  auto* box = new QDialogButtonBox;
  merge_ = Button(box, "&Zusammenführen …", QDialogButtonBox::ActionRole, "Zusammenführen");
  QPushButton* helpButton = Button(box, "&Hilfe", QDialogButtonBox::HelpRole, "Hilfe");
  QPushButton* close = Button(box, "&Schließen", QDialogButtonBox::RejectRole, "Schließen");
  layout->addWidget(box);
  connect(merge_, &QPushButton::clicked, this, &DuplicatesDialog::mergeCurrent);
  // The function is captured by value, as the constructor's parameter is gone by the time the
  // button is pressed. An empty one makes the button do nothing.
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help(resources::kHelpDuplicates);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Must follow setModel(), which gives the view a new selection model; a connection made earlier
  // would hang on the old one.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { merge_->setEnabled(currentGroup() >= 0); });
  connect(tree_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    // Enter or a double click on a card merges its group; on a group it opens or closes it.
    if (index.isValid() && index.parent().isValid()) mergeCurrent();
  });
  // A group's title runs across the columns; the groups stand open with their cards.
  for (int row = 0; row < model_->groupCount(); ++row) tree_->setFirstColumnSpanned(row, {}, true);
  tree_->expandAll();
  // Fires for a card row taken out of a group as well as for a whole group. The model has already
  // erased the entry by then, so the summary counts the new state.
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &DuplicatesDialog::showSummary);
  showSummary();
  if (model_->groupCount() > 0) tree_->setCurrentIndex(model_->index(0, 0));
  // With no groups no current row is set and currentChanged is not sent, so the button's first
  // state has to be set here.
  merge_->setEnabled(currentGroup() >= 0);
  resize(760, 480);
}

// Column widths wait for the first show, because only then does the view have its real size and
// know which rows are visible. Later shows leave the widths as the user set them.
void DuplicatesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (sized_) return;
  sized_ = true;
  // The columns fit the rows on screen: fitting them to all rows would read every card.
  tree_->header()->setResizeContentsPrecision(0);
  for (int c = 0; c < DuplicateGroupsModel::kColumns; ++c) tree_->resizeColumnToContents(c);
  // The numbers further down may be longer than those on screen.
  int32_t last = 0;
  // Relies on each group holding at least one card, since back() on an empty vector is undefined,
  // and takes the last record of a group as its highest number. No card is read for this.
  for (int row = 0; row < model_->groupCount(); ++row) last = std::max(last, model_->group(row).records.back());
  // Card rows are indented beneath their group, so the indentation counts towards the width. With
  // an indentation of 20 and a number 40 pixels wide this gives 76, which wins over the minimum of
  // 60 below.
  const int numbers = tree_->indentation() + tree_->fontMetrics().horizontalAdvance(QString::number(last)) + 16;
  tree_->setColumnWidth(0, std::max({tree_->columnWidth(0), numbers, 60}));
}

// The count of groups follows the model as merges remove them, while the count of cards stays that
// of the scan.
void DuplicatesDialog::showSummary() {
  const int groups = model_->groupCount();
  summary_->setText(QStringLiteral("%1 %2 möglicher Dubletten unter %3 Karten. Wählen Sie eine Gruppe und "
                                   "„Zusammenführen …“: ohne Ihre Bestätigung wird nichts geändert.")
                        .arg(groups)
                        .arg(groups == 1 ? QStringLiteral("Gruppe") : QStringLiteral("Gruppen"))
                        .arg(scanned_));
  summary_->setAccessibleName(summary_->text());
}

// A card row gives the row of its group, and no current row gives -1, which callers take as
// nothing to merge.
int DuplicatesDialog::currentGroup() const { return model_->groupOf(tree_->currentIndex()); }

void DuplicatesDialog::mergeCurrent() {
  const int index = currentGroup();
  if (index < 0 || index >= model_->groupCount() || !mergeGroup_) return;
  // The callback gets a reference to the model's own list and runs a dialog while holding it. The
  // model may therefore change only after it has returned, as merged() does below.
  std::optional<MergeOutcome> out = mergeGroup_(model_->group(index).records);
  // Nothing came back: the user cancelled or the cards could not be read. The list and the current
  // row stay as they are.
  if (!out) return;
  // Deleted cards leave every group; a group with one card left is none any more.
  model_->merged(out->deleted, out->keptWritten ? std::optional<int32_t>(out->kept) : std::nullopt);
  // Stays at the same row number, so the group that moved up comes next. If row 4 of five groups
  // goes, four are left and min(4, 3) selects the new last one.
  if (model_->groupCount() > 0) tree_->setCurrentIndex(model_->index(std::min(index, model_->groupCount() - 1), 0));
  merge_->setEnabled(currentGroup() >= 0);
  tree_->setFocus();
}

// ---- the merge dialog ----

MergeDialog::MergeDialog(MergePlan& plan, const std::string& today, HelpFunction help, QWidget* parent)
    : QDialog(parent), plan_(plan), today_(today) {
  // The plan is held by reference and changed with every click, so it must outlive the dialog.
  // Cancelling does not undo those changes; the caller has to discard the plan.
  setWindowTitle(QStringLiteral("Karten zusammenführen"));
  setObjectName(QStringLiteral("DLG_ZUSAMMENFUEHREN"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral(
      "Wählen Sie die Karte, die bleibt, und für jedes Feld den Wert, den sie erhält. Gruppen, Markierung "
      "und Erinnerung werden zusammengefasst, die Memos aneinandergehängt, Ordnereinträge gehen auf die "
      "bleibende Karte über. Die anderen Karten werden nur als gelöscht markiert."));
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* grid = new QGridLayout;
  const auto& cards = plan_.Cards();
  const int n = static_cast<int>(cards.size());
  // All radio buttons of the grid end up in one parent widget, where Qt would let only one of them
  // be checked. A button group for the card and one for each field keeps the choices apart.
  auto* keepGroup = new QButtonGroup(this);
  for (int i = 0; i < n; ++i) {
    const QString card = QStringLiteral("Karte Nr. %1").arg(cards[static_cast<size_t>(i)].record);
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(card));
    grid->addWidget(title, 0, i + 1);
    auto* keep = new QRadioButton(QStringLiteral("bleibt"));
    keep->setObjectName(QStringLiteral("keep%1").arg(i));
    keep->setAccessibleName(card + QStringLiteral(" bleibt"));
    keep->setChecked(i == plan_.Keep());
    // The id is the card's index in the plan, not its record number; idClicked hands it back.
    keepGroup->addButton(keep, i);
    grid->addWidget(keep, 1, i + 1);
    auto* include = new QCheckBox(QStringLiteral("einbeziehen"));
    include->setObjectName(QStringLiteral("include%1").arg(i));
    include->setAccessibleName(card + QStringLiteral(" einbeziehen"));
    // Set before toggled is connected, so that building the dialog does not write to the plan.
    include->setChecked(plan_.Included(i));
    grid->addWidget(include, 2, i + 1);
    includeBoxes_.push_back(include);
    connect(include, &QCheckBox::toggled, this, [this, i](bool on) {
      plan_.SetIncluded(i, on);
      update();
    });
  }
  // idClicked comes from the user's click only, not from setChecked(), so update() can set these
  // buttons without coming back here.
  connect(keepGroup, &QButtonGroup::idClicked, this, [this](int i) {
    plan_.SetKeep(i);
    update();
  });
  grid->addWidget(new QLabel(QStringLiteral("Karte:")), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("Teilnahme:")), 2, 0);

  int row = 3;
  // One list per field, field f at f - 1. Fields without a row keep an empty list, which update()
  // then passes over.
  valueButtons_.assign(kMergeChoiceFields, {});
  for (int f = 1; f <= kMergeChoiceFields; ++f) {
    bool any = false;
    for (int i = 0; i < n; ++i) any = any || !plan_.Value(i, f).empty();
    if (!any) continue;  // no card has a value there: nothing to choose
    const QString label = Plain(plan_.LabelUtf8(f));
    grid->addWidget(new QLabel(label + QLatin1Char(':')), row, 0);
    auto* choice = new QButtonGroup(this);
    for (int i = 0; i < n; ++i) {
      const QString value = QString::fromStdString(plan_.ValueUtf8(i, f));
      // An empty value gets a button too: the user may choose to leave the field empty although
      // another card has a value.
      auto* b = new QRadioButton(value.isEmpty() ? QStringLiteral("(leer)") : OnButton(value));
      b->setObjectName(QStringLiteral("field%1_%2").arg(f).arg(i));
      // Spoken names take the value with its ampersands undoubled, and name field and card, which
      // on screen follow only from the position in the grid.
      b->setAccessibleName(QStringLiteral("%1: %2 (Karte Nr. %3)")
                               .arg(label, value.isEmpty() ? QStringLiteral("leer") : value)
                               .arg(cards[static_cast<size_t>(i)].record));
      choice->addButton(b, i);
      grid->addWidget(b, row, i + 1);
      valueButtons_[static_cast<size_t>(f - 1)].push_back(b);
    }
    connect(choice, &QButtonGroup::idClicked, this, [this, f](int i) {
      plan_.Choose(f, i);
      update();
    });
    // Reached only for fields that are shown, so skipped ones leave no gap in the grid.
    ++row;
  }
  // What is combined rather than chosen.
  grid->addWidget(new QLabel(QStringLiteral("Ordnereinträge:")), row, 0);
  for (int i = 0; i < n; ++i) {
    auto* l = new QLabel(QString::number(cards[static_cast<size_t>(i)].folderEntries));
    l->setAccessibleName(QStringLiteral("Ordnereinträge der Karte Nr. %1: %2")
                             .arg(cards[static_cast<size_t>(i)].record)
                             .arg(cards[static_cast<size_t>(i)].folderEntries));
    grid->addWidget(l, row, i + 1);
  }
  // The empty column after the last card takes the spare width and keeps the cards together on the
  // left. With two cards, columns 0 to 2 are filled and column 3 stretches.
  grid->setColumnStretch(n + 1, 1);

  auto* inner = new QWidget;
  inner->setLayout(grid);
  auto* scroll = new QScrollArea;
  // The scroll area needs the widget's layout to be in place before it takes the widget over.
  scroll->setWidget(inner);
  scroll->setWidgetResizable(true);
  scroll->setAccessibleName(QStringLiteral("Werte der Karten"));
  NameScrollBars(scroll, scroll->accessibleName());
  layout->addWidget(scroll, 3);

  auto* memoLabel = new QLabel(QStringLiteral("&Memo der bleibenden Karte danach:"));
  layout->addWidget(memoLabel);
  preview_ = new QPlainTextEdit;
  preview_->setObjectName(QStringLiteral("memo"));
  preview_->setReadOnly(true);
  preview_->setAccessibleName(QStringLiteral("Memo der bleibenden Karte danach"));
  memoLabel->setBuddy(preview_);
  NameScrollBars(preview_, QStringLiteral("Memo"));
  layout->addWidget(preview_, 2);

  outcome_ = new QLabel;
  outcome_->setWordWrap(true);
  layout->addWidget(outcome_);

  auto* box = new QDialogButtonBox;
  merge_ = Button(box, "&Zusammenführen", QDialogButtonBox::AcceptRole, "Zusammenführen");
  QPushButton* cancel = Button(box, "Abbrechen", QDialogButtonBox::RejectRole, "Abbrechen");
  QPushButton* helpButton = Button(box, "&Hilfe", QDialogButtonBox::HelpRole, "Hilfe");
  layout->addWidget(box);
  // Accepting only closes the dialog; the caller carries out the plan.
  connect(merge_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help(resources::kHelpMerge);
  });
  // Checks the value buttons for the first time and fills the memo and the outcome. It uses
  // preview_, outcome_ and merge_, so it has to come after all of them are created.
  update();
  // 200 pixels per card beside the labels, up to a limit: two cards give 620, four would give 1020
  // and get 1000.
  resize(std::min(220 + 200 * n, 1000), 640);
}

// Brings all controls in line with the plan after each change. Within this class the name hides
// QWidget::update(), so a call here does not ask for a repaint.
void MergeDialog::update() {
  const int n = static_cast<int>(plan_.Cards().size());
  for (int i = 0; i < n; ++i) {
    auto* include = static_cast<QCheckBox*>(includeBoxes_[static_cast<size_t>(i)]);
    // setChecked() would otherwise send toggled, whose handler writes to the plan and calls this
    // method again.
    QSignalBlocker quiet(include);
    include->setChecked(plan_.Included(i));
    // The card that stays is always included.
    include->setEnabled(i != plan_.Keep());
  }
  for (int f = 1; f <= kMergeChoiceFields; ++f)
    for (int i = 0; i < static_cast<int>(valueButtons_[static_cast<size_t>(f - 1)].size()); ++i) {
      auto* b = static_cast<QRadioButton*>(valueButtons_[static_cast<size_t>(f - 1)][static_cast<size_t>(i)]);
      b->setEnabled(plan_.Included(i));
      QSignalBlocker quiet(b);
      // In an exclusive group, unchecking the checked button has no effect; checking another one
      // clears it. Going from card 0 to card 2, the call for 0 is ignored and the call for 2 moves
      // the mark.
      b->setChecked(plan_.Choice(f) == i);
    }
  preview_->setPlainText(QString::fromStdString(plan_.ResultMemoUtf8(today_)));
  QStringList others;
  for (int32_t r : plan_.Others()) others << QStringLiteral("Nr. %1").arg(r);
  // Keep() is an index into the cards, while the message needs the record number.
  const int32_t kept = plan_.Cards()[static_cast<size_t>(plan_.Keep())].record;
  outcome_->setText(
      plan_.CanMerge()
          ? QStringLiteral("Karte Nr. %1 bleibt und erhält die gewählten Werte; %2 %3 als gelöscht markiert "
                           "(„Löschmarkierung entfernen“ holt sie zurück).")
                .arg(kept)
                .arg(others.join(QStringLiteral(", ")))
                .arg(others.size() == 1 ? QStringLiteral("wird") : QStringLiteral("werden"))
          : QStringLiteral("Wählen Sie mindestens eine weitere Karte zum Einbeziehen."));
  outcome_->setAccessibleName(outcome_->text());
  merge_->setEnabled(plan_.CanMerge());
}

// ---- the command ----

namespace {

std::string Today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }

// Does nothing without an active window that has an open card file. Cancelling the scan ends the
// command without a message, and cards that could not be read bring a warning before the groups
// found among the others are shown.
void FindDuplicates(shell::MainWindow& main, const DialogRunner& run) {
  CardFileWidget* w = ActiveCardFileWidget(main);
  if (!w || !w->controller().Session().IsOpen()) return;
  CardFileController& c = w->controller();
  auto& prompts = platform::Prompts();
  phone::NumberRules numbers;
  numbers.areaCode = main.frame().modem().LocalAreaCode;

  const DuplicateScan scan = shell::RunWithProgress(
      FrontWindow(&main), QStringLiteral("Die Kartei wird nach Dubletten durchsucht …"),
      DuplicateScanSteps(c.Cards().Count(), kAllDuplicateRules), [&](const std::function<bool(long)>& progress) {
        return ScanCardFile(c.Cards(), numbers, kAllDuplicateRules, progress);
      });
  if (scan.cancelled) return;
  if (scan.error != 0)
    prompts.messageBox("Nicht jede Karte konnte gelesen werden; verglichen wurden nur die gelesenen.", "KORVEN",
                       platform::BoxButtons::kOk, platform::BoxIcon::kWarning);
  if (scan.groups.empty()) {
    prompts.messageBox("Keine möglichen Dubletten gefunden (" + std::to_string(scan.cards) + " Karten verglichen).",
                       "KORVEN", platform::BoxButtons::kOk, platform::BoxIcon::kInformation);
    return;
  }
  auto help = [&main](int context) { main.showHelp(context); };
  std::vector<std::string> labels;
  // Field numbers start at 1, so the label of field f lies at f - 1.
  for (int f = 1; f <= kDisplayFields; ++f) labels.push_back(c.Settings().Label(f));
  // The merge callback needs the list dialog as a parent, but the dialog's constructor needs the
  // callback. The callback captures this pointer by reference, and it is set before the dialog
  // runs.
  DuplicatesDialog* shown = nullptr;
  auto merge = [&](const std::vector<int32_t>& records) -> std::optional<MergeOutcome> {
    // The cards are read anew for each merge, because the scan's result may be out of date by now.
    std::optional<std::vector<MergeCard>> cards = ReadMergeCards(c.Cards(), records);
    if (!cards) {
      prompts.messageBox("Die Karten dieser Gruppe konnten nicht gelesen werden, oder es ist nur noch eine übrig.",
                         "KORVEN", platform::BoxButtons::kOk, platform::BoxIcon::kInformation);
      return std::nullopt;
    }
    // Lives for one merge only, so a cancelled dialog's choices vanish with it. It is declared
    // before the dialog, which refers to it.
    MergePlan plan(std::move(*cards), labels);
    MergeDialog dialog(plan, Today(), help, shown);
    if (run(dialog) != QDialog::Accepted) return std::nullopt;
    MergeOutcome out;
    {
      // The block ends the busy state and the wait cursor before a message box can open below.
      // Override cursors are stacked, so each one set needs its restore.
      platform::BusyScope busy;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      out = MergeCards(c.Cards(), plan, Today(), [&c](const CardRecord& card) {
        if (c.handOverReminder) c.handOverReminder(card);
      });
      QApplication::restoreOverrideCursor();
    }
    // Called even when there was a problem, since some cards may have been written by then. The
    // kept card is reported only if it was.
    c.CardsChanged(out.keptWritten ? std::vector<int32_t>{out.kept} : std::vector<int32_t>{}, out.deleted);
    if (!out.problem.empty())
      prompts.messageBox(out.problem, out.keptWritten ? "KORVEN" : "Fehler", platform::BoxButtons::kOk,
                         out.keptWritten ? platform::BoxIcon::kWarning : platform::BoxIcon::kStop);
    // Handed back with a problem as well, so that the list drops whatever cards were deleted.
    return out;
  };
  // The list reads a card when its row is first painted: a card that cannot be read is marked
  // there, with no question in the middle of the painting.
  auto read = [&c](int32_t record) -> std::optional<CardRecord> {
    // Has to exist before the read, as failed() is asked about it afterwards. A failure gives
    // nothing, and the model then shows its text for an unreadable card.
    engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
    std::optional<CardRecord> card = c.Cards().Read(record);
    if (quiet.failed()) return std::nullopt;
    return card;
  };
  DuplicatesDialog dialog(read, scan, merge, help, FrontWindow(&main));
  shown = &dialog;
  // The result is not needed: each merge was written while the list was open. The callbacks refer
  // to local variables here, so the dialog must be finished when run returns.
  run(dialog);
}

}  // namespace

// The handler outlives this call and so keeps its own copy of the runner, but only a reference to
// the main window.
void WireDuplicates(shell::MainWindow& main, DialogRunner run) {
  if (!run) run = [](QDialog& dialog) { return dialog.exec(); };
  main.frame().setCommandHandler(shell::CM_FIND_DUPLICATES, [&main, run] { FindDuplicates(main, run); });
}

}  // namespace cardfile::ui
