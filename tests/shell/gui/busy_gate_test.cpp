// The gate and the windows: a modal window holds back outside calls while it is shown, and the
// timers of a modal window opened inside a walk run while the walk's own timers wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/busy.h"
#include "shell/core/busy_gate.h"

namespace {

void LetEventsIn(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(BusyGateWindows, AModalWindowHoldsOutsideCallsUntilItCloses) {
  shell::InstallBusyGate(QCoreApplication::instance());
  std::vector<std::string> ran;
  QDialog dialog;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(platform::GateClosed());
    platform::RunWhenIdle([&] { ran.push_back("call"); });
    LetEventsIn(30);
    EXPECT_TRUE(ran.empty());
    ran.push_back("closing");
    dialog.reject();
  });
  dialog.exec();
  LetEventsIn(10);
  EXPECT_FALSE(platform::GateClosed());
  EXPECT_EQ(ran, (std::vector<std::string>{"closing", "call"}));
  // A window that is not modal holds nothing.
  QDialog modeless;
  modeless.show();
  EXPECT_FALSE(platform::GateClosed());
  modeless.hide();
}

TEST(BusyGateWindows, TimersOfAModalWindowOpenedInsideAWalkRun) {
  shell::InstallBusyGate(QCoreApplication::instance());
  int walkTicks = 0, dialogTicks = 0;
  QTimer walkTimer;
  QObject::connect(&walkTimer, &QTimer::timeout, [&] { ++walkTicks; });
  {
    platform::BusyScope walk;
    walkTimer.start(2);
    QDialog dialog;  // a search hit's record form, say
    QTimer dialogTimer(&dialog);
    QObject::connect(&dialogTimer, &QTimer::timeout, [&] {
      if (++dialogTicks == 5) dialog.accept();
    });
    dialogTimer.start(2);
    QTimer::singleShot(3000, &dialog, &QDialog::reject);  // never stuck
    dialog.exec();
    EXPECT_EQ(dialogTicks, 5);
    // Back in the walk: its timers wait again.
    const int before = walkTicks;
    LetEventsIn(30);
    EXPECT_EQ(walkTicks, before);
  }
  LetEventsIn(30);
  walkTimer.stop();
  EXPECT_GT(walkTicks, 0);
}

}  // namespace
