// A call made later, from the event loop, in place of a call now: the letter bar and the
// quick-search field hand their searches to the card-file window this way, so a search never
// runs inside the key press or click that asked for it.
//
// The call runs after what is queued now, and only while guard is alive (a closed window's calls
// are dropped). Work under way (a walk that lets events in, a command with its dialog open) is
// not entered from here: the call goes back into the queue behind what the work leaves there,
// and then runs as work of its own (platform/busy.h).
#pragma once

#include <functional>
#include <memory>

namespace shell {

// Alive as long as its owner; deferred calls to the owner hold a weak reference to it.
class LifeToken {
 public:
  std::weak_ptr<void> watch() const { return alive_; }

 private:
  std::shared_ptr<void> alive_ = std::make_shared<char>(0);
};

// Dropped when there is no application object to run the event loop.
void CallLater(std::weak_ptr<void> guard, std::function<void()> call);

}  // namespace shell
