// The record form in the program carries the four spines of the card it shows; a spine opens the
// folder of that card, also after the form has stepped to another card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "cardfile/ui/record_form_dialog.h"
#include "engine/work_area.h"
#include "folders/core/folder_table.h"
#include "folders/ui/folder_spine.h"
#include "folders/ui/folder_window.h"
#include "folders/ui/pictures.h"
#include "folders/ui/wiring.h"
#include "main_window_fixture.h"
#include "shell/core/commands.h"

namespace {

using cardfile::CardImage;
using cardfile::ui::CardFileWidget;
using cardfile::ui::RecordFormDialog;
using folders::ui::FolderSpine;
using folders::ui::FolderWindow;

class FormSpines : public FrameFixture {
 protected:
  void wireMore(shell::MainWindow& main) override { folders::ui::WireFolders(main); }
  void TearDown() override {
    CardFileWidget::setFormOpenedHook({});
    FrameFixture::TearDown();
  }
};

// The documents the folder window lists when spine 1 of the open form is clicked.
QStringList ListedBySpineOne(RecordFormDialog& form) {
  QStringList listed;
  FolderSpine* first = nullptr;
  for (FolderSpine* s : form.folderSpines()->findChildren<FolderSpine*>())
    if (s->index() == 1) first = s;
  if (!first) return {"(keine Ordnerleiste)"};
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<FolderWindow*>(QApplication::activeModalWidget());
    if (!window) return;
    for (int i = 0; i < window->view()->list()->count(); ++i) listed << window->view()->list()->item(i)->text();
    window->accept();
  });
  first->click();
  return listed;
}

TEST_F(FormSpines, TheFormsSpinesOpenTheFolderOfTheCardShown) {
  main_->setUp();
  prompts_.queue(dir_.file("ordner.dbf"));
  main_->frame().command(shell::CM_NEW);
  CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(*main_);
  ASSERT_NE(w, nullptr);
  w->controller().Session().Card().Select();
  for (const char* name : {"Anna", "Bert"}) {
    engine::ClearRecord();
    CardImage.Feld10 = name;
    engine::Append();
  }
  folders::FolderTable table(w->controller().Session().Folder());
  table.AddDocument(1, 1, "/tmp/anna.pdf");
  table.AddDocument(1, 2, "/tmp/bert.pdf");
  w->controller().ShowAll();
  ASSERT_EQ(w->controller().List().Count(), 2);

  int spines = 0;
  QStringList first, second;
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<RecordFormDialog*>(QApplication::activeModalWidget());
    if (!form) return;
    spines = static_cast<int>(form->folderSpines()->findChildren<FolderSpine*>().size());
    first = ListedBySpineOne(*form);
    // ">" to the next card: the same spines now open that card's folder.
    if (auto* next = form->findChild<QPushButton*>("136")) next->click();
    second = ListedBySpineOne(*form);
    form->reject();
  });
  w->controller().Forms().EditRow(0);
  EXPECT_EQ(spines, 4);
  EXPECT_EQ(first, QStringList{"anna.pdf"});
  EXPECT_EQ(second, QStringList{"bert.pdf"});
}

}  // namespace

namespace {
QImage Spine(const QString& caption) {
  QImage image(60, 120, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  folders::ui::DrawSpine(p, 1, caption, false, false, false);
  return image;
}

// The dots of capital umlauts stand on the spine's label, not cut off at its edge.
TEST(SpinePicture, CapitalUmlautsKeepTheirDots) {
  EXPECT_NE(Spine(QString::fromUtf8("ÄÖÜ-Rechn")), Spine(QStringLiteral("AOU-Rechn")));
}
}  // namespace
