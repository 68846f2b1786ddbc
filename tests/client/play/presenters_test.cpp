/*
 * Fills a Controls by hand with warm-up and survival state and checks the RangeDrones that
 * play::range_drones makes from it.
 */
#include <gtest/gtest.h>

#include "client/play/presenters.h"

namespace {

TEST(RangeDrones, TheWarmupAndSurvivalDronesAsTheModelsFollowThem) {
  Controls controls;
  controls.warmup.active = 1;
  controls.warmup.clock = 2.5f;
  controls.warmup.drones.push_back(warmup::Drone{{1, 2, 3}, 0.5f, {}, 0, 0, 1});
  // Its last field is 0, so it comes out as not live, yet it still keeps its place in the list.
  controls.warmup.drones.push_back(warmup::Drone{{4, 5, 6}, -0.5f, {}, 0, 0, 0});
  controls.survival.over = 1;
  const RangeDrones r = play::range_drones(controls);
  EXPECT_TRUE(r.warmup_active);
  EXPECT_EQ(r.warmup_clock, 2.5f);
  ASSERT_EQ(r.warmup.size(), 2u);
  EXPECT_EQ(r.warmup[0], (view::TargetDrone{{1, 2, 3}, 0.5f, true}));
  EXPECT_FALSE(r.warmup[1].live);
  EXPECT_FALSE(r.survival_active);
  EXPECT_TRUE(r.survival_finished);
  EXPECT_TRUE(r.survival.empty());
}

}  // namespace
