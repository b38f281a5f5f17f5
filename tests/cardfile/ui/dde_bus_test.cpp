// The service on a real session bus, asked by gdbus as another program would: the labels of
// the active card file, the quick search filling its list, and refusals as D-Bus errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTimer>
#include <cstring>
#include <set>
#include <vector>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "cardfile/ui/record_form_dialog.h"
#include "cardfile/ui/settings_dialogs.h"
#include "shell/core/busy_gate.h"
#include "engine/work_area.h"
#include "platform/busy.h"
#include "shell/core/commands.h"
#include "shell/dbus/dde_server.h"
#include "main_window_fixture.h"

namespace {

using cardfile::CardImage;
using cardfile::ui::ActiveCardFileWidget;
using cardfile::ui::CardFileWidget;

// Lets the event loop run for a while.
void LetEventsIn(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct GdbusResult {
  int exitCode = -1;
  QString out, err;
};

class DdeBusTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "keine D-Bus-Sitzung";
    main_->setUp();
    server_ = std::make_unique<shell::DdeServer>(main_->frame());
    ASSERT_TRUE(server_->registerOn(QDBusConnection::sessionBus())) << server_->error().toStdString();
  }
  void TearDown() override {
    server_.reset();
    FrameFixture::TearDown();
  }

  // Starts one gdbus call to this process (its unique name on the bus).
  static void Start(QProcess& gdbus, const char* path, const char* method, QStringList args) {
    QStringList all = {"call", "--session", "--dest", QDBusConnection::sessionBus().baseService(),
                       "--object-path", path, "--method", QString("de.sunmeadow.KORVEN.Dde.") + method};
    gdbus.start("gdbus", all + args);
  }
  // Runs the event loop, so the service can answer, until the call has ended.
  static GdbusResult Finish(QProcess& gdbus) {
    QElapsedTimer timer;
    timer.start();
    while (gdbus.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      gdbus.waitForFinished(5);
    }
    return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(gdbus.readAllStandardError())};
  }
  GdbusResult Call(const char* path, const char* method, QStringList args) {
    QProcess gdbus;
    Start(gdbus, path, method, args);
    return Finish(gdbus);
  }

  CardFileWidget& NewCardFile(const char* name, std::initializer_list<const char*> names) {
    prompts_.queue(dir_.file(name));
    main_->frame().command(shell::CM_NEW);
    CardFileWidget* w = ActiveCardFileWidget(*main_);
    EXPECT_NE(w, nullptr);
    w->controller().Session().Card().Select();
    for (const char* n : names) {
      engine::ClearRecord();
      CardImage.Feld1 = n;
      engine::Append();
    }
    return *w;
  }

  std::unique_ptr<shell::DdeServer> server_;
};

TEST_F(DdeBusTest, FieldNamesOfTheActiveCardFileOrNone) {
  GdbusResult none = Call("/Private", "Request", {"Send_Feldnamen"});
  EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
  EXPECT_EQ(none.out, "('Keine Daten da!',)");

  CardFileWidget& w = NewCardFile("labels.dbf", {});
  w.controller().Settings().SetLabel(1, "Kunde");
  w.controller().Settings().SetLabel(5, "Stra\xDF" "e");
  GdbusResult labels = Call("/Private", "Request", {"Send_Feldnamen"});
  ASSERT_EQ(labels.exitCode, 0) << labels.err.toStdString();
  QStringList fields = labels.out.mid(2, labels.out.size() - 5).split(';');
  ASSERT_EQ(fields.size(), 18) << labels.out.toStdString();
  EXPECT_EQ(fields[0], "Kunde");
  EXPECT_EQ(fields[4], QString::fromUtf8("Straße"));
}

TEST_F(DdeBusTest, QuickSearchFillsTheListAndTheField) {
  CardFileWidget& w = NewCardFile("namen.dbf", {"M\xFC" "ller", "Muller", "Mueller", "Meier"});  // Windows-1252
  GdbusResult r = Call("/Private", "Poke", {"Suche_normal", "Mül"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // "Müller" and "Mueller" both fold to MUELLER; "Muller" does not.
  EXPECT_EQ(w.listCount(), 2);
  EXPECT_EQ(main_->searchField()->text(), QString::fromUtf8("Mül"));
}

TEST_F(DdeBusTest, OtherItemsTopicsAndTextsAreRefused) {
  CardFileWidget& w = NewCardFile("rest.dbf", {"Adler"});
  struct Case {
    const char* path;
    const char* method;
    QStringList args;
    const char* error;
  } cases[] = {
      {"/Private", "Request", {"Suche_anders"}, "de.sunmeadow.KORVEN.Error.UnknownItem"},
      {"/Private", "Poke", {"Suche_anders", "x"}, "de.sunmeadow.KORVEN.Error.UnknownItem"},
      {"/Private", "Poke", {"Suche_normal", QString(36, 'A')}, "de.sunmeadow.KORVEN.Error.InvalidText"},
      {"/Private", "Poke", {"Suche_normal", QString::fromUtf8("Łódź")}, "de.sunmeadow.KORVEN.Error.InvalidText"},
      {"/System", "Request", {"Send_Feldnamen"}, "org.freedesktop.DBus.Error.UnknownObject"},
  };
  for (const Case& c : cases) {
    GdbusResult r = Call(c.path, c.method, c.args);
    EXPECT_NE(r.exitCode, 0) << c.path << " " << c.method;
    EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
  }
  EXPECT_EQ(w.listCount(), 0);
  EXPECT_EQ(main_->searchField()->text(), QString());
}

// Calls that arrive while long engine work lets events in wait until the work has ended, and are
// answered then with what holds at that time.
TEST_F(DdeBusTest, CallsDuringLongWorkAreAnsweredWhenItHasEnded) {
  CardFileWidget& w = NewCardFile("busy.dbf", {"M\xFC" "ller", "Meier"});  // Windows-1252
  QProcess request, poke;
  {
    platform::BusyScope busy;
    w.controller().Settings().SetLabel(1, "Vorher");
    Start(request, "/Private", "Request", {"Send_Feldnamen"});
    Start(poke, "/Private", "Poke", {"Suche_normal", "Mül"});
    // The work lets events in for a while: both calls arrive and get no answer yet.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(request.state(), QProcess::Running);
    EXPECT_EQ(poke.state(), QProcess::Running);
    EXPECT_EQ(w.listCount(), 0);
    // The work's last step, before the scope ends.
    w.controller().Settings().SetLabel(1, "Kunde");
  }
  GdbusResult labels = Finish(request);
  ASSERT_EQ(labels.exitCode, 0) << labels.err.toStdString();
  EXPECT_TRUE(labels.out.startsWith("('Kunde;")) << labels.out.toStdString();
  GdbusResult searched = Finish(poke);
  ASSERT_EQ(searched.exitCode, 0) << searched.err.toStdString();
  EXPECT_EQ(w.listCount(), 1);
  EXPECT_EQ(main_->searchField()->text(), QString::fromUtf8("Mül"));
}

// Another program's quick search while the record form is open on a card: the call waits until
// the form has closed, OK writes the card the form was filled from and no other card, and the
// search runs afterwards. Once for a search that finds nothing (the table would stand at its
// end) and once for one that finds other cards (it would stand on one of them).
TEST_F(DdeBusTest, AQuickSearchWhileTheFormIsOpenWaitsAndTheEditLandsOnItsCard) {
  shell::InstallBusyGate(QCoreApplication::instance());
  struct Case {
    const char* file;
    const char* poked;
    int rowsAfter;
  } cases[] = {{"ende.dbf", "Zzzz", 0}, {"andere.dbf", "Autohaus", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.poked);
    // Windows-1252: Löffler, Autohaus Dürr, Autohaus Groß.
    CardFileWidget& w = NewCardFile(c.file, {"L\xF6" "ffler", "Autohaus D\xFC" "rr", "Autohaus Gro\xDF", "Zander"});
    w.showAll();
    cardfile::CardFile& cards = w.controller().Cards();
    std::vector<cardfile::CardRecord> before;
    for (int32_t r = 1; r <= 4; ++r) before.push_back(*cards.Read(r));
    cardfile::Collection& list = w.controller().List();
    ASSERT_EQ(list.Count(), 4);
    list.SetCaret(list.RowOfRecord(1));  // Löffler

    QProcess poke;
    bool formSeen = false, waitedWhileOpen = false;
    int rowsWhileOpen = -1;
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<cardfile::ui::RecordFormDialog*>(QApplication::activeModalWidget());
      if (!form) return;
      formSeen = true;
      auto* info = form->findChild<QLineEdit*>(QStringLiteral("111"));
      if (info) info->setText(QStringLiteral("MARKE"));
      Start(poke, "/Private", "Poke", {"Suche_normal", c.poked});
      LetEventsIn(1500);
      waitedWhileOpen = poke.state() == QProcess::Running;
      rowsWhileOpen = w.listCount();
      form->accept();
    });
    w.controller().EditRecord();
    ASSERT_TRUE(formSeen);
    GdbusResult r = Finish(poke);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(waitedWhileOpen);
    EXPECT_EQ(rowsWhileOpen, 4);

    std::optional<cardfile::CardRecord> edited = cards.Read(1);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(QString::fromStdString(edited->Feld11.str()).trimmed(), "MARKE");
    EXPECT_EQ(edited->Feld1.str(), before[0].Feld1.str());
    for (int32_t rec = 2; rec <= 4; ++rec) {
      std::optional<cardfile::CardRecord> now = cards.Read(rec);
      ASSERT_TRUE(now.has_value());
      EXPECT_EQ(std::memcmp(&*now, &before[rec - 1], sizeof(cardfile::CardRecord)), 0) << "Karte " << rec;
    }
    // The search ran once the form had closed.
    EXPECT_EQ(w.listCount(), c.rowsAfter);
    EXPECT_EQ(w.listView()->model()->rowCount(), c.rowsAfter);
    EXPECT_EQ(main_->searchField()->text(), QString::fromUtf8(c.poked));
  }
}

// A caller that would wait longer than a D-Bus call lasts is told that Korven is busy, and its
// call is dropped: the list the form was opened from stays.
TEST_F(DdeBusTest, ACallerThatWouldWaitTooLongIsToldKorvenIsBusy) {
  shell::InstallBusyGate(QCoreApplication::instance());
  server_->setBusyAnswerAfter(300);
  CardFileWidget& w = NewCardFile("lange.dbf", {"Adler", "Autohaus"});
  w.showAll();
  QProcess poke;
  GdbusResult told;
  QTimer::singleShot(0, [&] {
    QWidget* form = QApplication::activeModalWidget();
    if (!form) return;
    Start(poke, "/Private", "Poke", {"Suche_normal", "Autohaus"});
    told = Finish(poke);
    static_cast<QDialog*>(form)->reject();
  });
  w.controller().EditRecord();
  EXPECT_NE(told.exitCode, 0);
  EXPECT_TRUE(told.err.contains("de.sunmeadow.KORVEN.Error.Busy")) << told.err.toStdString();
  EXPECT_TRUE(told.err.contains(QString::fromUtf8("beschäftigt"))) << told.err.toStdString();
  LetEventsIn(200);
  EXPECT_EQ(w.listCount(), 2);
  EXPECT_EQ(main_->searchField()->text(), QString());
}

// Three keyword searches from other programs open one search dialog: the later keywords go into
// it instead of opening a dialog each.
TEST_F(DdeBusTest, KeywordSearchesWhileTheSearchDialogIsOpenGoIntoIt) {
  shell::InstallBusyGate(QCoreApplication::instance());
  cardfile::ui::WireKeywordSearch(server_->service());
  NewCardFile("stichwort.dbf", {"Adler"});
  QProcess pokes[3];
  const char* keywords[3] = {"Alpha", "Beta", "Gamma"};
  for (int i = 0; i < 3; ++i) Start(pokes[i], "/Private", "Poke", {"Suche_Stichwort", keywords[i]});
  std::set<QWidget*> dialogs;
  int mostAtOnce = 0;
  QString keywordShown;
  QTimer watch;
  QElapsedTimer sinceAllAnswered;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    int open = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<cardfile::ui::SearchDialog*>(top); d && d->isVisible()) {
        ++open;
        dialogs.insert(d);
      }
    mostAtOnce = std::max(mostAtOnce, open);
    bool allAnswered = true;
    for (QProcess& p : pokes) allAnswered = allAnswered && p.state() == QProcess::NotRunning;
    if (!allAnswered) return;
    if (!sinceAllAnswered.isValid()) sinceAllAnswered.start();
    if (sinceAllAnswered.elapsed() < 300) return;
    if (cardfile::ui::SearchDialog* d = cardfile::ui::SearchDialog::openNow()) {
      keywordShown = d->state().keyword.c_str();
      d->reject();
    }
  });
  watch.start(20);
  QElapsedTimer total;
  total.start();
  while (total.elapsed() < 8000 && !(sinceAllAnswered.isValid() && sinceAllAnswered.elapsed() > 800))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  watch.stop();
  for (QProcess& p : pokes) {
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }
  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(keywordShown == "Alpha" || keywordShown == "Beta" || keywordShown == "Gamma")
      << keywordShown.toStdString();
}

// A keyword walk over a large card file while quick searches from another program arrive every
// 30 ms: the searches wait for the walk and run after it in order, so the list, its view and the
// status line show the same rows at the end.
TEST_F(DdeBusTest, QuickSearchesDuringAKeywordWalkRunAfterItAndListAndStatusAgree) {
  shell::InstallBusyGate(QCoreApplication::instance());
  CardFileWidget& w = NewCardFile("gross.dbf", {});
  w.controller().Session().Card().Select();
  constexpr int kCards = 100000;
  for (int i = 0; i < kCards; ++i) {
    engine::ClearRecord();
    std::string name = (i % 10 == 0 ? "Autohaus " : "Firma ") + std::to_string(i);
    CardImage.Feld1 = name;
    engine::Append();
  }
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "andere-anwendung");
  ASSERT_TRUE(other.isConnected());
  const QString service = QDBusConnection::sessionBus().baseService();
  std::vector<QDBusPendingCall> calls;
  int sent = 0;
  bool searching = false;
  int ticksDuringSearch = 0;
  std::set<std::string> titlesDuringSearch;
  QTimer storm;
  QObject::connect(&storm, &QTimer::timeout, [&] {
    if (searching) {
      ++ticksDuringSearch;
      titlesDuringSearch.insert(w.controller().ListTitle());
    }
    QDBusMessage m = QDBusMessage::createMethodCall(service, "/Private", "de.sunmeadow.KORVEN.Dde", "Poke");
    m << QStringLiteral("Suche_normal") << QString(sent++ % 2 ? "Firma 1" : "Autohaus 2");
    calls.push_back(other.asyncCall(m));
  });
  storm.start(30);
  LetEventsIn(100);
  cardfile::SearchState& search = w.controller().SearchSettings();
  search.keyword = "AUTOHAUS";
  search.type = cardfile::SearchType::kKeyword;
  search.action = cardfile::SearchAction::kNewCollection;
  searching = true;
  w.continueSearch();  // the search as set, without its dialog
  searching = false;
  storm.stop();
  // The walk let events in while the calls arrived, and none of them ran into it.
  ASSERT_GT(ticksDuringSearch, 0);
  EXPECT_EQ(titlesDuringSearch, std::set<std::string>{"Stichwortsuche"});
  EXPECT_EQ(w.listView()->model()->rowCount(), w.listCount());
  EXPECT_EQ(main_->frame().status().count, w.listCount());
  QElapsedTimer wait;
  wait.start();
  auto allAnswered = [&] {
    for (const QDBusPendingCall& c : calls)
      if (!c.isFinished()) return false;
    return true;
  };
  while (!allAnswered() && wait.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(allAnswered());
  for (const QDBusPendingCall& c : calls) EXPECT_FALSE(c.isError()) << c.error().message().toStdString();
  LetEventsIn(100);
  const QString last = (sent - 1) % 2 ? "Firma 1" : "Autohaus 2";
  EXPECT_EQ(main_->searchField()->text(), last);
  const int rows = w.listCount();
  EXPECT_GT(rows, 0);
  EXPECT_EQ(w.listView()->model()->rowCount(), rows);
  EXPECT_EQ(main_->frame().status().count, rows);
  QDBusConnection::disconnectFromBus("andere-anwendung");
}

}  // namespace
