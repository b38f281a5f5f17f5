/*
 * Drives a real main window through its actions, keys, mouse events and accessibility interfaces,
 * and checks what arrives at recording card-file windows, in the prompts and in the layout file on
 * disk. A fixture test first writes the files the start should find, then calls makeWindow(),
 * which runs the start, and then adds documents with openCard(). Commands travel from the widgets
 * through w.frame() to the active card file, while menu, tool-bar and status states are read back
 * the other way. The window, the scripted prompts and the temporary directory are shared through
 * the fixture and must be taken down in that order. The tests of the about box and of Qt's own
 * texts stand apart and need no main window.
 */
#include "shell/widgets/main_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include "engine/errors.h"
#include "engine/work_area.h"

#include <filesystem>
#include "fake_card_widget.h"
#include "shell/core/commands.h"
#include "shell/core/error_log.h"
#include "platform/prompt_service.h"
#include "shell/widgets/about_dialog.h"
#include "shell/widgets/bars.h"
#include "shell/widgets/help_window.h"
#include "resources/help_contexts.h"
#include "resources/strings.h"
#include "shell/widgets/translations.h"
#include "engine_test.h"

namespace {

using namespace shell;
using namespace platform;

class MainWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // This variable and the window's constructor argument name the same temporary directory, so a
    // test places its files with dir_.file() whichever of the two the program consults.
    setenv("KORVEN_WINDIR", dir_.path().c_str(), 1);
    SetPromptService(&prompts_);
  }
  void TearDown() override {
    // The window goes first, while the prompts and the directory it may still use exist. The
    // service pointer is cleared next, since prompts_ dies with the fixture, and the directory's
    // owner comes last.
    window_.reset();
    SetPromptService(nullptr);
    unsetenv("KORVEN_WINDIR");
    EngineTest::TearDown();
  }
  // Starts the program's frame. The opener has to be set before setUp(), which reopens the stored
  // card files through it, and KV.CFG must be on disk before this call. The window is shown and
  // active first because key and focus tests need an active window.
  MainWindow& makeWindow() {
    window_ = std::make_unique<MainWindow>(dir_.path());
    window_->setCardFileOpener([this](const std::string& path) -> QWidget* {
      // The path is noted before the outcome is decided, so opened_ lists failed attempts too,
      // while cards_ holds only windows that were made.
      opened_.push_back(path);
      if (path.find("gone") != std::string::npos) return nullptr;  // fails the card-file checks
      auto* w = new FakeCardWidget(path);
      cards_.push_back(w);
      return w;
    });
    window_->resize(1024, 768);
    window_->show();
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    window_->setUp();
    return *window_;
  }
  // Adds a card file without going through the opener, so opened_ stays as it was. The frame has
  // to be told separately: its tool bar goes by the count of opened files, not by the widgets in
  // the MDI area.
  FakeCardWidget* openCard(const std::string& path) {
    auto* w = new FakeCardWidget(path);
    window_->addDocumentWindow(w);
    cards_.push_back(w);
    window_->frame().cardFileOpened();
    return w;
  }
  // The second flag means maximised, set for b only; the four numbers are left, top, width and
  // height.
  std::vector<WindowRecord> threeRecords() {
    return {{dir_.file("a.dbf"), false, false, 10, 10, 300, 200, "", 0},
            {dir_.file("b.dbf"), false, true, 0, 0, 400, 300, "", 0},
            {dir_.file("c.dbf"), false, false, 40, 40, 300, 200, "", 0}};
  }

  ScriptedPromptService prompts_;
  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> opened_;
  // Plain pointers for looking at the fakes; nothing here deletes them.
  std::vector<FakeCardWidget*> cards_;
};

TEST_F(MainWindowTest, FrameHasItsTitleMenusAndBars) {
  MainWindow& w = makeWindow();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("KORVEN"));
  EXPECT_EQ(w.objectName(), QStringLiteral("Korvenmdiwindow"));
  const char* titles[] = {"&Datei", "&Bearbeiten", "&Einstellungen", "&Suche", "&Fenster", "&Hilfe"};
  // These positions are the ones other tests pass to popup(): 0 is the file menu, 3 the search
  // menu.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.popup(i)->title(), QString::fromUtf8(titles[i]));
  struct Item {
    int id;
    const char* text;
  } items[] = {{101, "&Neu"}, {102, "&Öffnen..."}, {110, "Drucker&installation..."}, {180, "Modem"},
               {111, "&Beenden"}, {203, "&Einfügen\tUmschalt+Einfg"}, {208, "Date&nsatzmarkierung löschen\tAlt+L"},
               {307, "&Listensortierung 2.Rang"}, {405, "Ge&löschte Datensätze"}, {24336, "Nebeneinander"},
               {24337, "Überlappend"}, {903, "Menü - &Befehle"}, {999, "&Info über..."}};
  for (const Item& item : items) {
    ASSERT_NE(w.action(item.id), nullptr) << item.id;
    // A tab in a menu text parts the label from the key shown at the right edge; it belongs to the
    // text and is compared with it.
    EXPECT_EQ(w.action(item.id)->text(), QString::fromUtf8(item.text));
  }
  EXPECT_EQ(w.searchField()->objectName(), QStringLiteral("111"));
  EXPECT_EQ(w.searchField()->geometry(), QRect(2, 2, 160, 25));
  EXPECT_EQ(w.letterBar()->geometry().y(), 30);
  QWidget* client = w.centralWidget();
  EXPECT_EQ(w.mdiArea()->geometry().top(), 56);
  // QRect::bottom() is the last row inside the rectangle, top + height - 1. In a client 700 high
  // the line ends at row 699, and the MDI area's bottom + 1 is the line's first row.
  EXPECT_EQ(w.statusLine()->geometry().bottom(), client->height() - 1);
  EXPECT_EQ(w.statusLine()->height(), 22);
  EXPECT_EQ(w.mdiArea()->geometry().bottom() + 1, w.statusLine()->geometry().top());
  auto x = w.statusLine()->areaPositions();
  EXPECT_EQ(x[0], 2);
  EXPECT_TRUE(x[0] < x[1] && x[1] < x[2] && x[2] < x[3]);
  // A long list title widens its area so it is not cut, up to half the line.
  const std::string title = "Geburtstage der n\xC3\xA4chsten 14 Tage";
  w.frame().showListTitle(title);
  x = w.statusLine()->areaPositions();
  const int needed = w.statusLine()->fontMetrics().horizontalAdvance(QString::fromStdString(title));
  // x[2] to x[3] is the list area. It must hold the whole title or, for a title too long, reach
  // the middle of the line; the smaller of the two is what can be demanded.
  EXPECT_GE(x[3] - x[2], std::min(needed, w.statusLine()->width() / 2 - x[2]));
  EXPECT_LE(x[3], std::max(w.statusLine()->width() / 2, 282));
}

TEST_F(MainWindowTest, WithoutACardFileEditSettingsAndSearchAreGrayed) {
  MainWindow& w = makeWindow();
  for (int position : {0, 1, 2, 3}) {
    // Emitting the signal runs what the window does when a menu opens, without a popup on the
    // screen that would take the input.
    emit w.popup(position)->aboutToShow();
  }
  for (int id : {103, 104, 105, 106, 107, 108, 201, 202, 203, 204, 205, 206, 207, 208, 209, 301, 302, 303, 304,
                 305, 306, 307, 401, 402, 403, 404, 405})
    EXPECT_FALSE(w.action(id)->isEnabled()) << id;
  for (int id : {101, 102, 110, 111, 180, 901, 999}) EXPECT_TRUE(w.action(id)->isEnabled()) << id;

  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  // These are plain fields of the fake and changing them notifies nobody, so the menus are asked
  // to refresh again below before their items are read.
  card->selected = 2;
  card->count = 5;
  for (int position : {0, 1, 2, 3}) emit w.popup(position)->aboutToShow();
  for (int id : {103, 108, 201, 202, 204, 205, 206, 207, 208, 301, 307, 401, 405})
    EXPECT_TRUE(w.action(id)->isEnabled()) << id;
  EXPECT_FALSE(w.action(203)->isEnabled());  // the record clipboard is empty
  EXPECT_FALSE(w.action(209)->isEnabled());
}

TEST_F(MainWindowTest, ToolBarFollowsTheCountOfOpenCardFiles) {
  MainWindow& w = makeWindow();
  const ToolBarModel& bar = w.frame().toolBar();
  // Reads all 18 cells at once: 0 is enabled, 2 disabled and 3 a gap. The gaps are cells 1 and 14.
  auto states = [&] {
    std::vector<int> s;
    for (int i = 0; i < 18; ++i) s.push_back(bar.button(i).state);
    return s;
  };
  EXPECT_EQ(states(), (std::vector<int>{2, 3, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2}));
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  // Cell 7, deleting, stays disabled because the fake has nothing selected. Cells 15 to 17 depend
  // on entries for other programs, not on an open card file.
  EXPECT_EQ(states(), (std::vector<int>{0, 3, 0, 0, 0, 0, 2, 2, 0, 0, 0, 2, 0, 0, 3, 2, 2, 2}));

  // A click on "Neuen Datensatz erstellen" reaches the card-file window.
  QTest::mouseClick(w.toolBarWidget(), Qt::LeftButton, {}, QPoint(2 * 26 + 13, 13));
  EXPECT_EQ(card->calls("newRecord"), 1u);
  // A disabled button does nothing.
  QTest::mouseClick(w.toolBarWidget(), Qt::LeftButton, {}, QPoint(7 * 26 + 13, 13));
  EXPECT_TRUE(card->calls("deleteSelected") == 0);

  // The widget is still in the MDI area; lowering the count alone must bring back the first
  // states.
  w.frame().cardFileClosed();
  EXPECT_EQ(states(), (std::vector<int>{2, 3, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2}));
}

// A screen reader finds each drawn tool-bar button by its hint, with its state, and can press it.
TEST_F(MainWindowTest, ScreenReadersSeeEveryToolButtonByItsHint) {
  MainWindow& w = makeWindow();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.toolBarWidget());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::ToolBar);
  EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Werkzeugleiste"));
  ASSERT_EQ(bar->childCount(), 16);  // 18 cells less the two gaps
  // Finds a button by the name a screen reader would speak, or returns null, which the callers
  // check before use.
  auto byName = [&](const char* name) -> QAccessibleInterface* {
    for (int i = 0; i < bar->childCount(); ++i)
      if (bar->child(i)->text(QAccessible::Name) == QString::fromUtf8(name)) return bar->child(i);
    return nullptr;
  };
  for (int i = 0; i < bar->childCount(); ++i) {
    QAccessibleInterface* button = bar->child(i);
    EXPECT_EQ(button->role(), QAccessible::Button) << i;
    EXPECT_FALSE(button->text(QAccessible::Name).isEmpty()) << i;
    EXPECT_EQ(button->parent(), bar);
    EXPECT_EQ(bar->indexOfChild(button), i);
    // Parent, index and position must all lead to the same object, since a reader may move by any
    // of them. Both rect() and childAt() work in screen coordinates.
    EXPECT_EQ(bar->childAt(button->rect().center().x(), button->rect().center().y()), button) << i;
  }
  EXPECT_EQ(bar->child(0)->text(QAccessible::Name), QStringLiteral("Eingabefeld löschen"));
  // Children are numbered without the gaps: child 1 is cell 2, child 13 is cell 15 and child 15 is
  // cell 17.
  EXPECT_EQ(bar->child(15)->text(QAccessible::Name), QString::fromUtf8("Aufruf von Sunmeadow´s Eilbriefprogramm"));

  QAccessibleInterface* newRecord = byName("Neuen Datensatz erstellen");
  ASSERT_NE(newRecord, nullptr);
  EXPECT_TRUE(newRecord->state().disabled);
  EXPECT_FALSE(byName("Telefonnummer wählen")->state().disabled);
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  // The interface was fetched before the card file was opened, so its state has to be worked out
  // at each question and not kept from its creation.
  EXPECT_FALSE(newRecord->state().disabled);
  EXPECT_EQ(newRecord->rect().topLeft(), w.toolBarWidget()->mapToGlobal(QPoint(2 * 26, 0)));

  // Pressing through the interface is a click: the command reaches the card-file window, and a
  // disabled button does nothing.
  newRecord->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(card->calls("newRecord"), 1u);
  // The press is over when doAction() returns; a button left in the pressed state would look held
  // down.
  EXPECT_FALSE(newRecord->state().pressed);
  QAccessibleInterface* remove = byName("Datensatz löschen");
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->state().disabled);
  // A disabled button offers no action, but a client can still ask for one by name, so the call
  // itself has to be refused as well.
  EXPECT_TRUE(remove->actionInterface()->actionNames().isEmpty());
  remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(card->calls("deleteSelected") == 0);
}

// The status line's four areas are named texts that follow what the line shows.
TEST_F(MainWindowTest, ScreenReadersReadTheStatusLineAreas) {
  MainWindow& w = makeWindow();
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(w.statusLine());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->role(), QAccessible::StatusBar);
  ASSERT_EQ(line->childCount(), 4);
  // Collects the names afresh on each call and checks the role of each area on the way.
  auto names = [&] {
    QStringList n;
    for (int i = 0; i < line->childCount(); ++i) {
      EXPECT_EQ(line->child(i)->role(), QAccessible::StaticText);
      n << line->child(i)->text(QAccessible::Name);
    }
    return n;
  };
  // An area without a value is named by its label alone, without a colon. The hint already has its
  // starting text.
  EXPECT_EQ(names(), (QStringList{"Ausgewählt", "Einträge", "Liste", "Hinweis: Menü aktiv"}));
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  w.frame().showListTitle(card->listTitle());
  w.frame().showCounts(2, 12);
  // 12 * 26 + 5 = 317 lies in cell 12. Hovering sets the hint, which must then be heard in the
  // fourth area.
  QTest::mouseMove(w.toolBarWidget(), QPoint(12 * 26 + 5, 10));
  EXPECT_EQ(names(), (QStringList{"Ausgewählt: 2", "Einträge: 12", "Liste: Indexsuche", "Hinweis: Listendruck"}));
  // Each area lies where the line draws it, left to right.
  auto x = w.statusLine()->areaPositions();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(line->child(i)->rect().left(), w.statusLine()->mapToGlobal(QPoint(x[static_cast<size_t>(i)], 0)).x());
}

TEST_F(MainWindowTest, SiblingEntriesEnableTheirButtons) {
  // Has to be written before the window starts. Only two of the three sibling programs have an
  // entry, so cell 16 stays disabled; the test creates no programs at these paths, the entry is
  // enough.
  WriteFileBytes(dir_.file("sunmeadw.ini"), "[Programme]\r\nEtikettwerk=/opt/ew\r\nEilbrief=/opt/eb\r\n");
  MainWindow& w = makeWindow();
  EXPECT_EQ(w.frame().toolBar().button(15).state, kToolEnabled);
  EXPECT_EQ(w.frame().toolBar().button(16).state, kToolDisabled);
  EXPECT_EQ(w.frame().toolBar().button(17).state, kToolEnabled);
}

TEST_F(MainWindowTest, QuickSearchFieldSendsItsTextAndTakesTheWindowsText) {
  MainWindow& w = makeWindow();
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  w.searchField()->setFocus();
  // The typed text is passed along with the key, because a key code alone does not say whether a
  // letter is capital.
  QTest::sendKeyEvent(QTest::Click, w.searchField(), Qt::Key_M, QStringLiteral("M"), Qt::ShiftModifier);
  QTest::sendKeyEvent(QTest::Click, w.searchField(), Qt::Key_Udiaeresis, QString::fromUtf8("ü"), Qt::NoModifier);
  QCoreApplication::processEvents();
  // Each key sends the whole content of the field, not just the new letter.
  EXPECT_EQ(card->received, (std::vector<std::string>{"indexSearch M", "indexSearch Mü"}));

  w.frame().setSearchText("MUELLER");
  EXPECT_EQ(w.searchField()->text(), QStringLiteral("MUELLER"));
  // Behind the seven letters, so that further typing continues the text instead of going in front
  // of it.
  EXPECT_EQ(w.searchField()->cursorPosition(), 7);
  // Lets a search that was only queued arrive, or the count below would prove nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(card->received.size(), 2u);  // setting the text sends nothing back

  // Tab leaves the field for the card file's list, not for the next widget in Qt's focus order.
  QTest::keyClick(w.searchField(), Qt::Key_Tab);
  EXPECT_EQ(card->calls("focusList"), 1u);
}

TEST_F(MainWindowTest, LetterBarAndMenuCommandsReachTheActiveWindow) {
  MainWindow& w = makeWindow();
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  QTest::mouseClick(w.letterBar()->findChild<QWidget*>(QStringLiteral("letterK")), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(card->received, std::vector<std::string>{"letterSearch K"});
  w.action(CM_SEARCH_NEXT)->trigger();
  EXPECT_EQ(card->received, (std::vector<std::string>{"letterSearch K", "continueSearch"}));
  // The fake has two base classes, so its CardFileWindow part has another address than its QWidget
  // part; the cast picks the part that the frame keeps.
  EXPECT_EQ(w.frame().activeCardFile(), static_cast<CardFileWindow*>(card));
}

TEST_F(MainWindowTest, AcceleratorsFollowTheMenuState) {
  makeWindow();
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  card->setFocus();
  QTest::keyClick(card, Qt::Key_Insert);
  EXPECT_EQ(card->calls("newRecord"), 1u);
  QTest::keyClick(card, Qt::Key_Delete);
  EXPECT_TRUE(card->calls("deleteSelected") == 0);  // nothing selected
  // No menu is opened between this change and the key press, so the key must check the current
  // selection itself and not rely on the state the menu last showed.
  card->selected = 1;
  card->count = 1;
  QTest::keyClick(card, Qt::Key_Delete);
  EXPECT_EQ(card->calls("deleteSelected"), 1u);
  QTest::keyClick(card, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(card->calls("markSelected"), 1u);
}

// The menus name the keys of their items; the keys every program uses for the clipboard reach
// the record clipboard from the list and stay the text's own in the quick-search field.
TEST_F(MainWindowTest, MenusShowTheirKeysAndTheCommonClipboardKeysReachTheList) {
  MainWindow& w = makeWindow();
  const std::pair<int, const char*> shown[] = {{CM_CUT, "&Ausschneiden\tUmschalt+Entf"},
                                               {CM_COPY, "&Kopieren\tStrg+Einfg"},
                                               {CM_DELETE, "&Löschen\tEntf"},
                                               {CM_HELP_INDEX, "Inde&x\tF1"},
                                               {CM_FIND_DUPLICATES, "D&ubletten suchen..."}};
  for (const auto& [id, text] : shown) EXPECT_EQ(w.action(id)->text(), QString::fromUtf8(text)) << id;
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  int copies = 0, cuts = 0, pastes = 0;
  // Handlers set here take over the three commands, so the test counts calls without touching a
  // real record clipboard.
  w.frame().setCommandHandler(CM_COPY, [&] { ++copies; });
  w.frame().setCommandHandler(CM_CUT, [&] { ++cuts; });
  w.frame().setCommandHandler(CM_PASTE, [&] { ++pastes; });
  card->selected = 1;
  card->count = 1;
  // Cut and copy need a selected record and paste a filled clipboard; without these the keys would
  // be ignored as disabled commands.
  w.frame().setClipboardFilled(true);
  card->setFocus();
  QTest::keyClick(card, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(card, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(card, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(pastes, 1);
  w.searchField()->setFocus();
  w.searchField()->setText(QStringLiteral("Mü"));
  w.searchField()->selectAll();
  // The same key that cut a record above now belongs to the field with the focus: the text goes
  // and the count of record cuts stays at 1.
  QTest::keyClick(w.searchField(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(w.searchField()->text(), QString());  // cut as text
}

// In the quick-search field the record clipboard's keys still reach the card file; Delete stays
// the field's own key.
TEST_F(MainWindowTest, RecordClipboardKeysWorkFromTheQuickSearchField) {
  MainWindow& w = makeWindow();
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  int copies = 0, cuts = 0;
  w.frame().setCommandHandler(CM_COPY, [&] { ++copies; });
  w.frame().setCommandHandler(CM_CUT, [&] { ++cuts; });
  card->selected = 1;
  card->count = 1;
  w.searchField()->setFocus();
  w.searchField()->setText(QStringLiteral("Mü"));
  // Ctrl+Insert and Shift+Delete go to the record clipboard even from the field, unlike Ctrl+X,
  // which the field keeps for its text.
  QTest::keyClick(w.searchField(), Qt::Key_Insert, Qt::ControlModifier);
  QTest::keyClick(w.searchField(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(w.searchField()->text(), QStringLiteral("Mü"));  // not cut as text
  // setText() leaves the cursor at the end, where Delete has nothing to remove. From position 0 it
  // takes the "M".
  w.searchField()->setCursorPosition(0);
  QTest::keyClick(w.searchField(), Qt::Key_Delete);
  EXPECT_EQ(w.searchField()->text(), QStringLiteral("ü"));
  EXPECT_TRUE(card->calls("deleteSelected") == 0);
}

TEST_F(MainWindowTest, MenuAndToolHintsShowInTheStatusLine) {
  MainWindow& w = makeWindow();
  EXPECT_EQ(w.frame().status().hint, "Menü aktiv");
  emit w.action(CM_MODEM_SETUP)->hovered();
  EXPECT_EQ(w.frame().status().hint, "Setup für Modem");
  // Closing any menu clears the hint, even one set by an item of a different menu: here the modem
  // item's hint goes with the edit menu.
  emit w.popup(1)->aboutToHide();
  EXPECT_EQ(w.frame().status().hint, "");
  // A title's hint goes when the mouse leaves the bar with no menu open.
  emit w.menuBar()->hovered(w.popup(0)->menuAction());
  EXPECT_EQ(w.frame().status().hint, "Kartei anlegen, öffnen, speichern, drucken, Daten austauschen");
  // A hand-made event, because the test never puts the real pointer on the menu bar.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w.menuBar(), &leave);
  EXPECT_EQ(w.frame().status().hint, "");
  // 3 * 26 + 5 = 83 falls into cell 3, which is enabled without a card file; the hint follows the
  // pointer and needs no click.
  QTest::mouseMove(w.toolBarWidget(), QPoint(3 * 26 + 5, 10));
  EXPECT_EQ(w.frame().status().hint, "Telefonnummer wählen");
}

TEST_F(MainWindowTest, RightButtonShowsFreeMemoryWhileHeld) {
  MainWindow& w = makeWindow();
  // QMdiArea is a scroll area, so mouse events for its empty background arrive at the viewport and
  // not at the area itself.
  QTest::mousePress(w.mdiArea()->viewport(), Qt::RightButton, {}, QPoint(100, 100));
  ASSERT_EQ(prompts_.openWindows().size(), 1u);
  const auto& asked = prompts_.asked().back();
  // rfind() with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(asked.text.rfind("Freier Speicher:\r", 0), 0u);
  EXPECT_NE(asked.text.find(" Bytes"), std::string::npos);
  QTest::mouseRelease(w.mdiArea()->viewport(), Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_TRUE(prompts_.openWindows().empty());

  // A right click on a document window is that window's (its title bar opens the window
  // menu, which takes the release): no free-memory window may open and stay behind.
  FakeCardWidget* card = openCard(dir_.file("kunden.dbf"));
  QMdiSubWindow* sub = w.mdiArea()->subWindowList().front();
  size_t before = prompts_.asked().size();
  QTest::mousePress(card, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(card, Qt::RightButton, {}, QPoint(10, 10));
  // A point in the title bar: 4 pixels down, and a third of the way across to stay clear of the
  // icon at the left and the buttons at the right.
  QPoint title(sub->width() / 3, 4);
  QTest::mousePress(sub, Qt::RightButton, {}, title);
  // An open window menu would hold the mouse and take the events of whatever follows.
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  EXPECT_TRUE(prompts_.openWindows().empty());
  EXPECT_EQ(prompts_.asked().size(), before);
}

TEST_F(MainWindowTest, LayoutReopensThreeCardFilesMaximisingFromTheSecondOn) {
  // Written before makeWindow(), since the layout is read once during the start.
  ASSERT_EQ(WriteKvCfg(dir_.file("KV.CFG"), ModemSettings{}, threeRecords()), 0);
  MainWindow& w = makeWindow();
  EXPECT_EQ(opened_, (std::vector<std::string>{dir_.file("a.dbf"), dir_.file("b.dbf"), dir_.file("c.dbf")}));
  QList<QMdiSubWindow*> subs = w.mdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 3);
  EXPECT_FALSE(subs[0]->isMaximized());
  EXPECT_EQ(subs[0]->geometry(), QRect(10, 10, 300, 200));
  // The third was stored as a normal window: it follows the maximised second one.
  EXPECT_TRUE(subs[2]->isMaximized());
  EXPECT_EQ(subs[2]->windowTitle(), QString::fromStdString(dir_.file("c.dbf")));
}

TEST_F(MainWindowTest, NewWindowsAndTheCascadeGetAUsableSize) {
  MainWindow& w = makeWindow();
  // The viewport is the space the sub-windows really have, without the area's frame.
  QSize client = w.mdiArea()->viewport()->size();
  std::vector<QMdiSubWindow*> subs;
  for (const char* name : {"a.dbf", "b.dbf", "c.dbf"}) {
    openCard(dir_.file(name));
    // A newly added window becomes active, which is how its sub-window is found here.
    subs.push_back(w.mdiArea()->activeSubWindow());
  }
  // Each new window stands one step further in, at least two thirds of the client in size.
  for (QMdiSubWindow* sub : subs) {
    QRect g = sub->geometry();
    EXPECT_GE(g.width(), client.width() * 2 / 3) << g.width();
    EXPECT_GE(g.height(), client.height() * 2 / 3) << g.height();
    EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(g));
  }
  EXPECT_LT(subs[0]->geometry().left(), subs[1]->geometry().left());
  EXPECT_LT(subs[1]->geometry().top(), subs[2]->geometry().top());

  // Überlappend: the active window stays active and in front, bottom-right of the others;
  // the stack reaches the client's bottom-right corner.
  w.mdiArea()->setActiveSubWindow(subs[0]);
  w.frame().command(CM_CASCADE);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.mdiArea()->activeSubWindow(), subs[0]);
  // Stacking order runs from back to front, so the last entry is the window on top.
  EXPECT_EQ(w.mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), subs[0]);
  QRect front = subs[0]->geometry();
  // QRect::right() is inclusive: in a client 1000 wide the last column is 999.
  EXPECT_EQ(front.right(), client.width() - 1);
  EXPECT_EQ(front.bottom(), client.height() - 1);
  for (QMdiSubWindow* sub : {subs[1], subs[2]}) {
    EXPECT_EQ(sub->size(), front.size());
    EXPECT_LT(sub->geometry().left(), front.left());
  }
  EXPECT_GE(front.width(), client.width() * 2 / 3);
}

TEST_F(MainWindowTest, FailingRecordsAreSkippedAndForeignKindsIgnored) {
  std::vector<WindowRecord> records = threeRecords();
  // The name makes the test's opener return null. The start must go on to the next record: the
  // path is in opened_, but no window comes of it.
  records[0].title = dir_.file("gone.dbf");
  records[2].kind = 1;  // a folder window: not reopened
  ASSERT_EQ(WriteKvCfg(dir_.file("KV.CFG"), ModemSettings{}, records), 0);
  MainWindow& w = makeWindow();
  EXPECT_EQ(opened_, (std::vector<std::string>{dir_.file("gone.dbf"), dir_.file("b.dbf")}));
  EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
}

TEST_F(MainWindowTest, ClosingWritesTheLayoutTopMostFirst) {
  MainWindow& w = makeWindow();
  // Modem settings and windows share one file, so closing has to write both.
  w.frame().modem().Port = "COM2";
  openCard(dir_.file("erste.dbf"));
  FakeCardWidget* second = openCard(dir_.file("zweite.dbf"));
  QMdiSubWindow* secondSub = w.mdiArea()->subWindowList(QMdiArea::CreationOrder)[1];
  secondSub->setGeometry(20, 30, 320, 240);
  // Activating also raises the window, which decides its place in the file: the record at index 0
  // is the front one.
  w.mdiArea()->setActiveSubWindow(secondSub);
  (void)second;
  // close() returns true only when the close event was accepted; the layout is written in the
  // course of it.
  EXPECT_TRUE(w.close());
  KvCfgContents read = ReadKvCfg(dir_.file("KV.CFG"));
  ASSERT_TRUE(read.modemRead);
  EXPECT_EQ(read.modem.Port, "COM2");
  ASSERT_EQ(read.windows.size(), 2u);
  EXPECT_EQ(read.windows[0].title, dir_.file("zweite.dbf"));
  EXPECT_EQ(read.windows[0].left, 20);
  EXPECT_EQ(read.windows[0].top, 30);
  EXPECT_EQ(read.windows[0].width, 320);
  EXPECT_EQ(read.windows[0].height, 240);
  EXPECT_EQ(read.windows[1].title, dir_.file("erste.dbf"));
  // The documents are gone by now, so their records must have been collected before the
  // sub-windows were closed.
  EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

// Closing and starting again keeps the order of the windows: the one in front stays in front
// and active, the layout file comes out the same.
TEST_F(MainWindowTest, ReopenedWindowsKeepTheirStackingOrder) {
  std::vector<WindowRecord> records = {{dir_.file("oben.dbf"), false, false, 40, 40, 300, 200, "", 0},
                                       {dir_.file("mitte.dbf"), false, false, 20, 20, 300, 200, "", 0},
                                       {dir_.file("unten.dbf"), false, false, 0, 0, 300, 200, "", 0}};
  ASSERT_EQ(WriteKvCfg(dir_.file("KV.CFG"), ModemSettings{}, records), 0);
  MainWindow& w = makeWindow();
  // Files are opened in the order of their records, which by itself would leave the last one on
  // top. The start has to restack them so that the first record ends at the back of this list,
  // that is, in front.
  QList<QMdiSubWindow*> stack = w.mdiArea()->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(stack.size(), 3);
  EXPECT_EQ(stack[2]->windowTitle(), QString::fromStdString(dir_.file("oben.dbf")));
  EXPECT_EQ(stack[0]->windowTitle(), QString::fromStdString(dir_.file("unten.dbf")));
  EXPECT_EQ(w.mdiArea()->activeSubWindow(), stack[2]);
  std::vector<WindowRecord> again = w.layoutRecords();
  ASSERT_EQ(again.size(), 3u);
  // Reading and collecting must be exact inverses, or the windows would change places or drift
  // with every start.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again[i], records[i]) << i;
}

TEST_F(MainWindowTest, CancelInTheFileErrorPromptEndsWithoutTouchingTheLayout) {
  ASSERT_EQ(WriteKvCfg(dir_.file("KV.CFG"), ModemSettings{}, threeRecords()), 0);
  std::string before = ReadFileBytes(dir_.file("KV.CFG"));
  MainWindow& w = makeWindow();
  FileErrorHook::Options options;
  options.endProgram = [&w] { w.endAtOnce(); };
  InstallFileErrorHook(options);
  // The answer has to be queued beforehand, as the prompt is asked and answered within
  // ReportDbError().
  prompts_.queue(kIdCancel);
  engine::ReportDbError(5, "Dateizugriff verweigert [Use]");
  EXPECT_TRUE(w.endedAtOnce());
  EXPECT_FALSE(w.isVisible());
  // An ordinary close writes the layout. After endAtOnce() it must not, which the comparison of
  // the file's bytes shows.
  w.close();
  EXPECT_EQ(ReadFileBytes(dir_.file("KV.CFG")), before);
  // Cancelling does not keep the error out of the log.
  EXPECT_NE(ReadFileBytes(dir_.file("Error.txt")).find("[Use]"), std::string::npos);
  // Ending at once asked the application to quit; let that request run its course, or every
  // later dialog of this test program would end as soon as it opens.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
}

TEST_F(MainWindowTest, BringForwardRestoresAMinimisedFrame) {
  MainWindow& w = makeWindow();
  w.showMinimized();
  ASSERT_TRUE(w.isMinimized());
  w.bringForward();
  EXPECT_FALSE(w.isMinimized());
  EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, HelpOpensAtItsContext) {
  MainWindow& w = makeWindow();
  w.action(CM_HELP_KEYS)->trigger();
  ASSERT_NE(w.helpWindow(), nullptr);
  EXPECT_TRUE(w.helpWindow()->isVisible());
  // The context number is the name of an anchor in the help page, so it shows up as the fragment
  // of the browser's address.
  EXPECT_EQ(w.helpWindow()->browser()->source().fragment(), QStringLiteral("101"));
  EXPECT_TRUE(w.helpWindow()->browser()->toPlainText().contains(QStringLiteral("Tastenkombinationen")));
  EXPECT_FALSE(w.helpWindow()->isModal());

  // Asked from a modal dialog, the help stands above it and is not shut out by it; from the
  // frame again it leaves the frame usable.
  QDialog dialog(&w);
  dialog.setModal(true);
  // show() rather than exec(), which would not return until the dialog closed; setModal() still
  // makes it block the frame.
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  w.showHelp(102);
  EXPECT_TRUE(w.helpWindow()->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), w.helpWindow());
  // The help stands on top as the active modal window, so it is closed before the dialog below it.
  w.helpWindow()->close();
  dialog.close();
  // The window was made modal for the dialog; opened from the frame it has to drop that again, or
  // it would lock the frame.
  w.showHelp(101);
  EXPECT_FALSE(w.helpWindow()->isModal());
}

// The help file as shipped: every context the program opens has one anchor followed by a
// section with text, every menu command is described, and every numbered message is explained.
TEST_F(MainWindowTest, HelpCoversEveryContextMenuCommandAndMessage) {
  MainWindow& w = makeWindow();
  QFile file(QStringLiteral(":/help/korven.html"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  const QRegularExpression headingEnd(QStringLiteral("</h[1-3]>")), heading(QStringLiteral("<h[1-3][ >]"));
  for (int context : resources::kHelpContexts) {
    const QString anchor = QStringLiteral("<a name=\"%1\">").arg(context);
    const qsizetype at = html.indexOf(anchor);
    ASSERT_GE(at, 0) << "no anchor for help context " << context;
    // A browser jumps to one place only, so a second anchor of the same name would leave one
    // section out of reach.
    EXPECT_EQ(html.indexOf(anchor, at + 1), -1) << "help context " << context << " twice";
    // The section's text runs from the end of its own heading to the start of the next one, so the
    // heading does not count towards the length.
    const qsizetype body = html.indexOf(headingEnd, at);
    const qsizetype next = html.indexOf(heading, body);
    QTextDocument section;
    // The last section has no heading after it; a length of -1 makes mid() take everything to the
    // end. The text is turned into plain form so that tags do not count.
    section.setHtml(html.mid(body, next < 0 ? -1 : next - body));
    EXPECT_GT(section.toPlainText().simplified().size(), 100) << "help context " << context << " opens a bare page";
  }
  QTextDocument whole;
  whole.setHtml(html);
  const QString text = whole.toPlainText().simplified();
  int commands = 0;
  for (QMenu* menu : w.menuBar()->findChildren<QMenu*>()) {
    for (QAction* a : menu->actions()) {
      // Menu entries without a command number carry 0 as data; together with separators and
      // submenus they have nothing to describe.
      if (a->isSeparator() || a->menu() || a->data().toInt() == 0) continue;
      // Reduces a menu text to the words a reader sees: "&Kopieren\tStrg+Einfg" becomes "Kopieren"
      // and "&Öffnen..." becomes "Öffnen".
      const QString name = a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
      EXPECT_TRUE(text.contains(name)) << "menu command not in the help: " << name.toStdString();
      ++commands;
    }
  }
  // Guards the loop itself: if no menus were found, it would pass without having checked anything.
  EXPECT_GE(commands, 40);
  for (int id = 2000; id < 2100; ++id) {
    // The numbers have gaps; only those with a text need an anchor such as "m2000".
    if (!resources::HasString(id)) continue;
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"m%1\"").arg(id))) << "message " << id << " not explained";
  }
}

TEST(AboutBox, ShowsNameVersionAndMovingCredits) {
  AboutDialog about(nullptr);
  EXPECT_EQ(about.objectName(), QStringLiteral("DLG_INFO"));
  QString labels;
  // The bar between the labels keeps a match from running across two of them.
  for (QLabel* l : about.findChildren<QLabel*>()) labels += l->text() + "|";
  EXPECT_TRUE(labels.contains(QStringLiteral("Version 1.1")));
  EXPECT_TRUE(labels.contains(QString::fromUtf8("Sunmeadow´s Korven")));
  CreditsView* credits = about.findChild<CreditsView*>();
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(credits->lines().front(), QString::fromUtf8("Sunmeadow´s Korven"));
  const int before = credits->offset();
  // The credits move on their timer: wait for them to move rather than for a fixed time.
  QElapsedTimer t;
  t.start();
  while (credits->offset() == before && t.elapsed() < 5000) QTest::qWait(10);
  // If the five seconds pass without movement the loop ends all the same, and this line reports
  // the failure.
  EXPECT_GT(credits->offset(), before);
}

}  // namespace

namespace {

// The file dialogs and input fields come from Qt: their own texts must be German too.
TEST(QtTexts, QtsOwnTextsAreGerman) {
  // Stops here when the translation cannot be loaded, since each comparison below would fail for
  // that one reason.
  ASSERT_TRUE(shell::InstallGermanTexts()) << "qt6-translations-l10n (qtbase_de.qm) missing";
  struct Case {
    const char* context;
    const char* english;
    const char* german;
  } cases[] = {{"QFileSystemModel", "Date Modified", "Änderungsdatum"},
               {"QFileSystemModel", "Size", "Größe"},
               {"QWidgetTextControl", "&Copy", "&Kopieren"},
               {"QLineEdit", "&Undo", "&Rückgängig"},
               {"QPlatformTheme", "Cancel", "Abbrechen"}};
  for (const Case& c : cases)
    EXPECT_EQ(QCoreApplication::translate(c.context, c.english).toStdString(), c.german) << c.english;
  // A default-constructed QLocale is the program's default, so dates and numbers follow German
  // habits too, not just the texts.
  EXPECT_EQ(QLocale().language(), QLocale::German);
}

TEST_F(MainWindowTest, PrinterSetupConfirmsWithOk) {
  InstallGermanTexts();  // as the program runs: Qt names the button "Drucken"
  QPrinter printer;
  QPrintDialog dialog(&printer);
  NamePrinterSetupButton(dialog);
  QStringList texts;
  // The ampersand only marks the access key and can stand before any letter, so it is removed
  // before comparing.
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) texts << b->text().remove(QLatin1Char('&'));
  EXPECT_TRUE(texts.contains(QStringLiteral("OK"))) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(texts.contains(QStringLiteral("Drucken")));
  // Checks the English label as well, so the test also catches a button that was neither
  // translated nor renamed.
  EXPECT_FALSE(texts.contains(QStringLiteral("Print")));
}

}  // namespace
