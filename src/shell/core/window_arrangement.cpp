/*
 * Computes window rectangles for the cascade and for a newly opened window; both take the stack
 * size from CascadePlaces and the rectangle from Place.
 */
#include "shell/core/window_arrangement.h"

#include <algorithm>

namespace shell {
namespace {

// Needs places of at least 1. With a 900 × 600 client, step 20 and 11 places, the windows are 700
// × 400; index 10 stands at 200 and index 11 is back at 0.
WindowRect Place(int index, int places, int clientWidth, int clientHeight, int step) {
  int at = (index % places) * step;
  int shrink = (places - 1) * step;
  return {at, at, std::max(clientWidth - shrink, 1), std::max(clientHeight - shrink, 1)};
}

}  // namespace

int CascadePlaces(int clientWidth, int clientHeight, int step) {
  if (step <= 0) return 1;
  // Each step takes one step off the width and the height: stop before a third is gone.
  int room = std::min(clientWidth, clientHeight) / 3;
  // The first window takes no step, hence the + 1: 600 / 3 = 200, 200 / 20 + 1 = 11.
  return std::max(1, room / step + 1);
}

std::vector<WindowRect> CascadeRects(int count, int clientWidth, int clientHeight, int step) {
  std::vector<WindowRect> rects;
  if (count <= 0) return rects;
  // A short cascade shrinks its windows less: three with step 20 lose only 40 pixels each way.
  int places = std::min(count, CascadePlaces(clientWidth, clientHeight, step));
  for (int i = 0; i < count; ++i) rects.push_back(Place(i, places, clientWidth, clientHeight, step));
  return rects;
}

WindowRect NewWindowRect(int openWindows, int clientWidth, int clientHeight, int step) {
  int places = CascadePlaces(clientWidth, clientHeight, step);
  return Place(std::max(openWindows, 0), places, clientWidth, clientHeight, step);
}

}  // namespace shell
