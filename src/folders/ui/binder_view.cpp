/*
 * Shows the state of a Binder and hands the user's actions back to it. Selection, page and texts
 * belong to the binder; the widgets are loaded from it after each change. A new row in the list
 * first hands over a pending memo edit, then selects in the binder, then reloads both left pages.
 * The memo's modified flag tells whether an edit is pending, and syncing_ mutes the list's signal
 * while code, not the user, changes the list.
 */
#include "folders/ui/binder_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace folders::ui {
namespace {

constexpr int kItemHeight = 16;
const QColor kGray(128, 128, 128);

// Items show the display name clipped to the item; a selected item is inverted, the focused
// one has a focus rectangle.
class DocumentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view paints its items with one painter, so the clip and pen set here must not reach the
    // next item.
    p->save();
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? Qt::black : Qt::white);
    p->setPen(selected ? Qt::white : Qt::black);
    QRect text = option.rect.adjusted(3, 0, -2, 0);
    p->setClipRect(option.rect);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
    if (option.state & QStyle::State_HasFocus) {
      p->setPen(QPen(selected ? Qt::white : Qt::black, 1, Qt::DotLine));
      // A one-pixel outline reaches one pixel past the rectangle's width and height: 99 × 15 is
      // passed so that a 100 × 16 item is framed inside its own area.
      p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(10, kItemHeight); }
};

}  // namespace

BinderTab::BinderTab(TabPicture picture, const QString& name, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
  setFixedSize(20, 65);
  setAccessibleName(name);
  setToolTip(name);
  // Reached by the Tab key only; a mouse click on a tab or arrow does not itself take the focus
  // from the list or the memo.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void BinderTab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawTab(p, picture_, isDown(), hasFocus());
}

MemoPage::MemoPage(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("memo"));
  setAccessibleName(QStringLiteral("Memo"));
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // textChanged comes after the text has changed, so limit() cannot prevent a change, only put the
  // last accepted text back.
  connect(this, &QPlainTextEdit::textChanged, this, &MemoPage::limit);
}

// Loading is not an edit: limiting_ keeps limit() out, so even an over-long note is shown whole,
// and the cleared modified flag keeps it from being handed back unchanged. The loaded text becomes
// the one that limit() falls back to.
void MemoPage::load(const QString& text) {
  limiting_ = true;
  setPlainText(text);
  accepted_ = text;
  document()->setModified(false);
  limiting_ = false;
}

void MemoPage::limit() {
  if (limiting_) return;
  const QString now = toPlainText();
  // A text that did not grow passes even above the limit. Otherwise a loaded note of 600
  // characters could not be shortened step by step, as 599 would be refused too.
  if (StoredMemoLength(now.toStdString()) <= kMemoPageChars || now.size() <= accepted_.size()) {
    accepted_ = now;
    return;
  }
  // Too long: the change is refused as a whole, the caret stays where the change began.
  int position = std::min(textCursor().position(), static_cast<int>(accepted_.size()));
  // setPlainText emits textChanged again; the flag stops limit() from calling itself.
  limiting_ = true;
  setPlainText(accepted_);
  // setPlainText clears the modified flag. It is set again so that changes accepted earlier in
  // this edit are still handed over.
  document()->setModified(true);
  QTextCursor c = textCursor();
  c.setPosition(std::max(0, std::min(position, static_cast<int>(accepted_.size()))));
  setTextCursor(c);
  limiting_ = false;
  QApplication::beep();
}

void MemoPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    QApplication::beep();
    // Accepting the key keeps it from travelling on to the parent widgets.
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void MemoPage::focusOutEvent(QFocusEvent* event) {
  if (document()->isModified()) {
    // Cleared before the signal, so a commitMemo() call made while it is handled does not hand
    // over the same text twice.
    document()->setModified(false);
    emit edited(toPlainText());
  }
  QPlainTextEdit::focusOutEvent(event);
}

BinderView::BinderView(Binder& binder, QWidget* parent) : QWidget(parent), binder_(binder) {
  setObjectName(QStringLiteral("binder"));
  setFixedSize(430, 292);
  const int w = width(), h = height();

  memo_ = new MemoPage(this);
  memo_->setGeometry(40, 17, 150, h - 34);
  connect(memo_, &MemoPage::edited, this, [this](const QString& text) { binder_.MemoEdited(text.toStdString()); });

  info_ = new QWidget(this);
  info_->setObjectName(QStringLiteral("info"));
  info_->setAccessibleName(QStringLiteral("Dateiinformation"));
  // Same rectangle as the memo page; showPage() keeps just one of the two visible.
  info_->setGeometry(40, 17, 150, h - 34);
  const char* labels[] = {"Verzeichnis:", "Dateigröße:", "Dateidatum:", "Dateizeit:", "Dateistatus:"};
  for (int i = 0; i < 5; ++i) {
    auto* label = new QLabel(QString::fromUtf8(labels[i]), info_);
    label->setGeometry(10, 10 + 40 * i, 135, 18);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kGray);
    label->setPalette(pal);
    auto* value = new QLabel(info_);
    value->setGeometry(10, 30 + 40 * i, 135, 18);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow setTextInteractionFlags, which sets a focus policy of its own. Tab stops at the
    // directory only and skips the other four values.
    value->setFocusPolicy(i == 0 ? Qt::TabFocus : Qt::NoFocus);
    value->setObjectName(QStringLiteral("infoValue%1").arg(i + 1));
    label->setBuddy(value);
    infoValues_[i] = value;
  }

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("documents"));
  list_->setAccessibleName(QStringLiteral("Dokumente"));
  list_->verticalScrollBar()->setAccessibleName(QStringLiteral("Dokumente senkrecht blättern"));
  list_->horizontalScrollBar()->setAccessibleName(QStringLiteral("Dokumente waagerecht blättern"));
  list_->setGeometry(w - 186, 18, 145, h - 34);
  list_->setItemDelegate(new DocumentDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (syncing_) return;
    // MemoEdited is given no document, so the text goes over while the old row is still the
    // binder's selection. showSelected() then overwrites the memo page, and an edit not handed
    // over by then would be lost.
    commitMemo();
    binder_.Select(row);
    showSelected();
    emit selectionChanged();
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { emit openRequested(); });

  // Both memo tabs have the same place because showPage() shows one of them at a time.
  struct TabPlace {
    TabPicture picture;
    const char* name;
    const char* id;
    int x, y;
  } places[] = {
      {TabPicture::kMemoOben, "Memo", "MEMOOBEN", 14, 15},
      {TabPicture::kMemoUnten, "Memo", "MEMOUNTEN", 14, 15},
      {TabPicture::kInfoLinks, "Info", "INFOLINKS", 14, 80},
      {TabPicture::kInfoRechts, "Info", "INFORECHTS", 401, 80},
      {TabPicture::kHoch, "Liste nach oben blättern", "HOCH", 401, 145},
      {TabPicture::kRunter, "Liste nach unten blättern", "RUNTER", 401, 210},
  };
  for (const TabPlace& t : places) {
    auto* tab = new BinderTab(t.picture, QString::fromUtf8(t.name), this);
    tab->setObjectName(QString::fromLatin1(t.id));
    tab->move(t.x, t.y);
    // The picture's enum value is the index that tab() uses, so it has to stay within 0 to 5.
    tabs_[static_cast<int>(t.picture)] = tab;
    if (t.picture == TabPicture::kHoch || t.picture == TabPicture::kRunter) {
      const int direction = t.picture == TabPicture::kHoch ? -1 : 1;
      // Pressed and released instead of clicked, since scrolling lasts as long as the arrow is
      // held.
      connect(tab, &QAbstractButton::pressed, this, [this, direction] { startScrolling(direction); });
      connect(tab, &QAbstractButton::released, this, [this] { stopScrolling(); });
    } else {
      connect(tab, &QAbstractButton::clicked, this, [this, p = t.picture] { tabPressed(p); });
    }
  }
  connect(&scroll_, &QTimer::timeout, this, [this] {
    ++ticks_;
    scrollOneLine();
  });
  QWidget::setTabOrder(list_, memo_);
  fillList();
  refresh();
}

// Rows follow the order of binder_.Items(), so a row number can go straight to Select(). syncing_
// keeps row changes during the rebuild from reaching the binder.
void BinderView::fillList() {
  syncing_ = true;
  list_->clear();
  for (const DocumentItem& item : binder_.Items()) {
    auto* it = new QListWidgetItem(QString::fromStdString(item.DisplayNameUtf8()), list_);
    it->setToolTip(QString::fromStdString(item.PathUtf8()));
  }
  syncing_ = false;
}

// Reloads the memo page from the binder and so drops an edit still pending there; call
// commitMemo() first where it must be kept.
void BinderView::refresh() {
  if (list_->count() != static_cast<int>(binder_.Items().size())) fillList();
  syncing_ = true;
  list_->setCurrentRow(binder_.Selected());
  if (binder_.Selected() < 0) list_->clearSelection();
  syncing_ = false;
  showSelected();
  showPage();
}

void BinderView::showSelected() {
  memo_->load(QString::fromStdString(binder_.MemoText()));
  memo_->setEnabled(binder_.SelectedItem() != nullptr);
  const DocumentItem* item = binder_.SelectedItem();
  const char* names[] = {"Verzeichnis", "Dateigröße", "Dateidatum", "Dateizeit", "Dateistatus"};
  if (!item) {
    // With no document selected the values are emptied, and their accessible names go back to the
    // bare captions so that no old value is read out.
    for (int i = 0; i < 5; ++i) {
      infoValues_[i]->clear();
      infoValues_[i]->setAccessibleName(QString::fromUtf8(names[i]));
    }
    return;
  }
  FileFacts facts = binder_.SelectedFileFacts();
  QPalette pal = infoValues_[0]->palette();
  // The colour goes to all five values, so a missing file turns the directory red as well as the
  // status.
  pal.setColor(QPalette::WindowText, facts.found ? QColor(Qt::black) : QColor(Qt::red));
  const QString values[] = {QString::fromStdString(item->DirectoryUtf8()), QString::fromStdString(facts.size),
                            QString::fromStdString(facts.date), QString::fromStdString(facts.time),
                            facts.found ? QStringLiteral("Vorhanden") : QStringLiteral("Nicht gefunden!")};
  for (int i = 0; i < 5; ++i) {
    infoValues_[i]->setPalette(pal);
    infoValues_[i]->setText(values[i]);
    // A screen reader says what the value is and the value itself.
    infoValues_[i]->setAccessibleName(QString::fromUtf8(names[i]) + QStringLiteral(": ") + values[i]);
  }
  infoValues_[0]->setToolTip(values[0]);
}

// The memo page goes with the upper memo tab and the right info tab, the info page with the lower
// memo tab and the left info tab. The final update() is needed because the binder's own drawing
// depends on the page.
void BinderView::showPage() {
  const bool info = binder_.CurrentPage() == Page::kInfo;
  memo_->setVisible(!info);
  tab(TabPicture::kMemoOben)->setVisible(!info);
  tab(TabPicture::kInfoRechts)->setVisible(!info);
  info_->setVisible(info);
  tab(TabPicture::kMemoUnten)->setVisible(info);
  tab(TabPicture::kInfoLinks)->setVisible(info);
  update();
}

void BinderView::commitMemo() {
  if (memo_->document()->isModified()) {
    memo_->document()->setModified(false);
    binder_.MemoEdited(memo_->toPlainText().toStdString());
  }
}

void BinderView::tabPressed(TabPicture picture) {
  // Only the right info tab opens the info page; the left one, visible while that page is open,
  // turns back to the memo.
  binder_.SetPage(picture == TabPicture::kInfoRechts ? Page::kInfo : Page::kMemo);
  showPage();
}

void BinderView::startScrolling(int direction) {
  direction_ = direction;
  // The first tick comes after a full interval, so a count still at 0 on release means that
  // nothing has scrolled yet.
  ticks_ = 0;
  scroll_.start(direction < 0 ? kScrollUpMs : kScrollDownMs);
}

void BinderView::stopScrolling() {
  scroll_.stop();
  // A press too short for a tick (a key press, a quick click) still moves one line.
  if (ticks_ == 0) scrollOneLine();
  // Reset last, because scrollOneLine() takes 0 as down and a short press on the up arrow would
  // move the wrong way.
  direction_ = 0;
}

void BinderView::scrollOneLine() {
  QScrollBar* bar = list_->verticalScrollBar();
  // ScrollPerItem makes one step of the bar one document; setValue keeps the result within the
  // bar's range at both ends.
  bar->setValue(bar->value() + (direction_ < 0 ? -1 : 1));
}

void BinderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawOpenBinder(p, width(), height(), binder_.CurrentPage() == Page::kInfo);
}

}  // namespace folders::ui
