// Card-file windows inside the real main window: what the user sees in the frame's search
// field and status line as windows open, become active and close.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/install.h"
#include "engine/work_area.h"
#include "shell/core/commands.h"
#include "shell/core/prompt_service.h"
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

}  // namespace
