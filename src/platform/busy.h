// Long engine work — a list fill, an index build, a memo pack — lets the desktop's events in
// now and then, so that a key press can stop it and the windows keep painting. Whatever could
// call into the engine from outside that sequence (a posted message, a timer, a D-Bus call,
// data from the serial port) must wait until the work is done: it would otherwise find the work
// areas and the record image half way through someone else's work.
//
// The work holds a BusyScope for its whole length; the places that deliver outside calls hand
// them to RunWhenIdle, which runs them at once when nothing is under way and otherwise when the
// scope ends, in the order they came. Plain C++: the Qt side (posted messages, timers) lives
// with the event loop and asks BusyHeld().
#pragma once

#include <functional>

namespace platform {

class BusyScope {
 public:
  // One sequence at a time: a second scope while one is held is a fault (an assertion in debug
  // builds; otherwise the inner scope simply nests).
  BusyScope();
  // Runs what was deferred, oldest first.
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

bool BusyHeld();

// Runs f now when no long work is under way, else right after it.
void RunWhenIdle(std::function<void()> f);

}  // namespace platform
