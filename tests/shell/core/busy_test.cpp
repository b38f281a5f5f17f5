// Long engine work and what arrives meanwhile: deferred calls, posted messages and timers wait
// until the work's busy scope ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/busy.h"
#include "shell/core/busy_gate.h"
#include "shell/core/deferred_call.h"

namespace {

// Lets the event loop run for a while, as a fill's key-press check does.
void LetEventsIn(int ms = 30) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(BusyScope, CallsWaitForTheEndOfTheWorkInTheOrderTheyCame) {
  std::vector<std::string> ran;
  platform::RunWhenIdle([&] { ran.push_back("idle"); });
  EXPECT_EQ(ran, std::vector<std::string>{"idle"});
  ran.clear();
  {
    platform::BusyScope busy;
    EXPECT_TRUE(platform::BusyHeld());
    platform::RunWhenIdle([&] {
      ran.push_back("first");
      // A deferred call may start long work of its own; what it defers runs after it.
      platform::BusyScope own;
      platform::RunWhenIdle([&] { ran.push_back("from first"); });
      ran.push_back("first done");
    });
    platform::RunWhenIdle([&] { ran.push_back("second"); });
    ran.push_back("work");
  }
  EXPECT_FALSE(platform::BusyHeld());
  EXPECT_EQ(ran, (std::vector<std::string>{"work", "first", "first done", "second", "from first"}));
}

TEST(BusyScopeDeathTest, ASecondEntryIsAFaultInDebugBuilds) {
  EXPECT_DEBUG_DEATH(
      {
        platform::BusyScope busy;
        platform::BusyScope again;
      },
      "entered again");
}

struct Recorder {
  std::vector<bool> busyWhenRun;
  shell::LifeToken life;
  void callLater() {
    shell::CallLater(life.watch(), [this] { busyWhenRun.push_back(platform::BusyHeld()); });
  }
};

TEST(BusyScope, ADeferredCallArrivingDuringTheWorkRunsAfterIt) {
  Recorder target;
  {
    platform::BusyScope busy;
    target.callLater();
    LetEventsIn();
    EXPECT_TRUE(target.busyWhenRun.empty());
  }
  EXPECT_TRUE(target.busyWhenRun.empty());  // back in the queue, not run inside the scope's end
  LetEventsIn();
  EXPECT_EQ(target.busyWhenRun, std::vector<bool>{false});
  // Without work under way it arrives as always.
  target.callLater();
  LetEventsIn();
  EXPECT_EQ(target.busyWhenRun, (std::vector<bool>{false, false}));
}

TEST(BusyScope, TimersFireOnceAfterTheWork) {
  shell::InstallBusyGate(QCoreApplication::instance());
  std::vector<bool> single, repeating, lambda;
  QTimer once;
  once.setSingleShot(true);
  QObject::connect(&once, &QTimer::timeout, [&] { single.push_back(platform::BusyHeld()); });
  QTimer ticking;
  ticking.setInterval(2);
  QObject::connect(&ticking, &QTimer::timeout, [&] { repeating.push_back(platform::BusyHeld()); });
  {
    platform::BusyScope busy;
    once.start(1);
    ticking.start();
    QTimer::singleShot(1, [&] { lambda.push_back(platform::BusyHeld()); });
    LetEventsIn();
    EXPECT_TRUE(single.empty());
    EXPECT_TRUE(repeating.empty());
    EXPECT_TRUE(lambda.empty());
  }
  QCoreApplication::processEvents();
  ticking.stop();
  EXPECT_EQ(single, std::vector<bool>{false});
  ASSERT_FALSE(repeating.empty());
  for (bool busy : repeating) EXPECT_FALSE(busy);
  EXPECT_EQ(lambda, std::vector<bool>{false});
}

}  // namespace
