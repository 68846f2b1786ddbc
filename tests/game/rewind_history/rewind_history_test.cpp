/*
 * Fills a history with ticks ten apart and checks which entry a lookup returns, including ticks
 * before the oldest and after the newest.
 */
#include <gtest/gtest.h>

#include "game/rewind_history/rewind_history.h"

namespace {

TEST(RewindHistory, LooksUpTheNewestEntryNotAfterTheTick) {
  RewindHistory history;
  for (std::uint64_t t = 10; t <= 100; t += 10) {
    RewindState state;
    state.fighters[0].yaw = static_cast<float>(t);
    rewind_history::push(history, t, state);
  }
  EXPECT_FLOAT_EQ(rewind_history::at(history, 35)->fighters[0].yaw, 30.0f);
  EXPECT_FLOAT_EQ(rewind_history::at(history, 5)->fighters[0].yaw, 10.0f);
  EXPECT_FALSE(rewind_history::at(history, 101).has_value());
  EXPECT_FALSE(rewind_history::at(history, 0).has_value());
  // Forty more pushes make fifty in all, but the count stays at its limit of 40.
  for (std::uint64_t t = 110; t <= 500; t += 10) rewind_history::push(history, t, RewindState{});
  EXPECT_EQ(history.count, 40u);
}

}  // namespace
