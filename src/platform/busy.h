// The one gate for everything that arrives from outside while work is under way.
//
// Two kinds of work hold it:
// - A walk over the card file (a list fill, a search, an index build, a memo pack) lets the
//   desktop's events in now and then, so that a key press can stop it and the windows keep
//   painting. It holds a BusyScope for its whole length.
// - A user's command (a menu command, a double click on a row, a modal dialog and the questions
//   it asks) holds a WorkScope from its start to its end. A record form open on a card, a
//   delete question over the selected rows: what the command read must still stand when it
//   writes.
//
// Whatever could call into the card file from outside that sequence (a D-Bus call, a deferred
// call, the second start of the program, the birthday list at start) goes through
// RunWhenIdle: it runs at once when nothing is under way and otherwise when the last scope
// ends, in the order it came. While a walk runs the program's timers wait as well; the windows
// a command opens (the dialler from the record form) keep their own timers. Plain C++: the Qt
// side (deferred calls, timers, modal windows) lives with the event loop (shell/core/busy_gate).
#pragma once

#include <functional>

namespace platform {

// A walk that lets events in. One walk at a time: a second walk entered while one is held is a
// fault (an assertion in debug builds; otherwise the inner scope simply nests).
class BusyScope {
 public:
  BusyScope();
  // Runs what was deferred, oldest first, when no other scope is held.
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// A user's command under way; commands nest (a dialog's button runs a command of its own).
class WorkScope {
 public:
  WorkScope();
  ~WorkScope();
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;
};

// A walk is under way (the program's timers wait).
bool BusyHeld();
// How many walks are under way; a modal window opened inside a walk compares with it.
int WalkDepth();
// Any work is under way (outside calls wait).
bool GateClosed();

// Runs f now when no work is under way, else right after it.
void RunWhenIdle(std::function<void()> f);

}  // namespace platform
