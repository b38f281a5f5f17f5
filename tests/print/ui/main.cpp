// Printing tests: drawn offscreen unless a platform is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "engine/dates.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  engine::InitDates();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
