#include "folders/ui/folder_window.h"

#include <QPushButton>

#include "folders/ui/pictures.h"

namespace folders::ui {

FolderWindow::FolderWindow(FolderTable& table, FolderHost& host, const BinderSetup& setup, QWidget* parent)
    : QDialog(parent), binder_(table, host, setup) {
  setObjectName(QStringLiteral("DLG_ORDNER"));
  setWindowTitle(QString::fromStdString(binder_.Definition().NameUtf8()));
  setFixedSize(512, 312);
  view_ = new BinderView(binder_, this);
  view_->move(72, 10);

  struct ButtonDef {
    int index;
    const char* text;
    const char* name;
  } defs[] = {
      {kEditButton, "&Bearbeiten", "Bearbeiten"},    {kInsertButton, "&Einfügen", "Einfügen"},
      {kTakeOutButton, "E&ntnehmen", "Entnehmen"},   {kMemoButton, "&Memo", "Memo"},
      {kMemoInfoButton, "Memo⇄&Info", "Memo ⇄ Info"}, {kDeleteButton, "&Löschen", "Löschen"},
  };
  // Bitmap buttons: the picture with its caption word below.
  auto makeButton = [this](int id, const QString& text, const QString& name, int y) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setText(text);
    b->setAccessibleName(name);
    b->setIcon(ButtonIcon(id));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::StrongFocus);
    QFont f = b->font();
    f.setPixelSize(10);
    b->setFont(f);
    b->setGeometry(4, y, 64, 40);
    return b;
  };
  int y = 8;
  QWidget* previous = nullptr;
  for (const ButtonDef& d : defs) {
    QToolButton* b = makeButton(kButtonIds[d.index], QString::fromUtf8(d.text), QString::fromUtf8(d.name), y);
    y += 42;
    connect(b, &QToolButton::clicked, this, [this, index = d.index] { command(index); });
    buttons_[d.index] = b;
    if (previous) QWidget::setTabOrder(previous, b);
    previous = b;
  }
  QToolButton* ok = makeButton(1, QStringLiteral("OK"), QStringLiteral("OK"), y + 6);
  connect(ok, &QToolButton::clicked, this, &QDialog::accept);
  QWidget::setTabOrder(previous, ok);
  QWidget::setTabOrder(ok, view_->list());

  connect(view_, &BinderView::selectionChanged, this, [this] { showButtons(); });
  connect(view_, &BinderView::openRequested, this, [this] { command(kEditButton); });
  showButtons();
  view_->list()->setFocus();
}

QToolButton* FolderWindow::button(int id) const { return findChild<QToolButton*>(QString::number(id)); }

void FolderWindow::showButtons() {
  for (int i = 1; i <= 6; ++i) buttons_[i]->setEnabled(binder_.ButtonEnabled(i));
}

void FolderWindow::enableButton(int index, bool enable, bool override) {
  binder_.EnableButton(index, enable, override);
  showButtons();
}

void FolderWindow::command(int index) {
  // A pending note goes first, so that a command never works on an old one.
  view_->commitMemo();
  switch (index) {
    case kEditButton: binder_.Edit(); break;
    case kInsertButton: binder_.Insert(); break;
    case kTakeOutButton: binder_.TakeOut(); break;
    case kMemoButton: binder_.Memo(); break;
    case kMemoInfoButton: binder_.ToggleMemoInfo(); break;
    case kDeleteButton: binder_.DeleteFile(); break;
    default: break;
  }
  view_->refresh();
  showButtons();
  if (index == kMemoButton) view_->memo()->setFocus();
  // A button that went gray hands the focus to the list.
  if (buttons_[index] && !buttons_[index]->isEnabled()) view_->list()->setFocus();
}

FolderWindow::~FolderWindow() {
  // A window deleted while shown hides only in QDialog's destructor, after binder_ is gone, and
  // hiding takes the focus from the note: the note is kept here, and the page tells nobody later.
  view_->commitMemo();
  QObject::disconnect(view_->memo(), nullptr, nullptr, nullptr);
}

void FolderWindow::done(int result) {
  // However the window closes, a changed note is kept.
  view_->commitMemo();
  QDialog::done(result);
}

}  // namespace folders::ui
