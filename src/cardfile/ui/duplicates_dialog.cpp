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
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/install.h"
#include "engine/charset.h"
#include "platform/busy.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/progress_run.h"
#include "resources/help_contexts.h"

namespace cardfile::ui {
namespace {

QString FromCp1252(const std::string& s) { return QString::fromStdString(engine::Cp1252ToUtf8(s)); }
QString Plain(const std::string& cp1252) { return FromCp1252(cp1252).remove(QLatin1Char('&')); }
// A value as a button shows it: an ampersand is no mnemonic there.
QString OnButton(const QString& text) {
  return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
QString Trimmed(const std::string& cp1252) { return FromCp1252(cp1252).trimmed(); }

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

QString RuleWord(DuplicateRule rule) {
  switch (rule) {
    case kRuleNames: return QStringLiteral("Name");
    case kRulePhones: return QStringLiteral("Telefon");
    case kRuleCompany: return QStringLiteral("Firma");
    default: return QString();
  }
}

QWidget* FrontWindow(QWidget* fallback) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : fallback;
}

}  // namespace

// ---- the scan result ----

DuplicatesDialog::DuplicatesDialog(CardFile& cards, const DuplicateScan& scan, MergeGroup mergeGroup, HelpFunction help,
                                   QWidget* parent)
    : QDialog(parent), cards_(cards), groups_(scan.groups), scanned_(scan.cards), mergeGroup_(std::move(mergeGroup)) {
  setWindowTitle(QStringLiteral("Dubletten"));
  setObjectName(QStringLiteral("DLG_DUBLETTEN"));
  auto* layout = new QVBoxLayout(this);
  summary_ = new QLabel;
  summary_->setWordWrap(true);
  layout->addWidget(summary_);

  tree_ = new QTreeWidget;
  tree_->setObjectName(QStringLiteral("groups"));
  tree_->setAccessibleName(QStringLiteral("Mögliche Dubletten"));
  tree_->setColumnCount(5);
  tree_->setHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Name"), QStringLiteral("Firma"),
                          QStringLiteral("PLZ Ort"), QStringLiteral("Straße")});
  tree_->setRootIsDecorated(true);
  tree_->setAllColumnsShowFocus(true);
  tree_->setUniformRowHeights(true);
  NameScrollBars(tree_, tree_->accessibleName());
  layout->addWidget(tree_, 1);
  summary_->setBuddy(tree_);

  auto* box = new QDialogButtonBox;
  merge_ = Button(box, "&Zusammenführen …", QDialogButtonBox::ActionRole, "Zusammenführen");
  QPushButton* helpButton = Button(box, "&Hilfe", QDialogButtonBox::HelpRole, "Hilfe");
  QPushButton* close = Button(box, "&Schließen", QDialogButtonBox::RejectRole, "Schließen");
  layout->addWidget(box);
  connect(merge_, &QPushButton::clicked, this, &DuplicatesDialog::mergeCurrent);
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help(resources::kHelpDuplicates);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { merge_->setEnabled(currentGroup() >= 0); });
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    // Enter or a double click on a card merges its group; on a group it opens or closes it.
    if (item && item->parent()) mergeCurrent();
  });

  for (const DuplicateGroup& g : groups_)
    for (int32_t r : g.records)
      if (!shown_.count(r)) readCard(r);
  fill();
  resize(760, 480);
}

void DuplicatesDialog::readCard(int32_t record) {
  Shown s;
  if (std::optional<CardRecord> c = cards_.Read(record)) {
    s.name = (Trimmed(c->DisplayField(9)) + QLatin1Char(' ') + Trimmed(c->DisplayField(10))).trimmed().toStdString();
    s.firm = Trimmed(c->DisplayField(1)).toStdString();
    s.place = (Trimmed(c->DisplayField(5)) + QLatin1Char(' ') + Trimmed(c->DisplayField(6))).trimmed().toStdString();
    s.street = Trimmed(c->DisplayField(4)).toStdString();
  }
  shown_[record] = s;
}

void DuplicatesDialog::fill() {
  tree_->clear();
  summary_->setText(QStringLiteral("%1 %2 möglicher Dubletten unter %3 Karten. Wählen Sie eine Gruppe und "
                                   "„Zusammenführen …“: ohne Ihre Bestätigung wird nichts geändert.")
                        .arg(groups_.size())
                        .arg(groups_.size() == 1 ? QStringLiteral("Gruppe") : QStringLiteral("Gruppen"))
                        .arg(scanned_));
  summary_->setAccessibleName(summary_->text());
  for (size_t i = 0; i < groups_.size(); ++i) {
    const DuplicateGroup& g = groups_[i];
    auto* group = new QTreeWidgetItem(tree_);
    const QString title = QStringLiteral("Gruppe %1 (%2): %3, %4 Karten")
                              .arg(i + 1)
                              .arg(RuleWord(g.rule), QString::fromStdString(g.reason))
                              .arg(g.records.size());
    group->setText(0, title);
    group->setData(0, Qt::UserRole, static_cast<int>(i));
    group->setFirstColumnSpanned(true);
    for (int32_t r : g.records) {
      const Shown& s = shown_[r];
      auto* card = new QTreeWidgetItem(group);
      card->setText(0, QString::number(r));
      card->setText(1, QString::fromStdString(s.name));
      card->setText(2, QString::fromStdString(s.firm));
      card->setText(3, QString::fromStdString(s.place));
      card->setText(4, QString::fromStdString(s.street));
      card->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    group->setExpanded(true);
  }
  for (int c = 0; c < 5; ++c) tree_->resizeColumnToContents(c);
  tree_->setColumnWidth(0, std::max(tree_->columnWidth(0), 60));
  if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
  merge_->setEnabled(currentGroup() >= 0);
}

int DuplicatesDialog::currentGroup() const {
  QTreeWidgetItem* item = tree_->currentItem();
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void DuplicatesDialog::mergeCurrent() {
  const int index = currentGroup();
  if (index < 0 || index >= static_cast<int>(groups_.size()) || !mergeGroup_) return;
  std::optional<MergeOutcome> out = mergeGroup_(groups_[static_cast<size_t>(index)].records);
  if (!out) return;
  // Deleted cards leave every group; a group with one card left is none any more.
  for (DuplicateGroup& g : groups_)
    g.records.erase(std::remove_if(g.records.begin(), g.records.end(),
                                   [&](int32_t r) {
                                     return std::find(out->deleted.begin(), out->deleted.end(), r) != out->deleted.end();
                                   }),
                    g.records.end());
  groups_.erase(std::remove_if(groups_.begin(), groups_.end(),
                               [](const DuplicateGroup& g) { return g.records.size() < 2; }),
                groups_.end());
  if (out->keptWritten) readCard(out->kept);
  fill();
  if (tree_->topLevelItemCount() > 0) {
    QTreeWidgetItem* next = tree_->topLevelItem(std::min(index, tree_->topLevelItemCount() - 1));
    tree_->setCurrentItem(next);
  }
  tree_->setFocus();
}

// ---- the merge dialog ----

MergeDialog::MergeDialog(MergePlan& plan, const std::string& today, HelpFunction help, QWidget* parent)
    : QDialog(parent), plan_(plan), today_(today) {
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
  auto* keepGroup = new QButtonGroup(this);
  for (int i = 0; i < n; ++i) {
    const QString card = QStringLiteral("Karte Nr. %1").arg(cards[static_cast<size_t>(i)].record);
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(card));
    grid->addWidget(title, 0, i + 1);
    auto* keep = new QRadioButton(QStringLiteral("bleibt"));
    keep->setObjectName(QStringLiteral("keep%1").arg(i));
    keep->setAccessibleName(card + QStringLiteral(" bleibt"));
    keep->setChecked(i == plan_.Keep());
    keepGroup->addButton(keep, i);
    grid->addWidget(keep, 1, i + 1);
    auto* include = new QCheckBox(QStringLiteral("einbeziehen"));
    include->setObjectName(QStringLiteral("include%1").arg(i));
    include->setAccessibleName(card + QStringLiteral(" einbeziehen"));
    include->setChecked(plan_.Included(i));
    grid->addWidget(include, 2, i + 1);
    includeBoxes_.push_back(include);
    connect(include, &QCheckBox::toggled, this, [this, i](bool on) {
      plan_.SetIncluded(i, on);
      update();
    });
  }
  connect(keepGroup, &QButtonGroup::idClicked, this, [this](int i) {
    plan_.SetKeep(i);
    update();
  });
  grid->addWidget(new QLabel(QStringLiteral("Karte:")), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("Teilnahme:")), 2, 0);

  int row = 3;
  valueButtons_.assign(kMergeChoiceFields, {});
  for (int f = 1; f <= kMergeChoiceFields; ++f) {
    bool any = false;
    for (int i = 0; i < n; ++i) any = any || !plan_.Value(i, f).empty();
    if (!any) continue;  // no card has a value there: nothing to choose
    const QString label = Plain(plan_.Label(f));
    grid->addWidget(new QLabel(label + QLatin1Char(':')), row, 0);
    auto* choice = new QButtonGroup(this);
    for (int i = 0; i < n; ++i) {
      const QString value = FromCp1252(plan_.Value(i, f));
      auto* b = new QRadioButton(value.isEmpty() ? QStringLiteral("(leer)") : OnButton(value));
      b->setObjectName(QStringLiteral("field%1_%2").arg(f).arg(i));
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
  grid->setColumnStretch(n + 1, 1);

  auto* inner = new QWidget;
  inner->setLayout(grid);
  auto* scroll = new QScrollArea;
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
  connect(merge_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help(resources::kHelpMerge);
  });
  update();
  resize(std::min(220 + 200 * n, 1000), 640);
}

void MergeDialog::update() {
  const int n = static_cast<int>(plan_.Cards().size());
  for (int i = 0; i < n; ++i) {
    auto* include = static_cast<QCheckBox*>(includeBoxes_[static_cast<size_t>(i)]);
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
      b->setChecked(plan_.Choice(f) == i);
    }
  preview_->setPlainText(FromCp1252(plan_.ResultMemo(today_)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  QStringList others;
  for (int32_t r : plan_.Others()) others << QStringLiteral("Nr. %1").arg(r);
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

void FindDuplicates(shell::MainWindow& main, const DialogRunner& run) {
  CardFileWidget* w = ActiveCardFileWidget(main);
  if (!w || !w->controller().Session().IsOpen()) return;
  CardFileController& c = w->controller();
  auto& prompts = platform::Prompts();
  phone::NumberRules numbers;
  numbers.areaCode = main.frame().modem().LocalAreaCode;

  const DuplicateScan scan = shell::RunWithProgress(
      FrontWindow(&main), QStringLiteral("Die Kartei wird nach Dubletten durchsucht …"), std::max(c.Cards().Count(), 1),
      [&](const std::function<bool(long)>& progress) {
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
  for (int f = 1; f <= kDisplayFields; ++f) labels.push_back(c.Settings().Label(f));
  DuplicatesDialog* shown = nullptr;
  auto merge = [&](const std::vector<int32_t>& records) -> std::optional<MergeOutcome> {
    std::optional<std::vector<MergeCard>> cards = ReadMergeCards(c.Cards(), records);
    if (!cards) {
      prompts.messageBox("Die Karten dieser Gruppe konnten nicht gelesen werden, oder es ist nur noch eine übrig.",
                         "KORVEN", platform::BoxButtons::kOk, platform::BoxIcon::kInformation);
      return std::nullopt;
    }
    MergePlan plan(std::move(*cards), labels);
    MergeDialog dialog(plan, Today(), help, shown);
    if (run(dialog) != QDialog::Accepted) return std::nullopt;
    MergeOutcome out;
    {
      platform::BusyScope busy;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      out = MergeCards(c.Cards(), plan, Today(), [&c](const CardRecord& card) {
        if (c.handOverReminder) c.handOverReminder(card);
      });
      QApplication::restoreOverrideCursor();
    }
    c.CardsChanged(out.keptWritten ? std::vector<int32_t>{out.kept} : std::vector<int32_t>{}, out.deleted);
    if (!out.problem.empty())
      prompts.messageBox(out.problem, out.keptWritten ? "KORVEN" : "Fehler", platform::BoxButtons::kOk,
                         out.keptWritten ? platform::BoxIcon::kWarning : platform::BoxIcon::kStop);
    return out;
  };
  DuplicatesDialog dialog(c.Cards(), scan, merge, help, FrontWindow(&main));
  shown = &dialog;
  run(dialog);
}

}  // namespace

void InstallDuplicates(shell::MainWindow& main, DialogRunner run) {
  if (!run) run = [](QDialog& dialog) { return dialog.exec(); };
  main.frame().setCommandHandler(shell::CM_FIND_DUPLICATES, [&main, run] { FindDuplicates(main, run); });
}

}  // namespace cardfile::ui
