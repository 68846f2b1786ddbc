/*
 * Drives a survival run through its calls and checks drones, timers, kills and reported events.
 * start sets up the run and returns the simulation, step advances both and returns events, and
 * shot_hits reads the shots in sim.events to down drones. Tests overwrite timers, clock, health or
 * drones between calls, so a rare moment is reached in one step. The check calls put a drone ahead
 * of a fighter and shoot it, and measure_headroom raises floor points to hover height, the same
 * 3.2 m that start's anchors show under open sky.
 */
#include <gtest/gtest.h>

#include <utility>
#include <variant>
#include <vector>

#include "game/survival/run.h"
#include "game/world/arena.h"

namespace survival {
namespace {

constexpr float DT = simulation::STEP_SECONDS;

world::Arena open_arena(float half = 40.0f) {
  world::Arena arena;
  arena.hx = half;
  arena.hz = half;
  arena.side_spawns = {glm::vec3(0.0f, 0.0f, 15.0f), glm::vec3(0.0f, 0.0f, -15.0f)};
  return arena;
}

TEST(Survival, FirstSpawnAfterFourSecondsThenTheIntervalShrinks) {
  const world::Arena arena = open_arena();
  survival::Run run;
  auto sim = start(run, arena, MapId::Switchyard);
  ASSERT_EQ(run.anchors.size(), 1u);
  EXPECT_NEAR(run.anchors[0].y, 3.2f, 1e-4f);
  EXPECT_EQ(sim.fighters[1].feet.y, 400.0f);
  int first_spawn_step = -1;
  for (int i = 0; i < 144 * 5 && first_spawn_step < 0; ++i) {
    for (const auto& e : step(run, sim, arena, DT)) {
      if (e.kind == warmup::NEW_WAVE) first_spawn_step = i;
    }
  }
  EXPECT_NEAR((first_spawn_step + 1) * DT, 4.0f, 2 * DT);
  EXPECT_EQ(run.drones.size(), 1u);
  // The shrink starts slowly: a straight fall from 8 to 2.4 over 80 s would already give 7.72
  // here. The tested values fit 8 - 5.6 * (3x^2 - 2x^3) with x = clock / 80, which is 0.05 at 4 s.
  EXPECT_NEAR(run.spawn_timer, 7.96f, 0.01f);  // 4 s into the run the interval has begun to shrink
}

TEST(Survival, SpawnIntervalFallsToItsFloor) {
  struct Case {
    float clock;
    std::uint32_t kills;
    bool forest;
    float interval;
  };
  const world::Arena arena = open_arena(200.0f);
  // Kills change nothing on the ordinary map, where 80 s gives 2.4 with 0 or 10 of them. In the
  // forest they set the interval: 16 s at 10 kills, 10 s at 60.
  for (const Case c : {Case{0.0f, 0, false, 8.0f}, Case{80.0f, 0, false, 2.4f}, Case{40.0f, 0, false, 5.2f},
                       Case{80.0f, 10, false, 2.4f}, Case{0.0f, 10, true, 16.0f}, Case{0.0f, 60, true, 10.0f}}) {
    survival::Run run;
    auto sim = start(run, arena, c.forest ? MapId::LanternWilds : MapId::Switchyard);
    run.clock = c.clock;
    run.kills = c.kills;
    // Half a step left makes the timer run out in the next call, which then loads the interval
    // being checked.
    run.spawn_timer = DT / 2;
    step(run, sim, arena, DT);
    EXPECT_NEAR(run.spawn_timer, c.interval, 0.01f) << c.clock << " " << c.kills << " " << c.forest;
  }
}

TEST(Survival, SixLiveDronesStopTheSpawnTimer) {
  const world::Arena arena = open_arena();
  survival::Run run;
  auto sim = start(run, arena, MapId::Switchyard);
  run.drones.assign(6, warmup::Drone{glm::vec3(0.0f, 3.0f, -15.0f), 0.0f, glm::vec3(0.0f, 3.0f, -15.0f), 0.0f, 100.0f, 1});
  run.spawn_timer = 1.0f;
  step(run, sim, arena, DT);
  EXPECT_EQ(run.spawn_timer, 1.0f);
  // The limit counts live drones, not list entries, so clearing one flag lets the timer run again.
  run.drones[2].live = 0;
  step(run, sim, arena, DT);
  EXPECT_LT(run.spawn_timer, 1.0f);
}

TEST(Survival, DeathFixesTheTimeAndEndsTheMatch) {
  const world::Arena arena = open_arena();
  survival::Run run;
  auto sim = start(run, arena, MapId::Switchyard);
  for (int i = 0; i < 144; ++i) step(run, sim, arena, DT);
  const float lived = run.clock;
  // The step that finds the player dead adds no time, so clock and final_time equal lived exactly,
  // even after ten calls.
  sim.fighters[0].health = 0;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(step(run, sim, arena, DT).empty());
  EXPECT_EQ(run.over, 1);
  EXPECT_EQ(run.final_time, lived);
  EXPECT_EQ(run.clock, lived);
  EXPECT_EQ(sim.phase, simulation::MatchPhase::MatchOver);
}

TEST(Survival, ShotHitsTakeTheNearestDroneWithinRadius) {
  const world::Arena arena = open_arena();
  survival::Run run;
  auto sim = start(run, arena, MapId::Switchyard);
  // Replaces the step's events with one shot parallel to the z axis at the drones' height, so
  // offset is its distance from their centres. The hit radius lies between 0.44 and 0.46.
  const auto shot_past = [&](float offset) {
    sim.events = {simulation::event::Shot{false, false, false, glm::vec3(offset, 2.0f, 10.0f),
                                          glm::vec3(offset, 2.0f, -30.0f), 0}};
  };
  // The farther drone comes first in the list: from z = 10 they are 20 and 15 m away, so downing
  // index 1 shows the choice goes by distance.
  run.drones = {warmup::Drone{glm::vec3(0.0f, 2.0f, -10.0f), 0.0f, {}, 0.0f, 9.0f, 1},
                warmup::Drone{glm::vec3(0.0f, 2.0f, -5.0f), 0.0f, {}, 0.0f, 9.0f, 1}};
  shot_past(0.46f);
  EXPECT_TRUE(shot_hits(run, sim).empty());
  shot_past(0.44f);
  const auto hits = shot_hits(run, sim);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].position, glm::vec3(0.0f, 2.0f, -5.0f));
  EXPECT_EQ(run.drones[1].live, 0);
  EXPECT_EQ(run.drones[0].live, 1);
  EXPECT_EQ(run.kills, 1u);
  // Drone 0 is still live and in the line of fire, so the empty result below comes from the
  // finished run.
  run.over = 1;
  shot_past(0.0f);
  EXPECT_TRUE(shot_hits(run, sim).empty());
}

TEST(Survival, CheckDroneIsHitFromTheEye) {
  survival::Run run;
  simulation::Fighter f;
  f.yaw = 0.4f;
  place_check_drone(run, f);
  // The check counts only what its run does: no time and no drone downed before its shot.
  EXPECT_EQ(run.kills, 0u);
  EXPECT_EQ(run.clock, 0.0f);
  EXPECT_EQ(run.hold, 1);
  simulation::Simulation sim;
  const glm::vec3 eye = simulation::eye_point(f);
  const glm::vec3 forward{-std::sin(f.yaw), 0.0f, -std::cos(f.yaw)};
  sim.events = {simulation::event::Shot{false, false, false, eye, eye + 100.0f * forward, 0}};
  ASSERT_EQ(shot_hits(run, sim).size(), 1u);
  // The hit sets last_shot_to at the drone's near surface, not at the shot's 100 m end. With a
  // radius near 0.45, the centre is about 14 m from the eye.
  EXPECT_NEAR(glm::length(sim.fighters[0].last_shot_to - eye), 13.55f, 1e-3f);
  EXPECT_EQ(run.kills, 1u);
  clear(run);
  EXPECT_EQ(run.active, 0);
  EXPECT_EQ(run.spawn_timer, 4.0f);
}

// The check's shot is straight along the view, whatever the facing, the stance and the step: it downs
// the check's drone at 13.55 m and leaves the step's own events as they were.
TEST(Survival, CheckShotDownsTheCheckDroneAlongAnyView) {
  struct Case {
    float yaw, pitch;
    bool crouched;
    std::uint64_t tick;
  };
  for (const Case c : {Case{-1.951303f, 0.0f, false, 57}, Case{0.4f, 0.3f, false, 58}, Case{2.8f, -0.5f, true, 1001}}) {
    survival::Run run;
    const world::Arena arena = open_arena();
    auto sim = start(run, arena, MapId::Courtyard);
    simulation::Fighter& f = sim.fighters[0];
    f.yaw = c.yaw;
    f.pitch = c.pitch;
    f.crouched = c.crouched;
    sim.tick = c.tick;
    // An event already in the step must survive, and check_shot may leave no shot of its own
    // beside it.
    sim.events = {simulation::event::Footstep{0}};
    place_check_drone(run, f);
    const auto hits = check_shot(run, sim);
    ASSERT_EQ(hits.size(), 1u) << c.yaw;
    EXPECT_EQ(run.kills, 1u);
    EXPECT_EQ(run.drones[0].live, 0);
    EXPECT_NEAR(glm::length(f.last_shot_to - simulation::eye_point(f)), 13.55f, 1e-3f);
    ASSERT_EQ(sim.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<simulation::event::Footstep>(sim.events[0]));
  }
  // Nothing is left to down: a second shot misses.
  survival::Run run;
  auto sim = start(run, open_arena(), MapId::Courtyard);
  place_check_drone(run, sim.fighters[0]);
  EXPECT_EQ(check_shot(run, sim).size(), 1u);
  EXPECT_TRUE(check_shot(run, sim).empty());
  EXPECT_EQ(run.kills, 1u);
}

TEST(Survival, ForestRingSkipsPointsOutsideTheBoundsOrInsideBoxes) {
  world::Arena arena = open_arena(20.0f);  // every ring point, 32 m or more from the player, is out
  survival::Run run;
  auto sim = start(run, arena, MapId::LanternWilds);
  // The ring is centred on the player. From the origin the arena's corners are 20 * sqrt(2) = 28.3
  // m away, short of the ring's 32 m, so no point can fit.
  sim.fighters[0].feet = glm::vec3(0.0f);
  EXPECT_EQ(run.spawn_timer, 15.0f);
  run.spawn_timer = DT / 2;
  const auto events = step(run, sim, arena, DT);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, warmup::NEW_WAVE);
  EXPECT_TRUE(run.drones.empty()) << "the spawn is lost, the event still reported";
  world::Arena wide = open_arena(200.0f);
  run.spawn_timer = DT / 2;
  step(run, sim, wide, DT);
  ASSERT_EQ(run.drones.size(), 1u);
  EXPECT_NEAR(run.drones[0].anchor.y, 3.2f, 1e-4f);
}

TEST(Survival, HeadroomLiftsFloorPointsUnderTheirCeilings) {
  struct Case {
    const char* name;
    std::vector<world::ColliderBox> boxes;
    glm::vec3 point;
    float height;
  };
  const auto slab = [](float low, float high, bool pass_through = false) {
    return world::ColliderBox{glm::vec3(-2.0f, low, -2.0f), glm::vec3(2.0f, high, 2.0f), pass_through};
  };
  // The heights fit one rule: the lift above the floor is the gap to the ceiling less 1, kept
  // between 1.7 and 3.2. A ceiling at 4 gives 3.0; one at 2 gives 1.0, raised to 1.7. A top at 0.8
  // counts as floor, giving 0.8 + 3.2 = 4.0, but a top at 1.0 does not. Pass-through boxes count
  // as ceilings too.
  const Case cases[] = {
      {"open sky", {}, {1.0f, 0.0f, 0.5f}, 3.2f},
      {"ceiling 4 m up", {slab(4.0f, 4.5f)}, {1.0f, 0.0f, 0.5f}, 3.0f},
      {"ceiling 2 m up", {slab(2.0f, 2.5f)}, {1.0f, 0.0f, 0.5f}, 1.7f},
      {"ledge 0.8 m up", {slab(0.7f, 0.8f)}, {1.0f, 0.0f, 0.5f}, 4.0f},
      {"top 1 m up is no floor", {slab(0.9f, 1.0f)}, {1.0f, 0.0f, 0.5f}, 1.7f},
      {"pass-through overhead", {slab(4.0f, 4.5f, true)}, {1.0f, 0.0f, 0.5f}, 3.0f},
      {"over a hole", {}, {6.0f, -2.0f, 6.0f}, 1.2f},
      {"over a hole under a ceiling", {world::ColliderBox{glm::vec3(5.0f, 0.0f, 5.0f), glm::vec3(7.0f, 0.5f, 7.0f)}},
       {6.0f, -2.0f, 6.0f}, -0.3f},
  };
  for (const Case& c : cases) {
    world::Arena arena = open_arena();
    arena.boxes = c.boxes;
    // Only the points at x = z = 6 lie over this hole. With no floor there, the lift starts from
    // the point's own height: -2 + 3.2 = 1.2.
    arena.holes.push_back(world::HoleRect{5.0f, 7.0f, 5.0f, 7.0f});
    const auto lifted = measure_headroom({c.point}, arena);
    ASSERT_EQ(lifted.size(), 1u) << c.name;
    EXPECT_EQ(lifted[0].x, c.point.x) << c.name;
    EXPECT_EQ(lifted[0].z, c.point.z) << c.name;
    EXPECT_NEAR(lifted[0].y, c.height, 1e-4f) << c.name;
  }
}

TEST(Survival, HeadroomKeepsTheListInPlaceAndInOrder) {
  const world::Arena arena = open_arena();
  EXPECT_TRUE(measure_headroom({}, arena).empty());
  std::vector<glm::vec3> points{{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
  // Read before the move gives the buffer away; the same address afterwards shows the points were
  // lifted in place.
  const glm::vec3* storage = points.data();
  const auto lifted = measure_headroom(std::move(points), arena);
  EXPECT_EQ(lifted.data(), storage);
  ASSERT_EQ(lifted.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lifted[i], glm::vec3(1.0f + static_cast<float>(i), 3.2f, 0.0f));
}

TEST(Survival, StartOverAHoleGivesFiniteAnchors) {
  world::Arena arena = open_arena();
  arena.holes.push_back(world::HoleRect{-2.0f, 2.0f, -17.0f, -13.0f});
  // The first point is over the hole and the second over floor; both have y = 0 and must come out
  // at 3.2.
  arena.starts[1] = {glm::vec3(0.0f, 0.0f, -15.0f), glm::vec3(10.0f, 0.0f, 10.0f)};
  survival::Run run;
  start(run, arena, MapId::Switchyard);
  ASSERT_EQ(run.anchors.size(), 2u);
  EXPECT_EQ(run.anchors[0], glm::vec3(0.0f, 3.2f, -15.0f));
  EXPECT_EQ(run.anchors[1], glm::vec3(10.0f, 3.2f, 10.0f));
}

}  // namespace
}  // namespace survival
