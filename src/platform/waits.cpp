/*
 * Measures waits against a 32-bit millisecond tick. The two polling waits fix a target tick first
 * and then sleep in steps of 1 ms until Reached reports it.
 */
#include "platform/waits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// True once the tick count has reached target, across the 32-bit wrap.
bool Reached(uint32_t target) { return static_cast<int32_t>(TickCount() - target) >= 0; }

}  // namespace

uint32_t TickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

void Wait(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void WaitWithMessages(uint32_t ms) {
  // The sum may wrap: tick 4294967290 plus 10 gives 4, which Reached handles as long as ms is
  // below 2^31.
  uint32_t target = TickCount() + ms;
  while (!Reached(target)) {
    if (QCoreApplication::instance()) {
      uint32_t left = target - TickCount();
      // With 500 ms left the event budget is 20, with 8 left it is 8.
      QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(left > 20 ? 20 : left));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void WaitUntil(uint32_t startTick, uint32_t ms) {
  uint32_t target = startTick + ms;
  while (!Reached(target)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace platform
