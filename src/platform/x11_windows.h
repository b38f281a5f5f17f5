// Top-level windows of other programs on the X11 display, for the sibling programs: found by
// their title and asked to come forward. Without an X11 display nothing is found.
#pragma once

#include <string>

namespace platform {

// Looks for a top-level window whose title is exactly title (the window manager's client list,
// or without a window manager the root window's mapped children). When there is one, it is asked
// to become the active window (the EWMH active-window request; without a window manager it is
// raised and given the input focus) and the answer is true.
bool ActivateWindowTitled(const std::string& title);

}  // namespace platform
