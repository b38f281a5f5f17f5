// The service on a real session bus, asked by gdbus as another program would: the labels of
// the active card file, the quick search filling its list, and refusals as D-Bus errors.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "engine/work_area.h"
#include "platform/busy.h"
#include "shell/core/commands.h"
#include "shell/dbus/dde_server.h"
#include "main_window_fixture.h"

namespace {

using cardfile::CardImage;
using cardfile::ui::ActiveCardFileWidget;
using cardfile::ui::CardFileWidget;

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

}  // namespace
