#include "shell/core/window_arrangement.h"

#include <gtest/gtest.h>

namespace {

using namespace shell;

TEST(WindowArrangement, CascadeFillsTheClientAndStartsAnewBeforeWindowsGetSmall) {
  // 900 × 600 with a step of 20: a stack holds 600 / 3 / 20 + 1 = 11 windows.
  EXPECT_EQ(CascadePlaces(900, 600, 20), 11);
  struct Case {
    int count;
    std::vector<WindowRect> rects;
  } cases[] = {
      {0, {}},
      {1, {{0, 0, 900, 600}}},
      {3, {{0, 0, 860, 560}, {20, 20, 860, 560}, {40, 40, 860, 560}}},
  };
  for (const Case& c : cases) EXPECT_EQ(CascadeRects(c.count, 900, 600, 20), c.rects) << c.count;

  std::vector<WindowRect> many = CascadeRects(13, 900, 600, 20);
  ASSERT_EQ(many.size(), 13u);
  for (const WindowRect& r : many) {
    EXPECT_EQ(r.width, 700);
    EXPECT_EQ(r.height, 400);  // two thirds of the client's height
    EXPECT_LE(r.left + r.width, 900);
    EXPECT_LE(r.top + r.height, 600);
  }
  EXPECT_EQ(many[10].left, 200);
  EXPECT_EQ(many[11], (WindowRect{0, 0, 700, 400}));  // the next stack
}

TEST(WindowArrangement, NewWindowsTakeTheNextPlaceAtTwoThirdsOfTheClient) {
  EXPECT_EQ(NewWindowRect(0, 900, 600, 20), (WindowRect{0, 0, 700, 400}));
  EXPECT_EQ(NewWindowRect(2, 900, 600, 20), (WindowRect{40, 40, 700, 400}));
  EXPECT_EQ(NewWindowRect(11, 900, 600, 20), (WindowRect{0, 0, 700, 400}));
  // A client too small for a second place still gets one window of its full size.
  EXPECT_EQ(NewWindowRect(3, 40, 30, 20), (WindowRect{0, 0, 40, 30}));
  EXPECT_EQ(NewWindowRect(0, 0, 0, 20), (WindowRect{0, 0, 1, 1}));
}

}  // namespace
