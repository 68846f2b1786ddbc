/*
 * Checks the simulation's plain records without running a step: event kinds by variant position,
 * the tuning table a mode selects, a new fighter's defaults and the scaling of a blast point.
 */
#include <gtest/gtest.h>

#include "game/simulation/simulation.h"

namespace simulation {
namespace {

TEST(SimulationRecord, EventKindIsTheVariantIndex) {
  EXPECT_EQ(kind_of(SimEvent{event::Shot{}}), SimEventKind::Shot);
  EXPECT_EQ(kind_of(SimEvent{event::MatchStarted{}}), SimEventKind::MatchStarted);
  EXPECT_EQ(kind_of(SimEvent{event::KnifeStuck{}}), SimEventKind::KnifeStuck);
  EXPECT_EQ(kind_of(SimEvent{event::DroneHurt{}}), SimEventKind::DroneHurt);
  EXPECT_EQ(kind_of(SimEvent{event::Spotted{}}), SimEventKind::Spotted);
  // Adding or dropping an event type changes this count, a prompt to recheck that the kinds still
  // follow the variant's order.
  EXPECT_EQ(std::variant_size_v<SimEvent>, 19u);
}

TEST(SimulationRecord, DroneTuningByMode) {
  // Addresses are compared, so another table with equal numbers would fail. A true second flag
  // does not outweigh a false first one.
  EXPECT_EQ(&drone_tuning(false, true), &DUEL_DRONE);
  EXPECT_EQ(&drone_tuning(true, false), &TWO_V_TWO_DRONE);
  EXPECT_EQ(&drone_tuning(true, true), &PILOTED_DRONE);
  EXPECT_FLOAT_EQ(PILOTED_DRONE.rocket_life, 1.5f);
  EXPECT_FLOAT_EQ(DUEL_DRONE.hit_radius, 0.45f);
  EXPECT_FLOAT_EQ(TWO_V_TWO_DRONE.rocket_drone_hit_radius, 0.65f);
  EXPECT_FLOAT_EQ(PILOTED_DRONE.cooldowns[3], 22.0f);
}

TEST(SimulationRecord, FighterSpawnDefaultsAndEyes) {
  Fighter f;
  EXPECT_EQ(f.health, 100);
  EXPECT_EQ(f.reserve, 30);
  EXPECT_EQ(f.magazine, 5);
  EXPECT_TRUE(f.grounded);
  f.feet = {1.0f, 2.0f, 3.0f};
  EXPECT_FLOAT_EQ(eye_point(f).y, 2.0f + 1.6256f);
  f.crouched = true;
  // The feet are at y 2, so the crouched eye sits 1.05 above them and the chest 0.8.
  EXPECT_FLOAT_EQ(eye_point(f).y, 3.05f);
  EXPECT_FLOAT_EQ(chest_point(f).y, 2.8f);
}

TEST(SimulationRecord, BlastFromWireDividesByAThousand) {
  const Blast b = blast_from_wire(1, 7, {1500, -250, 3});
  EXPECT_EQ(b.owner, 1u);
  EXPECT_EQ(b.serial, 7u);
  EXPECT_FLOAT_EQ(b.point.x, 1.5f);
  EXPECT_FLOAT_EQ(b.point.y, -0.25f);
  EXPECT_FLOAT_EQ(b.point.z, 0.003f);
}

}  // namespace
}  // namespace simulation
