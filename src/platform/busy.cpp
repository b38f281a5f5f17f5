#include "platform/busy.h"

#include <cassert>
#include <deque>
#include <utility>

namespace platform {
namespace {

int g_depth = 0;

std::deque<std::function<void()>>& Deferred() {
  static std::deque<std::function<void()>> deferred;
  return deferred;
}

}  // namespace

BusyScope::BusyScope() {
  assert(g_depth == 0 && "long engine work entered again while it runs");
  ++g_depth;
}

BusyScope::~BusyScope() {
  if (--g_depth > 0) return;
  // Each deferred call may start long work of its own; what arrives meanwhile waits for the
  // end of that work, which runs the rest of the queue.
  auto& deferred = Deferred();
  while (g_depth == 0 && !deferred.empty()) {
    std::function<void()> f = std::move(deferred.front());
    deferred.pop_front();
    f();
  }
}

bool BusyHeld() { return g_depth > 0; }

void RunWhenIdle(std::function<void()> f) {
  if (!f) return;
  if (g_depth > 0) {
    Deferred().push_back(std::move(f));
    return;
  }
  f();
}

}  // namespace platform
