// Card-file windows inside the real main window: what the user sees in the frame's search
// field and status line as windows open, become active and close.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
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
#include "shell/core/messages.h"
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
  static void Search(CardFileWidget& w, const std::string& text) {
    shell::Message m{shell::WM_INDEX_SEARCH, 0, 0, text};
    shell::send(&w, m);
  }

};

// Closing the active window hands the status line and the search field to the window that
// becomes active; nothing of the closed window stays behind.
TEST_F(FrameTest, ClosingAWindowLeavesTheNextActiveWindowsTexts) {
  CardFileWidget& first = NewCardFile("eins.dbf", {"Adler", "Abel", "Zorn"});
  Search(first, "a");
  CardFileWidget& second = NewCardFile("zwei.dbf", {"Berg"});
  ASSERT_EQ(ActiveCardFileWidget(*main_), &second);
  shell::send(&second, shell::WM_SHOW_ALL);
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
// file, handed out by message; each of two open card files answers with its own cards.
TEST_F(FrameTest, TheActiveWindowHandsOutItsOwnCardFile) {
  CardFileWidget& first = NewCardFile("eins.dbf", {"Adler", "Abel"});
  CardFileWidget& second = NewCardFile("zwei.dbf", {"Berg"});
  auto active = [&] { return shell::AskForObject<shell::MessageTarget>(&main_->frame(), shell::WM_GET_ACTIVE_CARDFILE); };
  ASSERT_EQ(active(), &second);
  cardfile::CardFile* cards = shell::AskForObject<cardfile::CardFile>(active(), shell::WM_GET_CARDTABLE);
  ASSERT_EQ(cards, &second.controller().Cards());
  EXPECT_EQ(cards->Count(), 1);
  EXPECT_EQ(cards->Read(1)->Feld1.str().substr(0, 4), "Berg");
  // Folder entries come from the same card file.
  EXPECT_EQ(shell::AskForObject<cardfile::CardFile>(active(), shell::WM_GET_FOLDERTABLE), cards);
  EXPECT_TRUE(cards->FolderEntries(1)->empty());

  // Asked by another window, the window answers it with WM_SET_CARDTABLE carrying the same.
  struct Asker : shell::MessageTarget {
    cardfile::CardFile* got = nullptr;
    intptr_t handleMessage(shell::Message& m) override {
      if (m.id == shell::WM_SET_CARDTABLE) got = shell::ObjectOf<cardfile::CardFile>(m);
      return 0;
    }
  } asker;
  shell::Message ask{shell::WM_GET_CARDTABLE};
  ask.from = &asker;
  shell::send(&first, ask);
  ASSERT_EQ(asker.got, &first.controller().Cards());
  EXPECT_EQ(asker.got->Count(), 2);
  EXPECT_EQ(asker.got->Read(2)->Feld1.str().substr(0, 4), "Abel");
  // Writing through one card file leaves the other's cards alone.
  cardfile::CardRecord card = *asker.got->Read(1);
  card.Feld1 = "Anders";
  ASSERT_TRUE(asker.got->Write(1, card));
  EXPECT_EQ(cards->Read(1)->Feld1.str().substr(0, 4), "Berg");
  EXPECT_EQ(first.controller().Cards().Read(1)->Feld1.str().substr(0, 6), "Anders");

  // A list to fill travels as a typed object; anything else is not taken for one.
  QListWidget labels;
  shell::Message fill{shell::WM_FILL_FIELD_LABELS, 0, 0, {}};
  fill.object = &labels;
  shell::send(&second, fill);
  EXPECT_EQ(labels.count(), 18);
  shell::Message wrong{shell::WM_FILL_FIELD_LABELS, 0, 0, {}};
  wrong.object = std::string("keine Liste");
  shell::send(&second, wrong);
  EXPECT_EQ(shell::AskForObject<QTableView>(&second, shell::WM_GET_LISTBOX), second.listView());
}

// A message posted while a fill lets events in (its key-press check) runs after the fill, not
// in its middle; other events still come in meanwhile.
TEST_F(FrameTest, AMessagePostedDuringAFillRunsAfterIt) {
  CardFileWidget& w = NewCardFile("viele.dbf", {});
  struct Probe : shell::MessageTarget {
    CardFileWidget* window = nullptr;
    std::vector<int> rowsSeen;
    intptr_t handleMessage(shell::Message&) override {
      rowsSeen.push_back(window->controller().List().Count());
      return 0;
    }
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
    shell::post(&probe, shell::WM_SHOW_ALL);
    QCoreApplication::postEvent(&watcher, new QEvent(QEvent::User));
    shell::send(&w, shell::WM_SHOW_ALL);
    if (watcher.seenDuringFill) EXPECT_TRUE(probe.rowsSeen.empty());
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(watcher.seenDuringFill);
  EXPECT_EQ(probe.rowsSeen, std::vector<int>{cards});
}

}  // namespace
