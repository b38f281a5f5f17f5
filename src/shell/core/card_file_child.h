// What a card-file window offers the main window. The main window reaches it only through
// messages (the numbers in messages.h) and the two list queries below; the window answers
// WM_GET_WINDOW_KIND with kCardFileWindowKind, WM_GET_LIST_TITLE with its list title in
// Message::text and WM_GET_DELETEDVIEW with its deleted-view flag.
//
// A widget that is an MDI child of the main window and derives from this class is a
// card-file window for the main window (the frame finds it with dynamic_cast).
#pragma once

#include "shell/core/messages.h"

namespace shell {

constexpr int kCardFileWindowKind = 0;

class CardFileWindow : public MessageTarget {
 public:
  // The list's own queries: selected entries and all entries.
  virtual int listSelectedCount() = 0;
  virtual int listCount() = 0;
};

}  // namespace shell
