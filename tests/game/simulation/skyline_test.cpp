/*
 * Checks when a drone counts as above the clearance by changing one condition after another on a
 * single simulation, so each expectation rests on the changes made before it.
 */
#include <gtest/gtest.h>

#include "game/simulation/simulation.h"
#include "game/simulation/skyline.h"

namespace world {
namespace {

TEST(ClearanceGrid, SkylineNeedsAPilotedDroneInTwoAgainstTwo) {
  simulation::Simulation sim;
  sim.map = MapId::WellCourt;
  sim.drones[0].position = {0, 30, 0};
  sim.drones[0].active = true;
  EXPECT_FALSE(world::above_clearance(sim, 0));  // a duel
  sim.two_v_two = true;
  EXPECT_FALSE(world::above_clearance(sim, 0));  // not piloted
  sim.drones[0].piloted = true;
  EXPECT_TRUE(world::above_clearance(sim, 0));
  sim.drones[0].position = {0, 3.2f, -20};  // over the 3 m wing: within the margin
  EXPECT_FALSE(world::above_clearance(sim, 0));
  // The mode and the drone's flags carry over from above; the map and the position change.
  sim.map = MapId::Courtyard;
  sim.drones[0].position = {0, 30, 0};
  EXPECT_TRUE(world::above_clearance(sim, 0));
}

}  // namespace
}  // namespace world
