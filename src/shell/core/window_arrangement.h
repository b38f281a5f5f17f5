// Where document windows go in the MDI client: a newly opened window, and the cascade
// ("Überlappend"). Pixels relative to the client's top-left corner.
//
// A cascade stands each window one step (about a title-bar height) right of and below the one
// before; all windows of a stack have the size that lets the last one end at the client's
// bottom-right corner. A stack holds as many windows as keep that size at two thirds of the
// client or more; further windows start a new stack at the top-left corner.
#pragma once

#include <vector>

namespace shell {

struct WindowRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

// How many windows one stack holds in a client of that size.
int CascadePlaces(int clientWidth, int clientHeight, int step);
// The cascade of count windows, back-most first (the last one is in front).
std::vector<WindowRect> CascadeRects(int count, int clientWidth, int clientHeight, int step);
// A window opened while openWindows others are open: the next place of a full stack.
WindowRect NewWindowRect(int openWindows, int clientWidth, int clientHeight, int step);

}  // namespace shell
