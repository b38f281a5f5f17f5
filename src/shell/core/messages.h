// The small layer that delivers the private window messages (their numbers are in commands.h).
//
// `send` calls the target at once and returns its answer. `post` queues the message through
// the Qt event loop and delivers it later, unless the target has been destroyed meanwhile.
// A target dispatches all its messages in one place, its handleMessage.
//
// Where a Windows message carried a pointer to text in lParam (a search text, a buffer to be
// filled), the text travels in Message::text, in UTF-8; a target that answers with text
// writes it there (only `send` brings it back). Where it carried a pointer to an object (a
// table, a list to fill), the object travels in Message::object, whose type is checked where it
// is taken out (ObjectOf); a target that answers with an object puts it there.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/core/commands.h"

namespace shell {

class MessageTarget;

struct Message {
  uint16_t id = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  std::string text;  // UTF-8
  std::any object{};  // an object handed over or answered with, as a pointer of its own type
  // The window that asks, where the answer comes back as a message of its own
  // (WM_GET_CARDTABLE → WM_SET_CARDTABLE); null when the answer is wanted in this message.
  MessageTarget* from = nullptr;
};

// The object a message carries when it is a T*; nullptr when it carries none or another type.
template <class T>
T* ObjectOf(const Message& message) {
  T* const* object = std::any_cast<T*>(&message.object);
  return object ? *object : nullptr;
}

class MessageTarget {
 public:
  MessageTarget();
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  virtual intptr_t handleMessage(Message& message) = 0;

  // Alive while the target exists; posted messages hold a weak reference.
  std::weak_ptr<void> lifeToken() const { return alive_; }

 private:
  std::shared_ptr<void> alive_;
};

// Delivers at once; 0 when target is null. The target may write an answer into message.text.
intptr_t send(MessageTarget* target, Message& message);
intptr_t send(MessageTarget* target, uint16_t id, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues for the event loop; dropped when the target is gone by then, or when there is no
// application object to run the loop.
void post(MessageTarget* target, Message message);
void post(MessageTarget* target, uint16_t id, intptr_t wParam = 0, intptr_t lParam = 0);

// Asks a target for an object it answers with (a card-file window's cards for
// WM_GET_CARDTABLE); nullptr when there is no target or it answers with none of type T.
template <class T>
T* AskForObject(MessageTarget* target, uint16_t id) {
  Message message{id, 0, 0, {}};
  send(target, message);
  return ObjectOf<T>(message);
}


}  // namespace shell
