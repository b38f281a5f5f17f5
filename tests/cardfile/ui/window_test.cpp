#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <vector>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "shell/core/frame_controller.h"
#include "platform/prompt_service.h"
#include "engine_test.h"

namespace {

using cardfile::CardImage;
using cardfile::ui::CardFileWidget;

class CardFileWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::SetPromptService(&prompts_);
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
  }
  void TearDown() override {
    window_.reset();
    platform::SetPromptService(nullptr);
    EngineTest::TearDown();
  }
  CardFileWidget& Open(std::initializer_list<std::pair<const char*, bool>> cards) {
    window_ = std::make_unique<CardFileWidget>(&frame_, dir_.path());
    window_->resize(720, 300);
    EXPECT_TRUE(window_->open(dir_.file("fenster.dbf"), true));
    window_->controller().Session().Card().Select();
    for (const auto& [firm, marked] : cards) {
      engine::ClearRecord();
      CardImage.Feld1 = firm;
      CardImage.Markieren = marked;
      engine::Append();
    }
    window_->show();
    return *window_;
  }
  QString Cell(int row, int column) {
    return window_->model()->index(row, column).data().toString();
  }

  platform::ScriptedPromptService prompts_;
  shell::FrameController frame_{nullptr};
  std::unique_ptr<CardFileWidget> window_;
  std::vector<int> hookCodes_;
};

TEST_F(CardFileWindowTest, ModelStaysConsistentThroughFillsAndRemovals) {
  auto& w = Open({{"Meier", false}, {"Adler", true}, {"Zorn", false}, {"M\xFCller", false}});
  QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.showAll();
  ASSERT_EQ(w.model()->rowCount(), 4);
  EXPECT_EQ(w.model()->columnCount(), 18);
  EXPECT_EQ(Cell(0, 0), QString(">Adler"));  // marked
  EXPECT_EQ(Cell(1, 0), QString(" Meier"));
  EXPECT_EQ(w.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Firma 1"));
  EXPECT_EQ(w.model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Straße Nr."));
  w.indexSearch("mü");
  EXPECT_EQ(w.model()->rowCount(), 1);
  w.showAll();
  w.controller().List().SetCaret(0);
  w.unmarkSelected();
  EXPECT_EQ(Cell(0, 0), QString(" Adler"));
  EXPECT_TRUE(hookCodes_.empty());
}

// A fill shows the wait cursor while it runs (the list takes its rows then) and leaves no
// cursor behind; every row of the list is as high as the font, so scrolling a long list needs
// no row measured.
TEST_F(CardFileWindowTest, FillsShowTheWaitCursorAndRowsStayUniform) {
  const char* firms[] = {"Meier", "Adler", "M\xFCller", "Zorn", "Mahler"};
  auto& w = Open({});
  w.controller().Session().Card().Select();
  for (int i = 0; i < 200; ++i) {
    engine::ClearRecord();
    CardImage.Feld1 = firms[i % 5];
    engine::Append();
  }
  std::vector<int> cursorAtReset;
  QObject watch;  // ends the connection with the test, before the window goes
  QObject::connect(w.model(), &QAbstractItemModel::modelReset, &watch, [&] {
    const QCursor* c = QApplication::overrideCursor();
    cursorAtReset.push_back(c ? c->shape() : -1);
  });
  for (auto send : {std::function<void()>([&] { w.showAll(); }), std::function<void()>([&] { w.indexSearch("m"); })}) {
    cursorAtReset.clear();
    send();
    ASSERT_FALSE(cursorAtReset.empty());
    EXPECT_EQ(cursorAtReset.back(), Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(w.model()->rowCount(), 120);  // Meier, Müller and Mahler
  QHeaderView* rows = w.listView()->verticalHeader();
  EXPECT_EQ(rows->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(rows->length(), w.model()->rowCount() * QFontMetrics(w.listView()->font()).height());
  EXPECT_TRUE(hookCodes_.empty());
}

// A list of all cards of a full card file: the model over 999,999 rows passes Qt's model
// checks on a sample of its rows (every row would mean tens of millions of index checks), and
// rows read back through the model show their own texts after a fill, a removal and an add.
TEST(CardFileModel, AMillionRowsPassTheModelTesterOnASample) {
  constexpr int kRows = 999999;
  cardfile::CardFileSettings settings = cardfile::MakeDefaultSettings(720);
  cardfile::Collection list;
  cardfile::ui::CollectionModel model(list, settings);
  struct EveryNth : QSortFilterProxyModel {
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
      return row % 9973 == 0 || row >= kRows - 3;
    }
  } proxy;
  proxy.setSourceModel(&model);
  QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto firmOf = [](int i) {
    std::string n = std::to_string(i);
    return "Firma " + std::string(7 - n.size(), '0') + n;
  };
  list.BeginFill(kRows);
  cardfile::ListEntry e;
  for (int i = kRows - 1; i >= 0; --i) {  // in reverse, so that the fill has to sort
    e.fields.Set(0, firmOf(i) + "   ");
    e.fields.Set(9, "Meier");
    e.record = i + 1;
    list.Add(e);
  }
  // The sort lets events in between its pieces, as a window's fill does; the view must then
  // see no rows rather than rows half sorted.
  int pauses = 0;
  list.EndFill([&] {
    ++pauses;
    QCoreApplication::processEvents();
    ASSERT_EQ(proxy.rowCount(), 0);
  });
  EXPECT_GT(pauses, 0);
  ASSERT_EQ(model.rowCount(), kRows);
  ASSERT_EQ(proxy.rowCount(), kRows / 9973 + 1 + 3);
  for (int r = 0; r < proxy.rowCount(); ++r) {
    const int row = proxy.mapToSource(proxy.index(r, 0)).row();
    ASSERT_EQ(proxy.index(r, 0).data().toString().toStdString(), " " + firmOf(row)) << row;
    ASSERT_EQ(proxy.index(r, 9).data().toString(), QString("Meier"));
    ASSERT_EQ(proxy.index(r, 0).data(Qt::UserRole).toInt(), row + 1);
  }
  list.Remove(0);
  e.fields.Set(0, "Zander");
  list.Add(e);
  EXPECT_EQ(model.index(kRows - 1, 0).data().toString(), QString(" Zander"));
  EXPECT_EQ(model.index(0, 0).data().toString().toStdString(), " " + firmOf(1));
  // Room for the rows stays near what they hold (a row of the old layout took 440 bytes).
  EXPECT_LT(list.MemoryBytes(), size_t{kRows} * 120);
}

TEST_F(CardFileWindowTest, DeletingThreeSelectedRowsAsksOnce) {
  auto& w = Open({{"A", false}, {"B", false}, {"C", false}, {"D", false}});
  w.showAll();
  QItemSelectionModel* sel = w.listView()->selectionModel();
  for (int row : {0, 1, 3})
    sel->select(w.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(w.listSelectedCount(), 3);
  EXPECT_EQ(frame_.toolBar().button(7).state, shell::kToolEnabled);
  EXPECT_EQ(frame_.status().selected, 3);
  prompts_.queue(true);
  w.deleteSelected();
  int questions = 0;
  for (const auto& a : prompts_.asked()) questions += a.kind == platform::ScriptedPromptService::Kind::kConfirmDelete;
  EXPECT_EQ(questions, 1);
  ASSERT_EQ(w.model()->rowCount(), 1);
  EXPECT_EQ(Cell(0, 0), QString(" C"));
  EXPECT_EQ(frame_.status().count, 1);
  EXPECT_EQ(frame_.toolBar().button(7).state, shell::kToolDisabled);
  // Select all and none through the messages reach the view's selection.
  w.selectAll();
  EXPECT_EQ(sel->selectedRows().size(), 1);
  w.selectNone();
  EXPECT_EQ(sel->selectedRows().size(), 0);
}

// Large selections stay quick: the view holds one range per run of selected rows (not one per
// row, which made deleting a few thousand selected rows take minutes), and a block selected in
// the view reaches the list as it is.
TEST_F(CardFileWindowTest, SelectionsTravelAsRunsOfRows) {
  auto& w = Open({});
  w.controller().Session().Card().Select();
  for (int i = 0; i < 1200; ++i) {
    engine::ClearRecord();
    CardImage.Feld1 = "Firma " + std::to_string(10000 + i);
    engine::Append();
  }
  w.showAll();
  ASSERT_EQ(w.model()->rowCount(), 1200);
  QItemSelectionModel* sel = w.listView()->selectionModel();
  w.selectAll();
  EXPECT_EQ(sel->selection().size(), 1);
  EXPECT_EQ(sel->selectedRows().size(), 1200);

  // A block and a single row chosen in the view (shift and ctrl clicks).
  w.selectNone();
  QItemSelection picked(w.model()->index(100, 0), w.model()->index(1099, 0));
  picked.select(w.model()->index(1150, 0), w.model()->index(1150, 0));
  sel->select(picked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(w.listSelectedCount(), 1001);
  EXPECT_TRUE(w.controller().List().Selected(100));
  EXPECT_FALSE(w.controller().List().Selected(99));
  EXPECT_TRUE(w.controller().List().Selected(1150));
  EXPECT_EQ(frame_.status().selected, 1001);

  prompts_.queue(true);
  w.deleteSelected();
  ASSERT_EQ(w.model()->rowCount(), 199);
  EXPECT_EQ(Cell(99, 0), QString(" Firma 10099"));
  EXPECT_EQ(Cell(100, 0), QString(" Firma 11100"));
  EXPECT_EQ(w.listSelectedCount(), 0);
  EXPECT_EQ(sel->selectedRows().size(), 0);
  w.showDeleted();
  EXPECT_EQ(w.model()->rowCount(), 1001);
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(CardFileWindowTest, DraggingAColumnEdgeKeepsSixPixels) {
  auto& w = Open({{"A", false}});
  QHeaderView* h = w.header();
  int x2 = h->sectionPosition(1);
  h->resizeSection(0, 1);  // drag column 2's left edge almost onto column 1's
  EXPECT_EQ(h->sectionSize(0), 6);
  EXPECT_EQ(h->sectionPosition(1), 6);
  EXPECT_EQ(w.controller().Settings().columnX[1], 6);
  EXPECT_LT(h->sectionPosition(1), x2);
  // The last column reaches the right edge of the list, or keeps its least width beyond it.
  int last = w.model()->columnCount() - 1;
  EXPECT_GT(w.controller().LastColumnMinimum(), 0);
  EXPECT_EQ(h->sectionSize(last), std::max(w.controller().WindowWidth() - h->sectionPosition(last),
                                           w.controller().LastColumnMinimum()));
}

TEST_F(CardFileWindowTest, AnswersTheFramesQueries) {
  auto& w = Open({{"A", false}});
  EXPECT_EQ(w.windowTitle().toStdString(), dir_.file("fenster.dbf"));
  w.showAll();
  EXPECT_EQ(w.listTitle(), "Alle Datensätze");
  EXPECT_EQ(w.fieldNameList().substr(0, 16), "Firma 1;Firma 2;");
  EXPECT_EQ(w.fieldLabels().size(), 18);
  EXPECT_EQ(w.fieldLabels().back(), QString("Geb. Datum"));
  EXPECT_EQ(frame_.status().listTitle, "Alle Datensätze");
  // Rows are as high as the list font.
  EXPECT_EQ(w.listView()->verticalHeader()->sectionSize(0), QFontMetrics(w.listView()->font()).height());
}

}  // namespace

namespace {
// Columns laid out on a wide screen, shown in a window of 1016 pixels that is not maximised:
// the list starts at the left with the handle at the left, an arrow click moves a little,
// and at the far end the last column ("Geb. Datum") is in view.
TEST_F(CardFileWindowTest, WideColumnsScrollSidewaysInStep) {
  auto& w = Open({{"A", false}});
  w.controller().Session().Card().Select();
  for (int i = 0; i < 300; ++i) {
    engine::ClearRecord();
    CardImage.Feld1 = "Firma " + std::to_string(i);
    engine::Append();
  }
  cardfile::CardFileSettings& s = w.controller().Settings();
  const cardfile::CardFileSettings wide = cardfile::MakeDefaultSettings(1280);
  s.columnX = wide.columnX;
  s.columnWidth = wide.columnWidth;
  w.resize(1016, 500);
  w.refresh();
  w.showAll();
  QScrollBar* bar = w.listView()->horizontalScrollBar();
  // The view lays itself out when the events have run: wait for its scroll range.
  QElapsedTimer settle;
  settle.start();
  while (bar->maximum() == 0 && settle.elapsed() < 5000) QTest::qWait(10);
  QHeaderView* h = w.header();
  const int last = w.model()->columnCount() - 1;
  const int viewport = w.listView()->viewport()->width();
  EXPECT_EQ(w.model()->headerData(last, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Geb. Datum"));
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(h->offset(), 0);
  EXPECT_GE(h->sectionSize(last), 60);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_GT(bar->value(), 0);
  EXPECT_LE(bar->value(), bar->maximum() / 4);
  EXPECT_EQ(h->offset(), bar->value());
  bar->setValue(bar->maximum());
  EXPECT_EQ(h->offset(), bar->value());
  EXPECT_GE(h->sectionViewportPosition(last), 0);
  EXPECT_LE(h->sectionViewportPosition(last) + h->sectionSize(last), viewport);
  EXPECT_TRUE(hookCodes_.empty());
}
}  // namespace

namespace {
// The birthday list's day and age head their rows in a column of their own, whole; the first
// column keeps the card's own text; another list shows no such column.
TEST_F(CardFileWindowTest, BirthdayNotesStandInAColumnOfTheirOwn) {
  auto& w = Open({});
  engine::ClearRecord();
  CardImage.Feld1 = "Adler";
  engine::Append();
  engine::Poke("19510103", 18, engine::RecNo());  // the stored date, 3 January 1951
  ASSERT_EQ(w.controller().ShowBirthdays(cardfile::CivilDate{2027, 1, 3}, 14), 1);
  QHeaderView* notes = w.listView()->verticalHeader();
  EXPECT_FALSE(notes->isHidden());
  EXPECT_EQ(w.model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("heute 76"));
  EXPECT_EQ(Cell(0, 0), QStringLiteral(" Adler"));
  EXPECT_GE(notes->width(), notes->fontMetrics().horizontalAdvance(QStringLiteral("heute 76")));
  w.showAll();
  EXPECT_TRUE(notes->isHidden());
}
}  // namespace
