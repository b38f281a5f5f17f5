/*
 * Builds the program's frame: menus, tool bar, letter bar, quick search and status line around an
 * MDI area with the card-file windows. Commands from menus and shortcuts, typed search text and
 * menu hints go to frame_; the window itself does the widget work, such as placing windows,
 * listing them in a menu and opening help and printer setup. setUp() reopens the windows of the
 * saved layout, and closeEvent() writes the layout before it closes them. Once endAtOnce() has set
 * endedAtOnce_, setUp() stops reopening and closeEvent() neither saves nor asks.
 */
#include "shell/widgets/main_window.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QStringList>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

#include "platform/sysinfo.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/core/window_arrangement.h"
#include "shell/widgets/about_dialog.h"
#include "shell/widgets/bars.h"
#include "shell/widgets/bars_accessible.h"
#include "shell/widgets/help_window.h"
#include "shell/widgets/pictures.h"

namespace shell {
namespace {

const QColor kLightGray(192, 192, 192);
const QColor kGray(128, 128, 128);

constexpr int kGrayLineY = 55;
// The document area begins one pixel below the gray line, 55 + 1 = 56, so that it does not cover
// the line.
constexpr int kClientTop = 56;
constexpr int kLetterBarY = 30;

// The frame's client area: it places the bars where they belong and draws the gray line.
class FrameClient : public QWidget {
 public:
  FrameClient(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameClient"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kLightGray);
    setPalette(pal);
  }
  QWidget* search = nullptr;
  QWidget* tools = nullptr;
  QWidget* letters = nullptr;
  QWidget* mdi = nullptr;
  QWidget* status = nullptr;

 protected:
  // The five child pointers are used unchecked, so they have to be set before the first resize;
  // the MainWindow constructor does this before it installs the client. The tool bar is only moved
  // and keeps its own size. The others follow the frame: at a width of 640 the letter bar gets
  // 636, two pixels free on each side. std::max keeps the sizes from going negative in a very
  // small frame.
  void resizeEvent(QResizeEvent*) override {
    int w = width(), h = height();
    search->setGeometry(2, 2, 160, 25);
    tools->move(170, 1);
    letters->setGeometry(2, kLetterBarY, std::max(0, w - 4), LetterBar::kHeight);
    status->setGeometry(0, h - StatusLineWidget::kHeight, w, StatusLineWidget::kHeight);
    mdi->setGeometry(0, kClientTop, w, std::max(0, h - kClientTop - StatusLineWidget::kHeight));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(kGray, 1));
    p.drawLine(0, kGrayLineY, width(), kGrayLineY);
  }
};

struct MenuItem {
  int id;  // 0 = separator
  const char* text;
};

}  // namespace

MainWindow::MainWindow(const std::string& startDirectory, QWidget* parent)
    : QMainWindow(parent), startDirectory_(startDirectory), frame_(this) {
  setObjectName(QStringLiteral("Korvenmdiwindow"));
  setWindowTitle(QStringLiteral("KORVEN"));
  setWindowIcon(ProgramIcon());
  // The active window is looked up at each call and not stored, so it follows the user's
  // switching. The function reads mdi_, so it may run only once the MDI area below exists.
  frame_.setActiveWindowProvider([this] { return activeCardFile(); });

  auto* client = new FrameClient(this);
  client_ = client;
  search_ = new QLineEdit(client);
  search_->setObjectName(QStringLiteral("111"));
  search_->setAccessibleName(QStringLiteral("Schnellsuche"));
  search_->setMaxLength(255);
  search_->installEventFilter(this);
  // textEdited reports only what the user types. Text put in by setSearchText() does not emit it
  // and so does not start another search.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { frame_.indexSearch(text.toStdString()); });
  toolBar_ = new ToolBarWidget(&frame_, client);
  toolBar_->setAccessibleName(QStringLiteral("Werkzeugleiste"));
  letters_ = new LetterBar(&frame_, client);
  letters_->setAccessibleName(QStringLiteral("Buchstabenleiste"));
  mdi_ = new QMdiArea(client);
  mdi_->setObjectName(QStringLiteral("MDIClient"));
  mdi_->setBackground(kLightGray);
  // Mouse events on the empty document area arrive at the viewport, not at the QMdiArea, so the
  // filter sits there. Together with the one on the client it lets eventFilter() see right clicks
  // on the frame's background.
  mdi_->viewport()->installEventFilter(this);
  status_ = new StatusLineWidget(&frame_, client);
  status_->setAccessibleName(QStringLiteral("Statuszeile"));
  client->search = search_;
  client->tools = toolBar_;
  client->letters = letters_;
  client->mdi = mdi_;
  client->status = status_;
  client->installEventFilter(this);
  setCentralWidget(client);

  // The menus come first, because buildAccelerators() adds the key names to the actions made here.
  buildMenu();
  buildAccelerators();
}

MainWindow::~MainWindow() {
  if (memoryWindow_) platform::Prompts().closeMessageWindow(memoryWindow_);
  // Card-file windows first; the record clipboard closes after them, with its owner.
  for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
  // The help window is created without a parent, so nothing else deletes it. If help was never
  // opened the pointer is null and delete does nothing.
  delete help_.data();
}

HelpWindow* MainWindow::helpWindow() const { return help_.data(); }

std::string MainWindow::layoutPath() const { return KvCfgPath(startDirectory_); }

// find() is used rather than the map's [] so that asking for an unknown command does not add an
// empty entry. Callers have to expect null.
QAction* MainWindow::action(int command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

// Positions count the top-level menus in the order buildMenu() adds them, from 0 for "Datei" to 5
// for "Hilfe".
QMenu* MainWindow::popup(int position) const {
  return position >= 0 && position < static_cast<int>(popups_.size()) ? popups_[static_cast<size_t>(position)]
                                                                        : nullptr;
}

// The order of the addPopup() calls is part of the logic: a menu's position selects its hint in
// PopupHint() and its rules in MenuEnabling(). "Setup" is added to the file menu directly, so it
// takes no position, though its items are registered by command like the others.
void MainWindow::buildMenu() {
  auto addItems = [this](QMenu* menu, std::initializer_list<MenuItem> items) {
    for (const MenuItem& item : items) {
      if (!item.id) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(QString::fromUtf8(item.text));
      a->setData(item.id);
      a->setObjectName(QString::number(item.id));
      // The lambdas outlive the item list, so they capture a copy of the number and not the item.
      int id = item.id;
      connect(a, &QAction::triggered, this, [this, id] { frame_.command(id); });
      connect(a, &QAction::hovered, this, [this, id] { frame_.setHint(MenuHint(id)); });
      actions_[id] = a;
    }
  };
  auto addPopup = [this](const char* title) {
    QMenu* m = menuBar()->addMenu(QString::fromUtf8(title));
    // The position is taken before the menu is appended, so the first menu gets 0 and the number
    // matches its index in popups_.
    int position = static_cast<int>(popups_.size());
    m->setObjectName(QStringLiteral("popup%1").arg(position));
    popups_.push_back(m);
    connect(m, &QMenu::aboutToShow, this, [this, position] { updatePopup(position); });
    connect(m, &QMenu::aboutToHide, this, [this] { frame_.setHint(std::string()); });
    return m;
  };

  QMenu* file = addPopup("&Datei");
  addItems(file, {{CM_NEW, "&Neu"},
                  {CM_OPEN, "&Öffnen..."},
                  {CM_SAVE, "&Speichern"},
                  {CM_SAVE_AS, "Speichern &als"},
                  {0, nullptr},
                  {CM_EXPORT, "&Export"},
                  {CM_IMPORT, "&Import"},
                  {CM_SYNC, "S&ynchronisieren..."},
                  {CM_PACK_MEMOS, "&Memos packen"},
                  {0, nullptr},
                  {CM_PRINT, "&Drucken..."}});
  QMenu* setup = file->addMenu(QStringLiteral("Se&tup"));
  setup->setObjectName(QStringLiteral("setup"));
  // The submenu's title has no command and so no hint of its own; hovering it clears the hint left
  // by the item before it.
  connect(setup->menuAction(), &QAction::hovered, this, [this] { frame_.setHint(std::string()); });
  addItems(setup, {{CM_PRINTER_SETUP, "Drucker&installation..."}, {CM_MODEM_SETUP, "Modem"}});
  // The file menu goes on after the submenu, which puts "Beenden" below "Setup".
  addItems(file, {{0, nullptr}, {CM_EXIT, "&Beenden"}});

  QMenu* edit = addPopup("&Bearbeiten");
  addItems(edit, {{CM_CUT, "&Ausschneiden"},
                  {CM_COPY, "&Kopieren"},
                  {CM_PASTE, "&Einfügen"},
                  {CM_DELETE, "&Löschen"},
                  {0, nullptr},
                  {CM_SELECT_ALL, "Alles &Markieren"},
                  {CM_SELECT_NONE, "Markierungen ent&fernen"},
                  {0, nullptr},
                  {CM_MARK, "&Datensatz markieren"},
                  {CM_UNMARK, "Date&nsatzmarkierung löschen"},
                  {0, nullptr},
                  {CM_UNDELETE, "Löschmarkierung entfernen"}});

  QMenu* settings = addPopup("&Einstellungen");
  addItems(settings, {{CM_FONT, "&Schriftart"},
                      {CM_GROUP_NAMES, "&Gruppennamen"},
                      {CM_FIELD_NAMES, "Feld&namen"},
                      {CM_INDEX, "&Index"},
                      {CM_COLUMN_COUNT, "Spalten&anzahl"},
                      {CM_FOLDERS, "&Ordner"},
                      {CM_SECOND_RANK, "&Listensortierung 2.Rang"}});

  QMenu* search = addPopup("&Suche");
  addItems(search, {{CM_SEARCH, "&Suche"},
                    {CM_SEARCH_NEXT, "Suche &fortsetzen"},
                    {0, nullptr},
                    {CM_SHOW_ALL, "&Alle Datensätze zeigen"},
                    {CM_SINGLE_VIEW, "&Datensätze einzeln zeigen"},
                    {CM_SHOW_DELETED, "Ge&löschte Datensätze"},
                    {0, nullptr},
                    {CM_BIRTHDAYS, "&Geburtstage..."},
                    {CM_FIND_DUPLICATES, "D&ubletten suchen..."}});

  windowMenu_ = addPopup("&Fenster");
  // fillWindowMenu() counts on exactly these four entries at the start of the menu; adding or
  // removing one means changing its starting index as well.
  addItems(windowMenu_, {{CM_ARRANGE_ICONS, "Symbole anordnen"},
                         {CM_TILE, "Nebeneinander"},
                         {CM_CASCADE, "Überlappend"},
                         {CM_CLOSE_ALL, "Alle schließen"}});

  QMenu* help = addPopup("&Hilfe");
  addItems(help, {{CM_HELP_INDEX, "Inde&x"},
                  {CM_HELP_FUNCTIONS, "&Funktionen"},
                  {CM_HELP_COMMANDS, "Menü - &Befehle"},
                  {CM_HELP_KEYS, "&Tastenkombinationen"},
                  {0, nullptr},
                  {CM_ABOUT, "&Info über..."}});

  // A top-level title under the mouse or the keyboard shows the hint of its position.
  connect(menuBar(), &QMenuBar::hovered, this, [this](QAction* a) {
    for (size_t i = 0; i < popups_.size(); ++i)
      if (popups_[i]->menuAction() == a) frame_.setHint(PopupHint(static_cast<int>(i)));
  });
  // The bar tells when a title comes under the mouse but not when none is any more: the hint
  // goes when the mouse leaves the bar or the bar loses the keyboard, unless a menu is open.
  menuBar()->installEventFilter(this);
}

// Shortcuts are objects of their own and not keys of the menu actions, so graying a menu item does
// not switch its key off. They also report to frame_.accelerator(), not to frame_.command() as the
// menu items do. The Insert key has no menu item at all.
void MainWindow::buildAccelerators() {
  struct Key {
    QKeySequence keys;
    int command;
  } keys[] = {
      {QKeySequence(Qt::SHIFT | Qt::Key_Delete), CM_CUT},        {QKeySequence(Qt::Key_F1), CM_HELP_INDEX},
      {QKeySequence(Qt::CTRL | Qt::Key_Insert), CM_COPY},        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), CM_PASTE},
      {QKeySequence(Qt::Key_Delete), CM_DELETE},                 {QKeySequence(Qt::SHIFT | Qt::Key_End), CM_SELECT_ALL},
      {QKeySequence(Qt::SHIFT | Qt::Key_Home), CM_SELECT_NONE},  {QKeySequence(Qt::ALT | Qt::Key_M), CM_MARK},
      {QKeySequence(Qt::ALT | Qt::Key_L), CM_UNMARK},            {QKeySequence(Qt::Key_Insert), CM_NEW_RECORD},
  };
  for (const Key& k : keys) {
    auto* shortcut = new QShortcut(k.keys, this);
    shortcut->setObjectName(QStringLiteral("accel%1").arg(k.command));
    int command = k.command;
    connect(shortcut, &QShortcut::activated, this, [this, command] { frame_.accelerator(command); });
  }
  // The keys every other program uses reach the record clipboard too. A text field claims them
  // for its own text first, so they act on cards only where no text is being edited.
  const Key common[] = {{QKeySequence(Qt::CTRL | Qt::Key_X), CM_CUT},
                        {QKeySequence(Qt::CTRL | Qt::Key_C), CM_COPY},
                        {QKeySequence(Qt::CTRL | Qt::Key_V), CM_PASTE}};
  for (const Key& k : common) {
    auto* shortcut = new QShortcut(k.keys, this);
    // Cut, copy and paste have a second key each; the suffix keeps the object names of the two
    // shortcuts apart.
    shortcut->setObjectName(QStringLiteral("accel%1common").arg(k.command));
    int command = k.command;
    connect(shortcut, &QShortcut::activated, this, [this, command] { frame_.accelerator(command); });
  }
  // The menus show the keys of their items, in the names a German keyboard carries (the column
  // after the tab; the keys themselves are the shortcuts above, so nothing is bound twice).
  const std::pair<int, const char*> shown[] = {
      {CM_CUT, "Umschalt+Entf"},          {CM_COPY, "Strg+Einfg"},
      {CM_PASTE, "Umschalt+Einfg"},       {CM_DELETE, "Entf"},
      {CM_SELECT_ALL, "Umschalt+Ende"},   {CM_SELECT_NONE, "Umschalt+Pos1"},
      {CM_MARK, "Alt+M"},                 {CM_UNMARK, "Alt+L"},
      {CM_HELP_INDEX, "F1"}};
  // The key name is appended to the present text, so this may run only once per action; a second
  // run would add another column.
  for (const auto& [command, keyName] : shown)
    if (QAction* a = action(command)) a->setText(a->text() + QLatin1Char('\t') + QString::fromUtf8(keyName));
}

CardFileWindow* MainWindow::activeCardFile() const {
  // The current subwindow stays the same while a dialog or another program is in front, when there
  // may be no active one. Commands given from there still find their card file. A subwindow
  // holding some other widget answers null through the cast.
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  if (!sub) return nullptr;
  return dynamic_cast<CardFileWindow*>(sub->widget());
}

// Runs on aboutToShow, just before the menu appears, so the enabling reflects the list's state at
// that moment. Actions that MenuEnabling() does not name keep the state they had.
void MainWindow::updatePopup(int position) {
  ListState state = frame_.listState();
  for (const auto& [id, enabled] : MenuEnabling(position, state))
    if (QAction* a = action(id)) a->setEnabled(enabled);
  if (popup(position) == windowMenu_) fillWindowMenu();
}

void MainWindow::fillWindowMenu() {
  // The four commands stay; the list of windows after them is made anew.
  const QList<QAction*> all = windowMenu_->actions();
  // Index 4 is the separator of the previous fill, and the window entries follow it; on the first
  // opening there are only four actions and the loop does nothing. The list is a copy, so removing
  // actions from the menu does not shift the indices.
  for (int i = 4; i < all.size(); ++i) {
    windowMenu_->removeAction(all[i]);
    delete all[i];
  }
  // Creation order keeps a window's number the same when another one is activated; stacking order
  // would renumber the entries at every switch.
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
  if (windows.isEmpty()) return;
  windowMenu_->addSeparator();
  int n = 1;
  for (QMdiSubWindow* sub : windows) {
    // A mnemonic is a single key, so only 1 to 9 get the "&"; the tenth window shows as plain "10"
    // and its title.
    QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(sub->windowTitle())
                          : QStringLiteral("%1 %2").arg(n).arg(sub->windowTitle());
    QAction* a = windowMenu_->addAction(text);
    a->setCheckable(true);
    a->setChecked(sub == mdi_->currentSubWindow());
    connect(a, &QAction::triggered, this, [this, sub] { mdi_->setActiveSubWindow(sub); });
    connect(a, &QAction::hovered, this, [this] { frame_.setHint(std::string()); });
    ++n;
  }
}

// The offset between neighbouring windows of a cascade is the height of a title bar, so that each
// title stays readable. A style reporting less than 8 is raised to 8, so the windows cannot end up
// exactly on top of one another.
int MainWindow::cascadeStep(QWidget* sub) const {
  return std::max(sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub), 8);
}

QMdiSubWindow* MainWindow::addDocumentWindow(QWidget* window) {
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  // Closing the subwindow deletes it along with the card-file window inside. It also leaves the
  // area's list, from which closeEvent() tells whether a window refused to close.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // A new window takes the next place of a cascade, large enough to work in (the list's own
  // size hint would make it a small box in the corner).
  QSize client = mdi_->viewport()->size();
  // The window is already in the list at this point, so the count less one is its place: 0 for the
  // first window, 2 for the third.
  WindowRect r = NewWindowRect(static_cast<int>(mdi_->subWindowList().size()) - 1, client.width(),
                               client.height(), cascadeStep(sub));
  sub->setGeometry(r.left, r.top, r.width, r.height);
  sub->show();
  return sub;
}

void MainWindow::cascade() {
  // Back-most first, so that the active window ends in front; icons stay where they are.
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::StackingOrder))
    if (!sub->isMinimized() && !sub->isHidden()) windows << sub;
  if (windows.isEmpty()) return;
  QMdiSubWindow* active = mdi_->activeSubWindow();
  // The active window moves to the end: with A active, A, B, C become B, C, A. removeOne() fails
  // when the active window was left out above as minimised, and then it is not added again.
  if (active && windows.removeOne(active)) windows << active;
  QSize client = mdi_->viewport()->size();
  std::vector<WindowRect> rects = CascadeRects(static_cast<int>(windows.size()), client.width(), client.height(),
                                               cascadeStep(windows.front()));
  for (qsizetype i = 0; i < windows.size(); ++i) {
    const WindowRect& r = rects[static_cast<size_t>(i)];
    // A maximised window is restored first, so that the rectangle applies to its normal state.
    // Raising each in turn builds the stack from back to front.
    windows[i]->showNormal();
    windows[i]->setGeometry(r.left, r.top, r.width, r.height);
    windows[i]->raise();
  }
  if (active) mdi_->setActiveSubWindow(active);
}

// Expects the opener to be set beforehand; without one no window is reopened. The end flag is
// tested again before every record, since endAtOnce() can be called while the windows are being
// opened.
void MainWindow::setUp() {
  if (endedAtOnce_) return;
  frame_.setUp();
  platform::RaiseFileLimit(255);
  std::vector<WindowRecord> records = frame_.readLayout(layoutPath());
  WindowPlacer placer;
  bool minimized = false;
  std::vector<std::pair<QMdiSubWindow*, bool>> reopened;  // in file order, maximised or not
  for (const WindowRecord& record : records) {
    if (endedAtOnce_) return;
    if (record.kind != kCardFileWindowKind || !opener_) continue;
    QWidget* window = opener_(record.title);
    // A title for which the opener gives no window is passed over, and the remaining records are
    // still opened.
    if (!window) continue;
    // addDocumentWindow() first shows the window at a cascade place; the mode from the record then
    // overrides that.
    QMdiSubWindow* sub = addDocumentWindow(window);
    WindowPlacer::Mode mode = placer.place(record);
    reopened.emplace_back(sub, mode == WindowPlacer::Mode::kMaximized);
    switch (mode) {
      case WindowPlacer::Mode::kMinimized:
        sub->showMinimized();
        minimized = true;
        break;
      case WindowPlacer::Mode::kMaximized:
        sub->showMaximized();
        break;
      case WindowPlacer::Mode::kNormal:
        sub->showNormal();
        {
          const WindowRect r = PlaceOnArea(record, mdi_->viewport()->width(), mdi_->viewport()->height());
          sub->setGeometry(r.left, r.top, r.width, r.height);
        }
        break;
    }
  }
  // Icons are arranged after the loop, because their rows can be laid out only when all minimised
  // windows exist.
  if (minimized) arrangeIcons();
  // The file lists the windows top-most first, and each window opened comes in front: stack
  // them again as they were, the first one in front and active. (When a later window is
  // maximised but the first is not, activating the first would maximise it too; they stay.)
  bool anyMaximized = std::any_of(reopened.begin(), reopened.end(), [](const auto& r) { return r.second; });
  // Restacking happens if no window is maximised or the first one is. With only the second of
  // three maximised, the order of opening is kept.
  if (!reopened.empty() && (!anyMaximized || reopened.front().second)) {
    // Activating brings a window to the front, so the list is walked backwards and the first
    // record ends on top.
    for (auto it = reopened.rbegin(); it != reopened.rend(); ++it) mdi_->setActiveSubWindow(it->first);
  }
  setFocus();
  frame_.readSiblings(SharedIniPath());
}

std::vector<WindowRecord> MainWindow::layoutRecords() const {
  std::vector<WindowRecord> records;
  QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::StackingOrder);
  // The record holds 16-bit numbers. Values beyond them stop at the limit, 40000 becoming 32767,
  // where a plain conversion would wrap to a negative position.
  auto clamp = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  // Stacking order runs from back to front; walking it in reverse writes the top-most window
  // first, the order setUp() relies on.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    QMdiSubWindow* sub = *it;
    if (!dynamic_cast<CardFileWindow*>(sub->widget())) continue;
    WindowRecord r;
    r.title = sub->windowTitle().toStdString();
    r.minimized = sub->isMinimized();
    r.maximized = sub->isMaximized();
    QRect g = sub->geometry();
    r.left = clamp(g.x());
    r.top = clamp(g.y());
    r.width = clamp(g.width());
    r.height = clamp(g.height());
    r.kind = kCardFileWindowKind;
    records.push_back(r);
  }
  return records;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (endedAtOnce_) {
    event->accept();
    return;
  }
  // The layout has to be written while the windows are still open, as afterwards there is nothing
  // left to record. A failed write gives a warning but does not stop the closing.
  if (frame_.writeLayout(layoutPath(), layoutRecords()) != 0) {
    platform::Prompts().messageBox("Die Datei KV.CFG konnte nicht geschrieben werden.\rDie Fensteranordnung bleibt wie zuvor.",
                         "Korven", platform::BoxButtons::kOk, platform::BoxIcon::kWarning);
  }
  mdi_->closeAllSubWindows();
  // A window that is still there has refused to close, so the frame stays open too. Windows that
  // had already closed by then are not brought back.
  if (!mdi_->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  // The help is a top-level window without a parent and would otherwise stay on the screen after
  // the frame.
  if (help_) help_->close();
  event->accept();
}

// A second call does nothing. The flag is set before anything else, so a close event arriving
// later is accepted at once, without saving the layout or asking the card files. exit(1) makes the
// event loop return 1; it does not end the process on the spot.
void MainWindow::endAtOnce() {
  if (endedAtOnce_) return;
  endedAtOnce_ = true;
  hide();
  if (help_) help_->hide();
  QCoreApplication::exit(1);
}

void MainWindow::bringForward() {
  // Only the minimised bit is removed, so a window that was maximised before comes back maximised.
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

// Serves four watched objects: the menu bar, the search field, the client and the MDI viewport.
// Returning true keeps the event from its receiver; whatever is not handled goes on to the base
// class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menuBar() && (event->type() == QEvent::Leave || event->type() == QEvent::FocusOut)) {
    bool open = false;
    for (QMenu* m : popups_) open = open || m->isVisible();
    if (!open) frame_.setHint(std::string());
  }
  if (watched == search_ && event->type() == QEvent::ShortcutOverride) {
    // The record clipboard's keys copy, cut and paste cards even while the quick-search field
    // has the focus (where a card file's window opens it); the field keeps Ctrl+C/X/V for its text.
    QKeyCombination keys = static_cast<QKeyEvent*>(event)->keyCombination();
    if (keys == QKeyCombination(Qt::CTRL, Qt::Key_Insert) || keys == QKeyCombination(Qt::SHIFT, Qt::Key_Insert) ||
        keys == QKeyCombination(Qt::SHIFT, Qt::Key_Delete)) {
      // Qt asks the focused widget through ShortcutOverride whether it wants the key for itself.
      // Swallowing the event before the line edit can accept it leaves the key to the shortcuts of
      // buildAccelerators(), so Ctrl+Insert arrives as CM_COPY.
      event->ignore();
      return true;
    }
  }
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab moves into the card list instead of to the next widget. Shift+Tab arrives as Key_Backtab
    // and keeps its normal effect.
    if (key->key() == Qt::Key_Tab) {
      frame_.focusList();
      return true;
    }
  }
  if ((watched == client_ || watched == mdi_->viewport()) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only the frame's own background counts: a click on a document window (its title bar,
    // its list) reaches here too when that window passes it on, and belongs to the window.
    auto* on = static_cast<QWidget*>(watched);
    bool background = on->childAt(mouse->position().toPoint()) == nullptr;
    bool press = event->type() == QEvent::MouseButtonPress;
    // The press must hit the background, but while the memory window is open a release counts
    // anywhere; otherwise letting go over a document window would leave it standing.
    if (mouse->button() == Qt::RightButton && (background || (!press && memoryWindow_))) {
      showFreeMemory(press);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Shows the window while the right button is held. A window still open is closed first, so two
// presses in a row do not leave one behind, and 0 in memoryWindow_ stands for none open.
void MainWindow::showFreeMemory(bool pressed) {
  if (memoryWindow_) {
    platform::Prompts().closeMessageWindow(memoryWindow_);
    memoryWindow_ = 0;
  }
  if (!pressed) return;
  // The German locale groups the digits with points: 1234567 appears as 1.234.567.
  QString bytes = QLocale(QLocale::German).toString(static_cast<qulonglong>(platform::FreeMemoryBytes()));
  memoryWindow_ = platform::Prompts().openMessageWindow(("Freier Speicher:\r" + bytes + " Bytes").toStdString());
}

void MainWindow::setSearchText(const std::string& text) {
  search_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // The cursor goes behind the text, so that the next letters typed continue it.
  search_->setCursorPosition(static_cast<int>(search_->text().size()));
  search_->setFocus();
}

void MainWindow::toolButtonChanged(int index) {
  // Only the changed button's cell is repainted; index 3 begins at three cell widths from the
  // left.
  toolBar_->update(QRect(index * kToolCellWidth, 0, kToolCellWidth, ToolBarWidget::kCellHeight));
  NotifyToolButtonChanged(toolBar_, index);
}

void MainWindow::statusChanged() {
  // A screen reader finds the four areas as named parts of the line (bars_accessible) and reads
  // them together as its description.
  const StatusLine& line = frame_.status();
  QStringList parts;
  // With 3 of 120 cards selected and the list title "Adressen" the description reads "3 von 120
  // ausgewählt, Adressen". An empty list and empty texts add no part, so no stray commas appear.
  if (line.count > 0) parts << QStringLiteral("%1 von %2 ausgewählt").arg(line.selected).arg(line.count);
  for (const std::string& text : {line.listTitle, line.hint})
    if (!text.empty()) parts << QString::fromStdString(text);
  status_->setAccessibleDescription(parts.join(QStringLiteral(", ")));
  // The notification follows the new description, so that a screen reader reacting to it finds the
  // present text.
  NotifyStatusLineChanged(status_);
  status_->update();
}

void MainWindow::closeFrame() {
  // The close is queued and runs from the event loop, after the command that asked for it has
  // returned; closing directly would run closeEvent() in the middle of that command.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::showHelp(int context) {
  // The window is made at the first request and reused afterwards. Without a parent it is a
  // separate window that does not have to stay above the frame.
  if (!help_) help_ = new HelpWindow(nullptr);
  help_->showContext(context);
}

void MainWindow::showAbout() {
  AboutDialog about(this);
  about.exec();
}

QPrinter& MainWindow::printer() {
  // One printer object is made on first use and kept, so what is chosen in printerSetup() still
  // holds for later callers of printer().
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void MainWindow::printerSetup() {
  QPrintDialog dialog(&printer(), this);
  dialog.setWindowTitle(QStringLiteral("Druckerinstallation"));
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  NamePrinterSetupButton(dialog);
  dialog.exec();
}

// Has to run after the dialog is constructed, when its buttons exist, and before it is shown. A
// dialog without Qt button boxes, such as a native one, is left as it is.
void NamePrinterSetupButton(QPrintDialog& dialog) {
  // This dialog only chooses and sets up the printer, so its accept button says "OK" and not
  // "Drucken" (the text Qt gives it, translated).
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
}

void MainWindow::windowCommand(int command) {
  switch (command) {
    case CM_ARRANGE_ICONS: arrangeIcons(); break;
    case CM_TILE: mdi_->tileSubWindows(); break;
    case CM_CASCADE: cascade(); break;
    case CM_CLOSE_ALL: mdi_->closeAllSubWindows(); break;
    default: break;
  }
}

// In an area 500 wide and 400 high, three icons of 200 by 30 go to (0, 370), (200, 370) and, as
// 400 + 200 exceeds 500, to (0, 340).
void MainWindow::arrangeIcons() {
  // Minimised windows in rows along the bottom of the client, left to right.
  int x = 0, y = mdi_->viewport()->height();
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized()) continue;
    QSize size = sub->size();
    // The test for x > 0 lets an icon wider than the whole area stay at the start of its row
    // instead of leaving an empty row beneath it.
    if (x > 0 && x + size.width() > mdi_->viewport()->width()) {
      x = 0;
      y -= size.height();
    }
    // Lifts the first row above the bottom edge by the height of its first icon; later rows have
    // already been moved up by the wrap.
    if (x == 0 && y == mdi_->viewport()->height()) y -= size.height();
    sub->move(x, y);
    x += size.width();
  }
}

}  // namespace shell
