#include "platform/busy.h"

#include <cassert>
#include <deque>
#include <utility>

namespace platform {
namespace {

int g_walks = 0;
int g_scopes = 0;  // walks and commands

std::deque<std::function<void()>>& Deferred() {
  static std::deque<std::function<void()>> deferred;
  return deferred;
}

// An outside call runs as work of its own: what arrives while it runs (during a question it
// asks, say) waits for its end.
void RunHeld(const std::function<void()>& f) {
  ++g_scopes;
  f();
  --g_scopes;
}

void Leave() {
  if (--g_scopes > 0) return;
  // Each deferred call may start work of its own; what arrives meanwhile waits for the end of
  // that work, which runs the rest of the queue.
  auto& deferred = Deferred();
  while (g_scopes == 0 && !deferred.empty()) {
    std::function<void()> f = std::move(deferred.front());
    deferred.pop_front();
    RunHeld(f);
  }
}

}  // namespace

BusyScope::BusyScope() {
  assert(g_walks == 0 && "long engine work entered again while it runs");
  ++g_walks;
  ++g_scopes;
}

BusyScope::~BusyScope() {
  --g_walks;
  Leave();
}

WorkScope::WorkScope() { ++g_scopes; }

WorkScope::~WorkScope() { Leave(); }

bool BusyHeld() { return g_walks > 0; }

int WalkDepth() { return g_walks; }

bool GateClosed() { return g_scopes > 0; }

void RunWhenIdle(std::function<void()> f) {
  if (!f) return;
  if (g_scopes > 0) {
    Deferred().push_back(std::move(f));
    return;
  }
  ++g_scopes;
  f();
  Leave();
}

}  // namespace platform
