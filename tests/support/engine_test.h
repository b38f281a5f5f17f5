// Every engine test starts from the start state and a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include "engine/state.h"
#include "temp_dir.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetEngine(); }
  void TearDown() override { engine::ResetEngine(); }
  TempDir dir_;
};
