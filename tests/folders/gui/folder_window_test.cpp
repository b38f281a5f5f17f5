/*
 * Drives the folder window, the shelf and options dialogs and the spine rows with clicks, keys and
 * focus changes, then checks the widgets and what reached the table or the settings. Most window
 * tests first put documents into table_ under a folder and an owner, then open a FolderWindow on
 * the same pair, so both sides look at the same entries. Answers to prompts, and the callback that
 * handles a modal window, must be queued before the click that needs them.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/folder_fixture.h"
#include "base/charset.h"
#include "folders/ui/folder_options_dialog.h"
#include "folders/ui/folder_spine.h"
#include "folders/ui/folder_window.h"
#include "folders/ui/wiring.h"
#include "folders/ui/qt_folder_host.h"
#include "folders/ui/shelf_dialog.h"
#include "platform/prompt_service.h"

namespace {

using folders::BinderSetup;
using folders::Page;
using folders::ui::FolderWindow;
using folders::ui::TabPicture;

class FolderWindowTest : public FolderTest {
 protected:
  // Waits until the window is active, because the focus checks in the tests mean nothing in an
  // inactive one. If the wait fails, the failure is recorded and the window is returned all the
  // same, so the test goes on.
  std::unique_ptr<FolderWindow> Open(int folder, int32_t owner, const std::string& commandLine = "") {
    BinderSetup s;
    s.folder = folder;
    s.owner = owner;
    s.definition = {"Briefe", commandLine, "*.*", ""};
    auto w = std::make_unique<FolderWindow>(*table_, host_, s);
    w->show();
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return w;
  }
  // Every control of a window has a name a screen reader can say.
  static void ExpectAllNamed(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
      // isVisibleTo asks whether the widget would show once the window does. The check therefore
      // also works on the options dialog, which its test never shows. Widgets that take no focus
      // are left out.
      if (!w->isVisibleTo(window) || w->focusPolicy() == Qt::NoFocus) continue;
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      // A failed assertion leaves only this helper; the calling test carries on.
      ASSERT_TRUE(a);
      EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
  }
};

TEST_F(FolderWindowTest, OpensOnTheFirstDocumentWithTheButtonsItNeeds) {
  table_->AddDocument(1, 2, "/tmp/a.txt");
  table_->AddDocument(1, 2, "/tmp/b.txt");
  auto w = Open(1, 2);
  EXPECT_EQ(w->windowTitle(), "Briefe");
  EXPECT_EQ(w->view()->list()->count(), 2);
  EXPECT_EQ(w->view()->list()->currentRow(), 0);
  EXPECT_EQ(w->view()->geometry(), QRect(72, 10, 430, 292));
  // Measured from the parent's corner, the list spans x 244 to 389 and the memo 40 to 190, so the
  // two do not overlap; both are 258 high.
  EXPECT_EQ(w->view()->list()->geometry(), QRect(430 - 186, 18, 145, 292 - 34));
  EXPECT_EQ(w->view()->memo()->geometry(), QRect(40, 17, 150, 292 - 34));
  for (int id : {302, 300, 301, 303, 304, 305, 1}) {
    // Must come before the next check, which would otherwise go through a null pointer.
    ASSERT_TRUE(w->button(id)) << id;
    EXPECT_TRUE(w->button(id)->isEnabled()) << id;
  }
  ExpectAllNamed(w.get());

  auto empty = Open(3, 2);
  // With no document there is nothing to open (302) or take out (301). Inserting (300) has to stay
  // possible, or an empty folder could not be filled.
  for (int id : {302, 301, 303, 305}) EXPECT_FALSE(empty->button(id)->isEnabled()) << id;
  for (int id : {300, 304}) EXPECT_TRUE(empty->button(id)->isEnabled()) << id;
  // The folder of every card offers no Einfügen.
  auto all = Open(11, 0);
  // Both documents were stored under folder 1 and owner 2, yet they count here: this folder does
  // not go by its own pair of numbers.
  EXPECT_EQ(all->view()->list()->count(), 2);
  EXPECT_FALSE(all->button(300)->isEnabled());
}

TEST_F(FolderWindowTest, ANoteIsWrittenWhenTheMemoPageLosesTheFocus) {
  table_->AddDocument(1, 2, "/tmp/a.txt");
  table_->AddDocument(1, 2, "/tmp/b.txt");
  auto w = Open(1, 2);
  w->activateWindow();
  folders::ui::MemoPage* memo = w->view()->memo();
  // The memo must hold the focus first, since losing it is what triggers the write.
  memo->setFocus();
  memo->insertPlainText(QString::fromUtf8("Rückruf am Montag"));
  // Escape only beeps: the window stays open, the text stays.
  QTest::keyClick(memo, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  // No events are run between this focus change and the reading of the table, so the note has to
  // be written within the change itself.
  w->view()->list()->setFocus();
  auto items = table_->ListDocuments(1, 2, false, false);
  EXPECT_EQ(folders::EditTextFromMemo(table_->ReadMemo(items[0])), "Rückruf am Montag");
  // Another selection shows its own (empty) note; back again shows the written one.
  w->view()->list()->setCurrentRow(1);
  // The first document's text left standing here could end up stored under the second.
  EXPECT_EQ(memo->toPlainText(), "");
  w->view()->list()->setCurrentRow(0);
  EXPECT_EQ(memo->toPlainText(), "Rückruf am Montag");
  // A change still in the edit when the window closes is kept too.
  memo->setFocus();
  // The text was reloaded by the selection change, so the cursor need not be at its end; without
  // this the "!" could land elsewhere than the last check expects.
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "!");
  w->accept();
  EXPECT_EQ(folders::EditTextFromMemo(table_->ReadMemo(table_->ListDocuments(1, 2, false, false)[0])),
            "Rückruf am Montag!");
}

TEST_F(FolderWindowTest, TheMemoPageTakes499Characters) {
  table_->AddDocument(1, 2, "/tmp/a.txt");
  auto w = Open(1, 2);
  folders::ui::MemoPage* memo = w->view()->memo();
  memo->setFocus();
  // 498 characters leave room for one more: the typed "y" makes 499 and the "z" is dropped, which
  // is why the text must end in "y".
  memo->insertPlainText(QString(498, QLatin1Char('x')));
  QTest::keyClicks(memo, "yz");
  EXPECT_EQ(memo->toPlainText().size(), 499);
  EXPECT_TRUE(memo->toPlainText().endsWith(QLatin1Char('y')));
}

TEST_F(FolderWindowTest, MemoOnTheInfoPageBringsTheMemoPageForward) {
  // No file of this name is created, so the info page has to show its state for a missing file.
  table_->AddDocument(1, 2, dir_.file("fehlt.odt"));
  auto w = Open(1, 2);
  w->activateWindow();
  auto* view = w->view();
  EXPECT_TRUE(view->memo()->isVisible());
  // Which tabs show depends on the page in front: kMemoOben and kInfoRechts with the memo page,
  // kMemoUnten and kInfoLinks with the info page.
  EXPECT_TRUE(view->tab(TabPicture::kMemoOben)->isVisible());
  EXPECT_TRUE(view->tab(TabPicture::kInfoRechts)->isVisible());
  EXPECT_FALSE(view->tab(TabPicture::kInfoLinks)->isVisible());
  QTest::mouseClick(view->tab(TabPicture::kInfoRechts), Qt::LeftButton);
  EXPECT_EQ(w->binder().CurrentPage(), Page::kInfo);
  EXPECT_TRUE(view->infoPage()->isVisible());
  EXPECT_FALSE(view->memo()->isVisible());
  EXPECT_TRUE(view->tab(TabPicture::kMemoUnten)->isVisible());
  EXPECT_TRUE(view->tab(TabPicture::kInfoLinks)->isVisible());
  // A missing file: "---" and "Nicht gefunden!", in red.
  auto* status = view->infoPage()->findChild<QLabel*>("infoValue5");
  EXPECT_EQ(status->text(), "Nicht gefunden!");
  EXPECT_EQ(view->infoPage()->findChild<QLabel*>("infoValue2")->text(), "---");
  EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(Qt::red));
  // Only the directory is shown, with its trailing slash and without the file name.
  EXPECT_EQ(view->infoPage()->findChild<QLabel*>("infoValue1")->text(), QString::fromStdString(dir_.path() + "/"));
  // The button turns the page and also puts the focus into the memo, so that typing can start at
  // once.
  QTest::mouseClick(w->button(303), Qt::LeftButton);
  EXPECT_EQ(w->binder().CurrentPage(), Page::kMemo);
  EXPECT_TRUE(view->memo()->isVisible());
  EXPECT_TRUE(view->memo()->hasFocus());
}

// Waits, letting events in, until the condition holds or the time is up; whether it holds.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
  // The condition is asked before the time, so one that already holds costs no waiting. It is
  // called at least twice and must therefore be free of side effects.
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < ms) QTest::qWait(10);
  return condition();
}

// Held, an arrow goes on scrolling at its pace (down every 50 ms, up every 100 ms: twice as fast)
// until it is let go. The paces are the timer's; the test waits for the scrolling itself rather
// than counting ticks in a fixed time, which a loaded machine cannot promise.
TEST_F(FolderWindowTest, HoldingTheArrowsScrollsDownTwiceAsFastAsUp) {
  // Sixty entries are meant to overfill the list, so that the bar has room to move.
  for (int i = 0; i < 60; ++i) table_->AddDocument(1, 2, "/tmp/d" + std::to_string(i) + ".txt");
  auto w = Open(1, 2);
  auto* view = w->view();
  QScrollBar* bar = view->list()->verticalScrollBar();
  QTest::mousePress(view->tab(TabPicture::kRunter), Qt::LeftButton);
  EXPECT_EQ(view->scrollTimer()->interval(), 50);
  EXPECT_TRUE(view->scrollTimer()->isActive());
  // The 5000 ms limit allows for about a hundred ticks of 50 ms, far more than the six steps need.
  EXPECT_TRUE(WaitFor([&] { return bar->value() >= 6; })) << bar->value();
  QTest::mouseRelease(view->tab(TabPicture::kRunter), Qt::LeftButton);
  // Read only after the release, so that a tick handled on the way still counts towards the
  // resting place.
  const int down = bar->value();
  EXPECT_FALSE(view->scrollTimer()->isActive());
  // More than two ticks of 50 ms: a timer still running would have moved the bar by then.
  QTest::qWait(120);
  EXPECT_EQ(bar->value(), down);  // let go: it stands
  QTest::mousePress(view->tab(TabPicture::kHoch), Qt::LeftButton);
  EXPECT_EQ(view->scrollTimer()->interval(), 100);
  // Counted from the resting place. That is at least 6 if the first wait held, so three steps up
  // do not run into the top.
  EXPECT_TRUE(WaitFor([&] { return down - bar->value() >= 3; })) << bar->value();
  QTest::mouseRelease(view->tab(TabPicture::kHoch), Qt::LeftButton);
  EXPECT_FALSE(view->scrollTimer()->isActive());
}

TEST_F(FolderWindowTest, InsertAndTakeOutThroughTheButtons) {
  std::string file = MakeFile("Mein Brief.odt");
  auto w = Open(1, 2);
  // Answers the file prompt that the click on 300 raises.
  prompts_.queue(file);
  QTest::mouseClick(w->button(300), Qt::LeftButton);
  ASSERT_EQ(w->view()->list()->count(), 1);
  EXPECT_EQ(w->view()->list()->item(0)->text(), "Mein Brief.odt");
  // The new entry becomes the current one, which gives button 301 something to act on.
  EXPECT_EQ(w->view()->list()->currentRow(), 0);
  EXPECT_TRUE(w->button(301)->isEnabled());
  QTest::mouseClick(w->button(301), Qt::LeftButton);
  EXPECT_EQ(w->view()->list()->count(), 0);
  EXPECT_FALSE(w->button(301)->isEnabled());
  // Taking out removes the table's entry only; the user's file stays on the disk.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(table_->ListDocuments(1, 2, false, false).empty());
}

// Opening a document starts the folder's real program with the path as its one argument.
TEST_F(FolderWindowTest, TheFoldersProgramGetsThePathAsOneArgument) {
  // The blank in the script's name makes the quotes in the command line below necessary, and the
  // splitting has to respect them.
  std::string script = dir_.file("zeige args.sh");
  std::string out = dir_.file("args.txt");
  WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + out + "\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // Quotes, blanks and a semicolon would break this name apart if a shell read it. The script
  // would then print other arguments than expected.
  std::string doc = MakeFile("Brief \"alt\"; rm -f x.odt");
  MakeFile("x.odt");
  // The table takes CP1252 bytes, while doc keeps the UTF-8 path that the script must receive.
  table_->AddDocument(1, 2, base::Utf8ToCp1252(doc));
  // Stands in for the fixture's host_ so that a process really starts. Declared before the window,
  // it is destroyed after it.
  folders::ui::QtFolderHost qtHost;
  BinderSetup s;
  s.folder = 1;
  s.owner = 2;
  s.definition = {"Briefe", "\"" + script + "\" --neu", "*.*", ""};
  FolderWindow w(*table_, qtHost, s);
  w.show();
  QTest::mouseClick(w.button(302), Qt::LeftButton);
  // The started program writes its lines when it gets to it: wait for the whole of them.
  const std::string expected = "[--neu]\n[" + doc + "]\n";
  // The shell creates the output file before the loop has written a line, so its existence alone
  // would be too early. The result is not needed: after a timeout the next check shows what was
  // really written.
  WaitFor([&] { return std::filesystem::exists(out) && ReadFileBytes(out) == expected; });
  EXPECT_EQ(ReadFileBytes(out), expected);
  EXPECT_TRUE(std::filesystem::exists(dir_.file("x.odt")));
}

TEST_F(FolderWindowTest, ADoubleClickOnTheCoveredPartOpensTheNextFolder) {
  QWidget area;
  area.resize(300, 140);
  std::vector<int> opened;
  auto* row = new folders::ui::SpineRow(&area, QPoint(26, 20), {"Eins", "Zwei", "Drei", "Vier"},
                                        [&](int f) { opened.push_back(f); });
  area.show();
  // From x 40 on, a spine is covered by its right neighbour. A double click at x 50 on spine 2
  // therefore opens 3; on spine 4, which nothing covers, it opens 4; at x 10 on spine 1 it opens
  // 1.
  QTest::mouseDClick(row->spine(2), Qt::LeftButton, {}, QPoint(50, 60));
  QTest::mouseDClick(row->spine(4), Qt::LeftButton, {}, QPoint(50, 60));
  QTest::mouseDClick(row->spine(1), Qt::LeftButton, {}, QPoint(10, 60));
  EXPECT_EQ(opened, (std::vector<int>{3, 4, 1}));
  // No mouse event was sent to spine 3 itself; the one on the covered part of spine 2 counts for
  // it.
  EXPECT_TRUE(row->spine(3)->pressedFlag());
  EXPECT_TRUE(row->spine(3)->isVisible());
  // A keyboard user opens a spine with Space; a screen reader sees a named button.
  row->spine(2)->setFocus();
  QTest::keyClick(row->spine(2), Qt::Key_Space);
  EXPECT_EQ(opened.back(), 2);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row->spine(2))->text(QAccessible::Name), "Ordner 2: Zwei");
  // Spines are 56 wide but stand 40 apart: 26 + 3 * 40 = 146 for the fourth.
  EXPECT_EQ(row->spine(1)->geometry(), QRect(26, 20, 56, 116));
  EXPECT_EQ(row->spine(4)->geometry(), QRect(146, 20, 56, 116));
}

TEST_F(FolderWindowTest, TheOptionsDialogStoresOnOkOnly) {
  cardfile::CardFileSettings& s = cardFile_->Settings();
  {
    folders::ui::FolderOptionsDialog d(s, 2, nullptr);
    EXPECT_EQ(d.edit(102)->text(), "Ordner 2");
    EXPECT_EQ(d.edit(104)->text(), "*.*");
    EXPECT_EQ(d.edit(102)->maxLength(), 9);
    EXPECT_EQ(d.edit(103)->maxLength(), 59);
    EXPECT_EQ(d.edit(104)->maxLength(), 19);
    EXPECT_EQ(d.edit(105)->maxLength(), 29);
    d.edit(102)->setText("Verträge");
    // The edited name must be lost here; the check after the block reads the settings again.
    d.reject();
  }
  EXPECT_EQ(s.FolderName(2), "Ordner 2");
  folders::ui::FolderOptionsDialog d(s, 2, nullptr);
  d.edit(102)->setText("Verträge");
  d.edit(103)->setText("okular");
  ExpectAllNamed(&d);
  d.accept();
  // The settings hold CP1252, where "ä" is one byte instead of two, so the UTF-8 literal has to be
  // converted before comparing.
  EXPECT_EQ(s.FolderName(2), base::Utf8ToCp1252("Verträge"));
  EXPECT_EQ(s.FolderCommandLine(2), "okular");
}

TEST_F(FolderWindowTest, TheShelfRenamesASpineAfterTheOptions) {
  // The callback takes the place of the options dialog: it gets the folder's number and returns
  // the new caption, or a null string when nothing changed.
  folders::ui::ShelfDialog shelf(folders::ui::ShelfMode::kOptions, {"A", "B", "C", "D"},
                                 [](int folder) { return folder == 3 ? QString("Neu") : QString(); });
  shelf.show();
  EXPECT_EQ(shelf.windowTitle(), "Ordnerauswahl");
  // Mapped to the shelf, because a spine's own position counts from its parent, which need not be
  // the shelf.
  EXPECT_EQ(shelf.spine(1)->mapTo(&shelf, QPoint(0, 0)), QPoint(26, 20));
  EXPECT_EQ(shelf.spine(3)->mapTo(&shelf, QPoint(0, 0)), QPoint(106, 20));
  QTest::mouseDClick(shelf.spine(3), Qt::LeftButton, {}, QPoint(10, 50));
  EXPECT_EQ(shelf.spine(3)->caption(), "Neu");
  // The callback returns a null string for folder 2, so the caption must stay instead of becoming
  // empty.
  QTest::mouseDClick(shelf.spine(2), Qt::LeftButton, {}, QPoint(10, 50));
  EXPECT_EQ(shelf.spine(2)->caption(), "B");
  ExpectAllNamed(&shelf);
}

}  // namespace

namespace {

// The record form's empty area gets the card's four spines; one opens that card's folder.
TEST_F(FolderWindowTest, TheFormsSpinesOpenTheCardsFolder) {
  AddCards(3);
  cardFile_->Settings().SetFolderName(2, base::Utf8ToCp1252("Verträge"));
  table_->AddDocument(2, 3, "/tmp/vertrag.pdf");
  // Same folder but another card: it must not appear in the list, which shows that the spine
  // passes on its card as the owner.
  table_->AddDocument(2, 1, "/tmp/fremd.pdf");
  QWidget form;
  auto* area = new QWidget(&form);
  area->setObjectName("folderSpines");
  area->setFixedSize(4 * 56, 116);
  folders::ui::FillFolderSpines(area, *cardFile_, 3);
  form.show();
  auto spines = area->findChildren<folders::ui::FolderSpine*>();
  ASSERT_EQ(spines.size(), 4);
  folders::ui::FolderSpine* second = nullptr;
  // Picked by index, so the test does not depend on the order of the children.
  for (auto* s : spines)
    if (s->index() == 2) second = s;
  ASSERT_TRUE(second);
  EXPECT_EQ(second->caption(), QString::fromUtf8("Verträge"));
  EXPECT_TRUE(area->rect().contains(second->geometry()));
  QStringList listed;
  QString title;
  // The click below returns only when the modal window has closed, so the look inside must be
  // queued first; it runs in that window's event loop. The captured locals stay alive because the
  // click blocks.
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<FolderWindow*>(QApplication::activeModalWidget());
    // Without a folder window, title and listed stay empty and the checks at the end fail.
    if (!window) return;
    title = window->windowTitle();
    for (int i = 0; i < window->view()->list()->count(); ++i) listed << window->view()->list()->item(i)->text();
    // Ends the modal loop; without it the click would not return.
    window->accept();
  });
  second->click();
  EXPECT_EQ(title, QString::fromUtf8("Verträge"));
  EXPECT_EQ(listed, QStringList{"vertrag.pdf"});
}

}  // namespace
