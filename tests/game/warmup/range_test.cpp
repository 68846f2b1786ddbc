/*
 * Plays the warmup drone range against a real match simulation and checks waves, hits, drone fire
 * and restarts. A Range and a Simulation are separate objects that advance together: restart fills
 * the range and returns the simulation, targets_hit turns its Shot events into downed drones and
 * writes the result back, and step carries pauses, new waves and the restart after a death.
 * Several tests skip the match step and set events, positions or health by hand, so that one rule
 * is seen alone.
 */
#include <gtest/gtest.h>

#include "game/warmup/range.h"
#include "game/world/arena.h"

namespace warmup {
namespace {

constexpr float DT = simulation::STEP_SECONDS;

// hx and hz are half extents, so the floor is 80 m by 80 m. The second spawn is the rival's, which
// is why the first test adds 15 to z to measure the wave's distance from it.
world::Arena open_arena() {
  world::Arena arena;
  arena.hx = 40.0f;
  arena.hz = 40.0f;
  arena.side_spawns = {glm::vec3(0.0f, 0.0f, 15.0f), glm::vec3(0.0f, 0.0f, -15.0f)};
  return arena;
}

// One frame as the client runs it: the match step, the shots against the drones, then the range.
std::vector<Event> frame(Range& range, simulation::Simulation& sim, const world::Arena& arena,
                         simulation::FighterInput in0) {
  simulation::FighterInput in1;
  sim.step(arena, in0, in1, false, DT);
  auto events = targets_hit(range, sim);
  const auto more = step(range, sim, arena, DT);
  events.insert(events.end(), more.begin(), more.end());
  return events;
}

TEST(WarmupRange, WithoutStartPointsTheWaveGathersAroundTheRivalSpawn) {
  const world::Arena arena = open_arena();
  Range range;
  const auto sim = restart(range, arena, MapId::Switchyard);
  ASSERT_EQ(range.drones.size(), 4u);
  EXPECT_EQ(range.wave, 1u);
  EXPECT_EQ(range.best_wave, 1u);
  for (const Drone& d : range.drones) {
    EXPECT_EQ(d.live, 1);
    EXPECT_LT(glm::length(glm::vec3(d.position.x, 0.0f, d.position.z + 15.0f)), 12.5f);
    EXPECT_NEAR(d.position.y, 0.5f + 2.7f, 1e-4f);
  }
  EXPECT_FLOAT_EQ(range.drones[3].cooldown, 4.0f + 1.6f * 3.0f);
  EXPECT_EQ(sim.fighters[1].feet, glm::vec3(0.0f, 400.0f, 0.0f));
  EXPECT_EQ(sim.phase, simulation::MatchPhase::Active);
  EXPECT_FALSE(sim.drones[0].active);
}

TEST(WarmupRange, OnePlacementPointSeparatesByPhase) {
  world::Arena arena = open_arena();
  // Walls all around the rival spawn: no point 4 m away is free, and the pulled point is the spawn itself.
  arena.boxes.push_back({glm::vec3(-3.0f, 0.0f, -20.0f), glm::vec3(-2.0f, 10.0f, -10.0f), false});
  arena.boxes.push_back({glm::vec3(2.0f, 0.0f, -20.0f), glm::vec3(3.0f, 10.0f, -10.0f), false});
  arena.boxes.push_back({glm::vec3(-3.0f, 0.0f, -18.0f), glm::vec3(3.0f, 10.0f, -17.0f), false});
  arena.boxes.push_back({glm::vec3(-3.0f, 0.0f, -14.0f), glm::vec3(3.0f, 10.0f, -13.5f), false});
  Range range;
  restart(range, arena, MapId::Switchyard);
  for (const Drone& d : range.drones) EXPECT_EQ(d.position, range.drones[0].position);
  EXPECT_FLOAT_EQ(range.drones[1].phase - range.drones[0].phase, 1.7f);
}

TEST(WarmupRange, AShotThroughTwoDronesDownsOnlyTheNearerAndTheLastStartsThePause) {
  const world::Arena arena = open_arena();
  Range range;
  auto sim = restart(range, arena, MapId::Switchyard);
  range.drones.resize(2);
  // List order is the reverse of distance here: from z = 10 this drone is 20 m away and the next
  // one 15 m, so taking the first match in the list would fail the test.
  range.drones[0].position = glm::vec3(0.0f, 2.0f, -10.0f);
  range.drones[1].position = glm::vec3(0.0f, 2.0f, -5.0f);
  sim.events = {simulation::event::Shot{false, false, false, glm::vec3(0.0f, 2.0f, 10.0f), glm::vec3(0.0f, 2.0f, -30.0f), 0}};
  auto events = targets_hit(range, sim);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(range.drones[1].live, 0);
  EXPECT_EQ(range.drones[0].live, 1);
  const auto& shot = std::get<simulation::event::Shot>(sim.events[0]);
  // The shot comes from +z and ends on the near side of the drone's 0.635 hit radius, at z =
  // -4.365; the event is shortened in place.
  EXPECT_NEAR(shot.to.z, -5.0f + 0.635f, 1e-4f);
  EXPECT_EQ(sim.fighters[0].last_shot_to, shot.to);
  EXPECT_FALSE(between_waves(range));

  // A full-length shot is needed again because the earlier event now ends at the first drone. The
  // downed drone no longer stops it.
  sim.events = {simulation::event::Shot{false, false, false, glm::vec3(0.0f, 2.0f, 10.0f), glm::vec3(0.0f, 2.0f, -30.0f), 0}};
  targets_hit(range, sim);
  EXPECT_TRUE(between_waves(range));
  EXPECT_FLOAT_EQ(range.pause, 2.0f);
  std::vector<Event> wave_events;
  for (int i = 0; i < 300 && wave_events.empty(); ++i) {
    for (const Event& e : step(range, sim, arena, DT)) {
      if (e.kind == NEW_WAVE) wave_events.push_back(e);
    }
  }
  ASSERT_EQ(wave_events.size(), 1u);
  EXPECT_EQ(wave_events[0].wave, 2u);
  EXPECT_EQ(range.best_wave, 2u);
}

TEST(WarmupRange, DronesFireAtThePlayerAndTheRangeRestartsAfterADeath) {
  const world::Arena arena = open_arena();
  Range range;
  auto sim = restart(range, arena, MapId::Switchyard);
  simulation::FighterInput in0;
  in0.yaw = sim.fighters[0].yaw;
  int fired = 0;
  int hurt = 0;
  for (int i = 0; i < 144 * 12; ++i) {
    for (const Event& e : frame(range, sim, arena, in0)) fired += e.kind == DRONE_FIRED ? 1 : 0;
    for (const auto& e : sim.events) hurt += std::holds_alternative<simulation::event::Hurt>(e) ? 1 : 0;
    EXPECT_EQ(sim.fighters[1].feet.y, 400.0f);
    EXPECT_EQ(sim.fighters[1].health, 100);
    if (sim.phase == simulation::MatchPhase::Active) {
      EXPECT_EQ(sim.timer, 90.0f);
    }
  }
  EXPECT_GT(fired, 0);
  EXPECT_GT(hurt, 0) << "rockets reach the player";

  // A value unlike the current wave shows that the restart puts wave back to 1 but keeps the best,
  // and that clear keeps it too.
  range.best_wave = 7;
  sim.fighters[0].health = 0;
  bool restarted = false;
  for (int i = 0; i < 400 && !restarted; ++i) {
    for (const Event& e : step(range, sim, arena, DT)) restarted = restarted || e.kind == RESTARTED;
  }
  EXPECT_TRUE(restarted);
  EXPECT_EQ(sim.fighters[0].health, 100);
  EXPECT_EQ(range.wave, 1u);
  EXPECT_EQ(range.best_wave, 7u);
  clear(range);
  EXPECT_EQ(range.best_wave, 7u);
  EXPECT_EQ(range.active, 0);
}

TEST(WarmupRange, ADroneOutOfRangeHoldsItsShot) {
  const world::Arena arena = open_arena();
  Range range;
  auto sim = restart(range, arena, MapId::Switchyard);
  sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, 35.0f);  // more than 40 m from the wave
  range.drones.resize(1);
  range.drones[0].cooldown = 0.0f;
  std::vector<Event> events;
  fly_and_fire(range.drones[0], RANGE_SWARM, 0.0f, range.shot_counter, sim, arena, DT, events);
  EXPECT_TRUE(events.empty());
  // The held shot leaves the cooldown expired, so the drone can fire on the first call that finds
  // the player in range.
  EXPECT_LE(range.drones[0].cooldown, 0.0f);
  // Drones start within 12.5 m of z = -15, so from z = 5 the farthest is about 32.5 m away
  // horizontally, inside the 40 m reach.
  sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, 5.0f);
  fly_and_fire(range.drones[0], RANGE_SWARM, 0.0f, range.shot_counter, sim, arena, DT, events);
  EXPECT_EQ(events.size(), 1u);
  // The serial is 2^40 plus the shot counter; a count of 1 shows that the held shot used up no
  // number.
  EXPECT_EQ(sim.rockets.back().serial, (std::uint64_t{1} << 40) + 1);
  EXPECT_GE(range.drones[0].cooldown, 9.0f);
}

}  // namespace
}  // namespace warmup
