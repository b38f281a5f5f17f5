/*
 * Checks that one program at a time holds the bus name, using real korven processes started in a
 * temporary directory. The first test holds the name in this process and lets a child run into it;
 * the later ones use children only. Name ownership, exit codes, printed output and created files
 * are the evidence. All tests share one bus name, so each has to give it back before the next
 * begins. Tests that need a session bus are skipped when there is none.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "temp_dir.h"

namespace {

bool HaveSessionBus() { return QDBusConnection::sessionBus().isConnected(); }

// True whoever owns the name, this process or a child. interface() is null without a connection,
// so HaveSessionBus() has to be checked first.
bool NameOwned() {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(platform::kInstanceService));
}

// Builds on the inherited environment, so the child finds the same session bus. The offscreen
// platform lets it run without a display, and KORVEN_WINDIR points it at the test's own directory.
QProcessEnvironment KorvenEnvironment(const TempDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("KORVEN_WINDIR"), QString::fromStdString(dir.path()));
  return env;
}

// Runs the event loop until the process has ended or the time is up; true when it ended.
bool WaitForEnd(QProcess& p, int ms) {
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < ms) {
    // The loop must keep turning here: a request from the child reaches the SingleInstance of this
    // process only through its events. A plain blocking wait would hold that back.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return p.state() == QProcess::NotRunning;
}

TEST(SingleInstance, ASecondStartAsksTheFirstToComeForwardAndEnds) {
  if (!HaveSessionBus()) GTEST_SKIP() << "no D-Bus session bus";
  TempDir dir;
  int activations = 0;
  {
    // Lives in an inner block so that its destructor has run before the test checks that the name
    // is free.
    platform::SingleInstance first;
    QObject::connect(&first, &platform::SingleInstance::activateRequested, [&] { ++activations; });
    ASSERT_EQ(first.claim(), platform::SingleInstance::Result::kFirst);
    EXPECT_TRUE(NameOwned());

    QProcess second;
    second.setProcessEnvironment(KorvenEnvironment(dir));
    second.setWorkingDirectory(QString::fromStdString(dir.path()));
    second.start(QStringLiteral(KORVEN_PATH), {});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(WaitForEnd(second, 20000)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Exactly one: the second start asks once and does not repeat itself.
    EXPECT_EQ(activations, 1);
    // It created nothing in its directory.
    EXPECT_FALSE(std::filesystem::exists(dir.file("KV.CFG")));
  }
  EXPECT_FALSE(NameOwned());  // the name is given back
}

// Starts korven in dir and waits until it owns the bus name.
void StartFirst(QProcess& korven, const TempDir& dir) {
  korven.setProcessEnvironment(KorvenEnvironment(dir));
  korven.setWorkingDirectory(QString::fromStdString(dir.path()));
  korven.start(QStringLiteral(KORVEN_PATH), {});
  // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
  // the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(korven.waitForStarted());
  QElapsedTimer t;
  t.start();
  while (!NameOwned() && t.elapsed() < 20000) QTest::qWait(50);
  ASSERT_TRUE(NameOwned());
}

// Asks the program to end, gives it ten seconds, then kills it. The last wait collects the
// process, so the name is not still held when the next test starts.
void End(QProcess& korven) {
  korven.terminate();
  WaitForEnd(korven, 10000);
  if (korven.state() != QProcess::NotRunning) korven.kill();
  korven.waitForFinished(5000);
}

TEST(SingleInstance, TwoProgramsTheSecondEndsTheFirstRuns) {
  if (!HaveSessionBus()) GTEST_SKIP() << "no D-Bus session bus";
  TempDir dir;
  QProcess first;
  ASSERT_NO_FATAL_FAILURE(StartFirst(first, dir));

  QProcess second;
  second.setProcessEnvironment(KorvenEnvironment(dir));
  second.setWorkingDirectory(QString::fromStdString(dir.path()));
  second.start(QStringLiteral(KORVEN_PATH), {});
  EXPECT_TRUE(WaitForEnd(second, 20000));
  EXPECT_EQ(second.exitCode(), 0);
  // The second program's clean exit is only half of it; the first must not have been disturbed.
  EXPECT_EQ(first.state(), QProcess::Running);
  End(first);
}

// The running program answers other programs under its name, as the README shows.
TEST(SingleInstance, TheRunningProgramServesTheTopicPrivate) {
  if (!HaveSessionBus()) GTEST_SKIP() << "no D-Bus session bus";
  TempDir dir;
  QProcess korven;
  ASSERT_NO_FATAL_FAILURE(StartFirst(korven, dir));

  // An outside command line client makes the call, so the answer is seen as another program gets
  // it. Blocking on it is fine, since korven answers from its own process.
  QProcess gdbus;
  gdbus.start(QStringLiteral("gdbus"), {"call", "--session", "--dest", platform::kInstanceService, "--object-path",
                                        "/Private", "--method", "de.sunmeadow.KORVEN.Dde.Request", "Send_Feldnamen"});
  ASSERT_TRUE(gdbus.waitForFinished(20000));
  EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().constData();
  // gdbus prints the reply as a tuple, and a tuple of one element is written with a trailing
  // comma. trimmed() removes the line end.
  EXPECT_EQ(gdbus.readAllStandardOutput().trimmed(), QByteArray("('Keine Daten da!',)"));

  End(korven);
}

TEST(SingleInstance, WithoutASessionBusTheProgramRunsAloneAndSaysSo) {
  TempDir dir;
  QProcessEnvironment env = KorvenEnvironment(dir);
  // Replaces the inherited address with a socket that does not exist, so this test behaves alike
  // with or without a real bus and needs no skip.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/korven-bus"));
  QProcess alone;
  alone.setProcessEnvironment(env);
  alone.setWorkingDirectory(QString::fromStdString(dir.path()));
  alone.start(QStringLiteral(KORVEN_PATH), {});
  ASSERT_TRUE(alone.waitForStarted());
  QElapsedTimer t;
  // The one timer covers both loops below: the message and the file together have 20 seconds.
  t.start();
  QByteArray err;
  while (!err.contains("D-Bus") && t.elapsed() < 20000 && alone.state() == QProcess::Running) {
    alone.waitForReadyRead(100);
    // Output can arrive in pieces, so it is collected and the whole is searched each time.
    err += alone.readAllStandardError();
  }
  EXPECT_TRUE(err.contains("keine D-Bus-Sitzung")) << err.constData();
  // It runs on: the main window comes up after the message and makes the record clipboard.
  while (!std::filesystem::exists(dir.file("ZA1.AZF")) && t.elapsed() < 20000 && alone.state() == QProcess::Running)
    alone.waitForFinished(50);
  EXPECT_TRUE(std::filesystem::exists(dir.file("ZA1.AZF")));
  EXPECT_EQ(alone.state(), QProcess::Running);
  alone.kill();
  alone.waitForFinished(5000);
}

}  // namespace
