// Card-file windows inside the real main window: what the user sees in the frame's search
// field and status line as windows open, become active and close.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "cardfile/core/card_file.h"
#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "engine/work_area.h"
#include "platform/busy.h"
#include "shell/core/commands.h"
#include "shell/core/deferred_call.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"
#include "main_window_fixture.h"
#include "temp_dir.h"

namespace {

using cardfile::CardImage;
using cardfile::ui::ActiveCardFileWidget;
using cardfile::ui::CardFileWidget;

class FrameTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    main_->setUp();
  }
  // Datei › Neu with a name; the new window with the given firms in its card table.
  CardFileWidget& NewCardFile(const char* name, std::initializer_list<const char*> firms) {
    prompts_.queue(dir_.file(name));
    main_->frame().command(shell::CM_NEW);
    CardFileWidget* w = ActiveCardFileWidget(*main_);
    EXPECT_NE(w, nullptr);
    w->controller().Session().Card().Select();
    for (const char* firm : firms) {
      engine::ClearRecord();
      CardImage.Feld1 = firm;
      engine::Append();
    }
    return *w;
  }
  static void Search(CardFileWidget& w, const std::string& text) { w.indexSearch(text); }

};

// Closing the active window hands the status line and the search field to the window that
// becomes active; nothing of the closed window stays behind.
TEST_F(FrameTest, ClosingAWindowLeavesTheNextActiveWindowsTexts) {
  CardFileWidget& first = NewCardFile("eins.dbf", {"Adler", "Abel", "Zorn"});
  Search(first, "a");
  CardFileWidget& second = NewCardFile("zwei.dbf", {"Berg"});
  ASSERT_EQ(ActiveCardFileWidget(*main_), &second);
  second.showAll();
  EXPECT_EQ(main_->frame().status().listTitle, "Alle Datensätze");

  main_->mdiArea()->activeSubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ASSERT_EQ(main_->mdiArea()->subWindowList().size(), 1);
  ASSERT_EQ(ActiveCardFileWidget(*main_), &first);
  EXPECT_EQ(main_->frame().status().listTitle, "Indexsuche");
  EXPECT_EQ(main_->frame().status().count, 2);
  EXPECT_EQ(main_->searchField()->text(), QString("A"));
  EXPECT_EQ(main_->frame().cardFileCount(), 1);

  // The last window gone: the status line and the search field are empty.
  main_->mdiArea()->activeSubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main_->frame().status().listTitle, "");
  EXPECT_EQ(main_->frame().status().count, 0);
  EXPECT_EQ(main_->searchField()->text(), QString());
  EXPECT_EQ(main_->frame().cardFileCount(), 0);
}

// Another window reaches the cards of the active card-file window through that window's card
// file; each of two open card files answers with its own cards.
TEST_F(FrameTest, TheActiveWindowHandsOutItsOwnCardFile) {
  CardFileWidget& first = NewCardFile("eins.dbf", {"Adler", "Abel"});
  CardFileWidget& second = NewCardFile("zwei.dbf", {"Berg"});
  auto active = [&] { return dynamic_cast<CardFileWidget*>(main_->frame().activeCardFile()); };
  ASSERT_EQ(active(), &second);
  cardfile::CardFile* cards = &active()->cards();
  ASSERT_EQ(cards, &second.controller().Cards());
  EXPECT_EQ(cards->Count(), 1);
  EXPECT_EQ(cards->Read(1)->Feld1.str().substr(0, 4), "Berg");
  // Folder entries come from the same card file.
  EXPECT_TRUE(cards->FolderEntries(1)->empty());

  cardfile::CardFile* firstCards = &first.cards();
  ASSERT_EQ(firstCards, &first.controller().Cards());
  EXPECT_EQ(firstCards->Count(), 2);
  EXPECT_EQ(firstCards->Read(2)->Feld1.str().substr(0, 4), "Abel");
  // Writing through one card file leaves the other's cards alone.
  cardfile::CardRecord card = *firstCards->Read(1);
  card.Feld1 = "Anders";
  ASSERT_TRUE(firstCards->Write(1, card));
  EXPECT_EQ(cards->Read(1)->Feld1.str().substr(0, 4), "Berg");
  EXPECT_EQ(first.controller().Cards().Read(1)->Feld1.str().substr(0, 6), "Anders");

  EXPECT_EQ(second.fieldLabels().size(), 18);
}

// A call deferred while a fill lets events in (its key-press check) runs after the fill, not
// in its middle; other events still come in meanwhile.
TEST_F(FrameTest, ACallDeferredDuringAFillRunsAfterIt) {
  CardFileWidget& w = NewCardFile("viele.dbf", {});
  struct Probe {
    CardFileWidget* window = nullptr;
    std::vector<int> rowsSeen;
    shell::LifeToken life;
  } probe;
  probe.window = &w;
  // A plain posted event shows that the fill did let events in.
  struct Watcher : QObject {
    bool seenDuringFill = false;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      seenDuringFill = seenDuringFill || platform::BusyHeld();
      return true;
    }
  } watcher;
  // The key-press check looks into the queue after a while: the list grows until the fill
  // lasts long enough for that on this machine.
  int cards = 0;
  for (int add = 4000; add <= 64000 && !watcher.seenDuringFill; add *= 2) {
    w.controller().Session().Card().Select();
    for (int i = 0; i < add; ++i) {
      engine::ClearRecord();
      CardImage.Feld1 = "Firma";
      engine::Append();
    }
    cards += add;
    probe.rowsSeen.clear();
    shell::CallLater(probe.life.watch(), [&probe] { probe.rowsSeen.push_back(probe.window->controller().List().Count()); });
    QCoreApplication::postEvent(&watcher, new QEvent(QEvent::User));
    w.showAll();
    if (watcher.seenDuringFill) EXPECT_TRUE(probe.rowsSeen.empty());
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(watcher.seenDuringFill);
  EXPECT_EQ(probe.rowsSeen, std::vector<int>{cards});
}

}  // namespace
