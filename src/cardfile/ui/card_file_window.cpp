/*
 * Puts a table view over the controller's collection and keeps the two in step. User input goes
 * from the view to the controller; changes made by the logic come back through the model's
 * signals. Selection and column widths travel both ways, and syncing_ marks the stretches where
 * the code itself sets them, so that the view's echo is not taken for input. The column widths in
 * force are those in the controller's settings, and applyColumns copies them to the header.
 * Columns are fitted to the window only once open has succeeded.
 */
#include "cardfile/ui/card_file_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "cardfile/ui/memo_dialog.h"
#include "cardfile/ui/record_form_dialog.h"
#include "base/charset.h"
#include "platform/qt_font.h"
#include "shell/core/frame_controller.h"
#include "shell/core/sibling_entries.h"
#include "shell/core/sibling_programs.h"
#include "shell/widgets/main_window.h"

namespace cardfile::ui {
namespace {

// One list of hooks for all windows. As a function-local static it is built at first use, so hooks
// can be added before any window exists.
std::vector<CardFileWidget::FormOpenedHook>& FormOpened() {
  static std::vector<CardFileWidget::FormOpenedHook> hooks;
  return hooks;
}

const QColor kListBackground(192, 192, 192);
const QColor kGray(128, 128, 128);
constexpr int kHeaderHeight = 21;

QString FromCp1252(const std::string& s) { return QString::fromStdString(base::Cp1252ToUtf8(s)); }

// "DATEIKASTEN": a card box with index cards standing in it.
QIcon CardBoxIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  // Each card stands 4 pixels right of and 3 below the one before: (6,4), (10,7), (14,10), the
  // middle one yellow. The box is drawn last, from y 16, and hides their lower parts.
  for (int i = 0; i < 3; ++i) {
    p.setBrush(i == 1 ? QColor(255, 255, 0) : Qt::white);
    p.drawRect(QRectF(6 + i * 4, 4 + i * 3, 18, 14));
  }
  p.setBrush(QColor(128, 128, 128));
  p.drawRect(QRectF(3, 16, 26, 13));
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(QRectF(12, 20, 8, 4));
  return QIcon(pm);
}

}  // namespace

// Draws the whole cell without the base class, so the style's own selection colours and focus
// frame do not appear.
void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  QRect r = option.rect;
  painter->fillRect(r, selected ? Qt::black : kListBackground);
  if (index.column() > 0) {
    painter->setPen(selected ? Qt::white : kGray);
    // The lines lie on either side of the cell's first pixel: with the left edge at 100 they are
    // at 99 and 101, and the text starts at 104. They are drawn before the clip is set, which
    // would cut them off.
    painter->drawLine(r.left() - 1, r.top(), r.left() - 1, r.bottom());
    painter->setPen(selected ? Qt::black : Qt::white);
    painter->drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
  }
  QRect text = r.adjusted(4, 0, -2, 0);
  painter->setClipRect(text);
  painter->setFont(option.font);
  painter->setPen(selected ? kListBackground : Qt::black);
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
  painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(10, QFontMetrics(option.font).height());
}

// The controller is built on host_, so host_ must stay declared before it. The dialogs are built
// after the controller and are therefore handed over in the body.
CardFileWidget::CardFileWidget(shell::FrameController* frame, const std::string& startDirectory, QWidget* parent)
    : QWidget(parent),
      host_(frame, startDirectory),
      frame_(frame),
      controller_(host_),
      dialogs_(this, [this](int context) { showHelp(context); }) {
  controller_.SetDialogs(&dialogs_);
  setWindowIcon(CardBoxIcon());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("list"));
  view_->setAccessibleName(QStringLiteral("Kollektion"));
  view_->horizontalScrollBar()->setAccessibleName(QStringLiteral("Spalten verschieben"));
  view_->verticalScrollBar()->setAccessibleName(QStringLiteral("Liste blättern"));
  layout->addWidget(view_);
  model_ = new CollectionModel(controller_.List(), controller_.Settings(), this);
  model_->setRowNote([this](int32_t record) { return controller_.RowNote(record); });
  view_->setModel(model_);
  view_->setItemDelegate(new RowDelegate(view_));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Lets a row be as low as a small font needs; the style's own minimum could otherwise be larger
  // than the font's height.
  view_->verticalHeader()->setMinimumSectionSize(1);
  view_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A list with notes (the birthdays: day and age) shows them before its rows, each whole.
  auto showNotes = [this] { view_->verticalHeader()->setVisible(controller_.HasRowNotes()); };
  // Looked at again after each reset and insertion, because a list with notes can give way to one
  // without.
  connect(model_, &QAbstractItemModel::modelReset, this, showNotes);
  connect(model_, &QAbstractItemModel::rowsInserted, this, showNotes);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QPalette p = view_->palette();
  p.setColor(QPalette::Base, kListBackground);
  p.setColor(QPalette::Text, Qt::black);
  view_->setPalette(p);
  QHeaderView* h = view_->horizontalHeader();
  h->setFixedHeight(kHeaderHeight);
  h->setSectionResizeMode(QHeaderView::Interactive);
  h->setStretchLastSection(false);
  h->setMinimumSectionSize(0);
  h->setHighlightSections(false);
  h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  h->setSectionsClickable(true);
  connect(h, &QHeaderView::sectionResized, this, &CardFileWidget::sectionResized);
  connect(h, &QHeaderView::sectionClicked, this,
          [this](int logical) { chooseColumnField(logical + 1); });
  // These connections must follow setModel, which gives the view a new selection model.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { takeSelectionFromView(); });
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // An invalid current index, as after a reset, leaves the caret where the logic put it.
            if (current.isValid()) controller_.List().SetCaret(current.row());
          });
  connect(model_, &CollectionModel::selectionChangedByLogic, this, [this] { giveSelectionToView(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // EditRecord is given no row, so the caret is moved to the clicked one first.
    controller_.List().SetCaret(index.row());
    controller_.EditRecord();
  });
  // Two filters are needed: key presses arrive at the view, while the size of the list area is
  // that of its viewport.
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  controller_.Forms().runForm = [this](FormState& state) { return runForm(state); };
  if (frame_) frame_->cardFileOpened();
}

// Shows the form modally and ties its buttons to this window. The actions are built before the
// dialog but some need it, so they capture the pointer form by reference; it is filled in once the
// dialog exists and before exec lets the user click. They also refer to state, which lives longer
// than the dialog.
bool CardFileWidget::runForm(FormState& state) {
  RecordFormDialog* form = nullptr;
  RecordFormDialog::Actions actions;
  actions.navigate = [this, &state](FormStep step) { return controller_.NavigateForm(state.collection, step); };
  actions.confirmOk = [this](FormData& data, const std::function<void()>& completed) {
    return controller_.Forms().ConfirmOk(data, completed);
  };
  actions.openMemo = [this, &form, &state] { return EditCardMemo(controller_.Cards(), state.record, form); };
  actions.runCalendar = [this] { runSibling(shell::Sibling::kTagwerks); };
  actions.dial = [this, &form](int field) {
    // The dialler takes the numbers the form shows now, and gives the focus back to it.
    if (!frame_ || !form) return;
    RecordFormDialog* shown = form;
    frame_->dialFromForm({field, shown->phoneNumbers(), shown->personName(), [shown] {
                            shown->activateWindow();
                            shown->setFocus();
                          }});
  };
  RecordFormDialog dialog(state, controller_.Settings(), std::move(actions), window());
  form = &dialog;
  // Hooks run in the order they were added, after the form is built and before it is shown, so
  // they can still add widgets to it.
  for (const FormOpenedHook& hook : FormOpened())
    if (hook) hook(*this, dialog);
  return dialog.exec() == QDialog::Accepted;
}

// Replaces the hooks for all windows, not just for one.
void CardFileWidget::setFormOpenedHook(FormOpenedHook hook) {
  FormOpened().clear();
  addFormOpenedHook(std::move(hook));
}

void CardFileWidget::addFormOpenedHook(FormOpenedHook hook) { FormOpened().push_back(std::move(hook)); }

CardFileWidget::~CardFileWidget() {
  // The signals are cut first, so that nothing Destroy does to the list reaches a slot of a widget
  // being taken down. After closeEvent this is a second call, so Destroy has to bear being
  // repeated.
  model_->disconnect(this);
  view_->selectionModel()->disconnect(this);
  view_->horizontalHeader()->disconnect(this);
  controller_.Destroy();
  if (frame_) frame_->cardFileClosed();
}

// On failure opened_ stays false and resizing fits no columns. On success the order matters: the
// font is settled first, because applyFont sets the last column's minimum width, and the model's
// reset at the end brings titles and widths to the header.
bool CardFileWidget::open(const std::string& path, bool newFlag) {
  if (!controller_.Open(path, newFlag)) return false;
  opened_ = true;
  setWindowTitle(QString::fromStdString(controller_.Session().Path()));
  // The session is asked rather than the parameter, so what counts is its state after opening.
  if (controller_.Session().NewFlag()) controller_.Settings().font = MakeDefaultSettings(640).font;
  applyFont();
  controller_.SetWindowWidth(width());
  model_->columnsChanged();
  return true;
}

// Everything measured in characters is derived again from the font. With a height of 16 and an
// average width of 7, the title row is max(21, 22) = 22 pixels, an arrow click moves 14 and the
// last column keeps at least 12 * 7 + 6 = 90.
void CardFileWidget::applyFont() {
  // The list font's record is in screen pixels; "System" stands for the desktop's own font.
  QFont f = platform::ToQFont(controller_.Settings().font, view_->logicalDpiY());
  view_->setFont(f);
  QFontMetrics metrics(f);
  view_->verticalHeader()->setDefaultSectionSize(metrics.height());
  // The title row grows with the font, so a large list font does not cut the column titles.
  view_->horizontalHeader()->setFixedHeight(std::max(kHeaderHeight, metrics.height() + 6));
  // Sideways, a click on an arrow moves about two characters, whatever the columns add up to.
  view_->horizontalScrollBar()->setSingleStep(std::max(2 * metrics.averageCharWidth(), 8));
  // Room for a date or a short name in the last column when the columns reach past the edge.
  controller_.SetLastColumnMinimum(12 * metrics.averageCharWidth() + 6);
}

// Copies the widths from the settings to the header. resizeSection emits sectionResized, which
// without syncing_ would be taken for the user dragging. Negative widths count as 0.
void CardFileWidget::applyColumns() {
  const CardFileSettings& s = controller_.Settings();
  QHeaderView* h = view_->horizontalHeader();
  syncing_ = true;
  for (int c = 0; c < model_->columnCount(); ++c) h->resizeSection(c, std::max<int>(s.columnWidth[c], 0));
  syncing_ = false;
}

void CardFileWidget::sectionResized(int logical, int oldSize, int newSize) {
  if (syncing_) return;
  // Dragging the right edge of column k moves the left edge of column k + 1.
  int column = logical + 2;
  // Dragging the first column (logical 0) from 100 to 130 pixels becomes ColumnMoved(2, 30). The
  // header then takes the widths the controller settled on, which need not be those dragged.
  controller_.ColumnMoved(column, newSize - oldSize);
  applyColumns();
}

void CardFileWidget::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void CardFileWidget::viewportResized() {
  // The last column reaches the right edge of the list.
  controller_.SetWindowWidth(view_->viewport()->width());
  if (opened_) {
    controller_.FitLastColumn(true);
    applyColumns();
  }
}

void CardFileWidget::takeSelectionFromView() {
  // A selection set by giveSelectionToView came from the list and must not be written back.
  if (syncing_) return;
  Collection& list = controller_.List();
  // Walk the selection's ranges: asking for the selected rows costs a search of every range
  // per row, which makes large selections crawl.
  std::vector<bool> selected(list.Count(), false);
  for (const QItemSelectionRange& range : view_->selectionModel()->selection())
    for (int r = std::max(range.top(), 0); r <= range.bottom() && r < list.Count(); ++r) selected[r] = true;
  // Each row is written, not just the selected ones, so rows the user deselected are cleared too.
  // The controller hears of it once, after the loop.
  for (int r = 0; r < list.Count(); ++r) list.SetSelected(r, selected[r], false);
  controller_.SelectionChanged();
}

// Replaces the view's selection with the list's. Rows 2, 3, 4 and 7 become the ranges 2 to 4 and 7
// to 7; with no rows selected the empty selection clears the view.
void CardFileWidget::giveSelectionToView() {
  syncing_ = true;
  QItemSelection sel;
  Collection& list = controller_.List();
  // One range per run of selected rows, not one per row.
  std::vector<int> rows = list.SelectedRows();
  int last = model_->columnCount() - 1;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    sel.select(model_->index(rows[i], 0), model_->index(rows[j], last));
    i = j + 1;
  }
  view_->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
}

// Enter opens the current record and is swallowed here, so the view does not handle it as well.
// Other events are passed on, including the viewport's resize.
bool CardFileWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport() && event->type() == QEvent::Resize) viewportResized();
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      QModelIndex current = view_->currentIndex();
      if (current.isValid()) controller_.List().SetCaret(current.row());
      controller_.EditRecord();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CardFileWidget::activated() { controller_.Activate(); }

void CardFileWidget::searchWithKeyword(const QString& keyword) { controller_.SearchWithKeyword(keyword.toStdString()); }

void CardFileWidget::showHelp(int context) {
  // window() is the top-level widget; when that is not the main window, as for a widget standing
  // alone, no help opens.
  if (auto* main = qobject_cast<shell::MainWindow*>(window())) main->showHelp(context);
}

void CardFileWidget::closeEvent(QCloseEvent* event) {
  CardFileSettings& s = controller_.Settings();
  QHeaderView* h = view_->horizontalHeader();
  // The header's widths go into the settings before CanClose and Destroy, so both see the final
  // ones.
  for (int c = 0; c < model_->columnCount(); ++c) s.columnWidth[c] = static_cast<int16_t>(h->sectionSize(c));
  controller_.CanClose();
  event->accept();
  // Closing is always allowed: the window leaves the status line and closes its tables now,
  // before the next window becomes active and shows its own texts.
  controller_.Destroy();
}

std::string CardFileWidget::fieldNameList() { return base::Cp1252ToUtf8(controller_.FieldNameList()); }

QStringList CardFileWidget::fieldLabels() const {
  QStringList labels;
  for (const std::string& l : controller_.FieldLabels()) labels << FromCp1252(l);
  return labels;
}

void CardFileWidget::focusList() { view_->setFocus(); }

void CardFileWidget::runSibling(shell::Sibling sibling) {
  shell::RunSibling(sibling, shell::SharedIniPath(), shell::SessionDesktop());
}

void CardFileWidget::columnsChanged() {
  model_->columnsChanged();
  applyColumns();
}

// The command reports no result, so the columns are followed even when the user cancelled its
// dialog.
void CardFileWidget::thenColumns(void (CardFileController::*command)()) {
  (controller_.*command)();
  columnsChanged();
}

void CardFileWidget::chooseFont() {
  controller_.ChooseFont();
  // applyFont reads the font from the settings, so it has to come after the choice.
  applyFont();
  columnsChanged();
}

void CardFileWidget::chooseColumnField(int column) {
  controller_.ChooseColumnField(column);
  columnsChanged();
}

}  // namespace cardfile::ui
