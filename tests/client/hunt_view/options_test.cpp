#include "client/hunt_view/options.h"

#include <gtest/gtest.h>

namespace {

TEST(HuntViewOptionsDeathTest, AnUnreadableViewSpecEndsTheRunWithItsError) {
  EXPECT_EXIT(hunt_view::fail_view_spec("expected three numbers"), ::testing::ExitedWithCode(101),
              "--hunt-view-at: expected three numbers");
}

}  // namespace
