/*
 * Sets up single situations in the simulation and checks the rule that decides them: carrying and
 * delivering the case, choosing start points, and the rifle's timers and spread. The payload tests
 * share a small match whose state they overwrite before stepping it with both drones ordered to
 * haul. The spawn tests call the rolling functions with a seeded generator, or start rounds and
 * matches directly. The weapon tests drive a lone Fighter through fire_shot and tick_weapon
 * without a match.
 */
#include <gtest/gtest.h>

#include <random>

#include "sim_fixture.h"
#include "game/simulation/drones.h"
#include "game/simulation/setup.h"
#include "game/simulation/weapon.h"

namespace simulation {
namespace {

using namespace sim_test;
constexpr float DT = STEP_SECONDS;
constexpr glm::vec3 DELIVERY_0{10.0f, 0.2f, -19.4f};

// The arena is kept beside the simulation because it is passed anew to each step, so a test may
// add boxes after construction and they take effect from the next step.
struct PayloadMatch {
  world::Arena arena = open_arena();
  Simulation sim;
  FighterInput in0;
  FighterInput in1;

  PayloadMatch() {
    sim = Simulation::create(arena, false, MapId::Valley);
    // Play is made active at once with 90 s on the clock, so a test's first step already runs the
    // round's rules.
    sim.phase = MatchPhase::Active;
    sim.timer = 90.0f;
    in0 = hold_still(sim.fighters[0]);
    in1 = hold_still(sim.fighters[1]);
  }
  void haul(std::size_t side) { sim.drone_orders[side] = DroneCommand{DroneOrder::Haul, DroneAction::None}; }
  void step() {
    // The orders are given again before each step, so both drones keep hauling whatever a test did
    // to them.
    haul(0);
    haul(1);
    sim.step(arena, in0, in1, false, DT);
  }
};

TEST(Payload, ValleyWithoutFixedSpawnsCarriesTheCaseAtItsStart) {
  const world::Arena arena = open_arena();
  const Simulation payload = Simulation::create(arena, false, MapId::Valley);
  EXPECT_TRUE(payload.payload);
  EXPECT_EQ(payload.cargo.position, CARGO_START);
  const Simulation practice = Simulation::create(arena, true, MapId::Valley);
  // Practice on the same map has no payload game, and its case stays at the origin.
  EXPECT_FALSE(practice.payload);
  EXPECT_EQ(practice.cargo.position, glm::vec3(0.0f));
}

TEST(Payload, ThirdDeliveryEndsTheRoundThenTheMatch) {
  PayloadMatch m;
  // Two deliveries are already scored, so the one made in the next step is the third and decides
  // the match.
  m.sim.scores = {2, 0};
  m.sim.cargo.carried = true;
  m.sim.cargo.carrier = 0;
  m.sim.drones[0].position = DELIVERY_0 + glm::vec3(0.0f, 1.2f, 0.0f);
  m.sim.drones[0].order = DroneOrder::Haul;
  m.step();
  EXPECT_EQ(m.sim.scores[0], 3);
  EXPECT_EQ(m.sim.phase, MatchPhase::RoundOver);
  EXPECT_FLOAT_EQ(m.sim.timer, 2.5f);
  EXPECT_FALSE(m.sim.cargo.carried);
  EXPECT_EQ(m.sim.cargo.position, CARGO_START);
  EXPECT_EQ(m.sim.winner, 0u);
  // The 2.5 s pause takes about 360 steps, so 400 leave some to spare.
  for (int i = 0; i < 400 && m.sim.phase != MatchPhase::MatchOver; ++i) m.step();
  EXPECT_EQ(m.sim.phase, MatchPhase::MatchOver);
}

TEST(Payload, TwoHaulersAtTheCaseStallEachOther) {
  PayloadMatch m;
  m.sim.drones[0].position = CARGO_START + glm::vec3(1.0f, 1.2f, 0.0f);
  m.sim.drones[1].position = CARGO_START + glm::vec3(-1.0f, 1.2f, 0.0f);
  // Two seconds of contest. Both drones are put back before each step, since their own flight
  // would otherwise carry them away and break the balance.
  for (int i = 0; i < 144 * 2; ++i) {
    m.sim.drones[0].position = CARGO_START + glm::vec3(1.0f, 1.2f, 0.0f);
    m.sim.drones[1].position = CARGO_START + glm::vec3(-1.0f, 1.2f, 0.0f);
    m.step();
  }
  EXPECT_FALSE(m.sim.cargo.carried);
  m.sim.drones[1].active = false;
  // Alone at the case, the other drone must pick it up within 150 steps, a little over a second
  // and less than the contest lasted.
  for (int i = 0; i < 150 && !m.sim.cargo.carried; ++i) {
    m.sim.drones[0].position = CARGO_START + glm::vec3(1.0f, 1.2f, 0.0f);
    m.step();
  }
  EXPECT_TRUE(m.sim.cargo.carried);
  EXPECT_EQ(m.sim.cargo.carrier, 0);
}

TEST(Payload, AStaggeredCarrierDropsTheCaseOnTheFloorBelow) {
  PayloadMatch m;
  // The box top is at 2 m, right below the carrier at 4 m, so the case must come to rest at 2.19
  // and not on the ground.
  m.arena.boxes.push_back(box({3.0f, 0.0f, 3.0f}, {7.0f, 2.0f, 7.0f}));
  m.sim.cargo.carried = true;
  m.sim.cargo.carrier = 1;
  m.sim.drones[1].position = glm::vec3(5.0f, 4.0f, 5.0f);
  m.sim.drones[1].stagger = 0.5f;
  m.step();
  EXPECT_FALSE(m.sim.cargo.carried);
  EXPECT_NEAR(m.sim.cargo.position.y, 2.19f, 1e-4f);
  // A case left lying goes back to its start after 5 s, with ten steps of slack. Both drones are
  // switched off before each step so that neither picks it up first.
  for (int i = 0; i < 144 * 5 + 10; ++i) {
    m.sim.drones[0].active = m.sim.drones[1].active = false;
    m.step();
  }
  EXPECT_EQ(m.sim.cargo.position, CARGO_START);
}

TEST(Payload, AKillDropsTheCaseStunsTheDroneAndRespawnsAtOnce) {
  PayloadMatch m;
  m.sim.cargo.carried = true;
  m.sim.cargo.carrier = 1;
  m.sim.drones[1].position = glm::vec3(2.0f, 4.0f, 2.0f);
  m.sim.fighters[1].health = 0;
  m.sim.fighters[1].hits_taken = 3;
  m.step();
  EXPECT_FALSE(m.sim.cargo.carried);
  EXPECT_EQ(m.sim.kills[0], 1);
  // A kill counts under kills only; in the payload game points come from deliveries.
  EXPECT_EQ(m.sim.scores[0], 0);
  EXPECT_EQ(m.sim.fighters[1].health, 100);
  // The respawn restores health but must not reset the hits counted so far.
  EXPECT_EQ(m.sim.fighters[1].hits_taken, 3u);
  EXPECT_EQ(m.sim.fighters[1].feet, m.arena.side_spawns[1]);
  EXPECT_GE(m.sim.drones[1].stun, 5.9f);
  EXPECT_EQ(m.sim.phase, MatchPhase::Active);
}

TEST(Payload, DeliveryOnTheLastStepDecidesTheRoundWithoutAnotherPoint) {
  PayloadMatch m;
  // Half a step is left, so the delivery and the end of the clock fall in the same step.
  m.sim.timer = DT / 2;
  m.sim.cargo.carried = true;
  m.sim.cargo.carrier = 0;
  m.sim.drones[0].position = DELIVERY_0 + glm::vec3(0.0f, 1.2f, 0.0f);
  // Side 0 is left weak, so its win must come from the delivery and not from health.
  m.sim.fighters[0].health = 10;
  m.step();
  EXPECT_EQ(m.sim.phase, MatchPhase::RoundOver);
  EXPECT_EQ(m.sim.winner, 0u);
  EXPECT_FALSE(m.sim.draw);
  // One point for the delivery and none added for winning the round.
  EXPECT_EQ(m.sim.scores[0], 1);
}

TEST(Spawns, RollsNeverRepeatAndShortListsFallBack) {
  world::Arena arena = open_arena();
  arena.starts[0] = {glm::vec3(1, 0, 10), glm::vec3(2, 0, 10), glm::vec3(3, 0, 10)};
  // With a single start point there is nothing else to roll, so side 1 is exempt from the
  // no-repeat rule and stays at 0.
  arena.starts[1] = {glm::vec3(0, 0, -10)};
  Simulation sim = Simulation::create(arena, false, MapId::Switchyard);
  std::mt19937_64 rng(7);
  std::array<int, 3> seen{};
  for (int i = 0; i < 200; ++i) {
    const auto before = sim.spawn_index;
    roll_spawns(sim, arena, rng);
    EXPECT_NE(sim.spawn_index[0], before[0]);
    EXPECT_EQ(sim.spawn_index[1], 0);
    seen[sim.spawn_index[0]]++;
  }
  // The product is above zero only if each of the three indices came up at least once.
  EXPECT_GT(seen[0] * seen[1] * seen[2], 0);

  sim.spawn_index = {7, 0};  // left over from a map with more start points
  sim.start_round(arena);
  // An index beyond the list wraps around: 7 % 3 = 1.
  EXPECT_EQ(sim.fighters[0].feet, arena.starts[0][1]);
  arena.starts[1].clear();
  sim.start_round(arena);
  // With no start points at all, the side's fixed spawn is used.
  EXPECT_EQ(sim.fighters[1].feet, arena.side_spawns[1]);
}

TEST(Spawns, RerollOnlyOnTheStepThatEndsARound) {
  world::Arena arena = open_arena();
  arena.starts[0] = {glm::vec3(1, 0, 10), glm::vec3(2, 0, 10)};
  Simulation sim = Simulation::create(arena, false, MapId::Switchyard);
  std::mt19937_64 rng(3);
  sim.phase = MatchPhase::RoundOver;
  // The second argument is the phase before the step. Going from Active to RoundOver is the moment
  // to roll, and with two start points a roll away from 0 can only give 1.
  EXPECT_TRUE(reroll_spawns_between_rounds(sim, MatchPhase::Active, arena, rng));
  EXPECT_EQ(sim.spawn_index[0], 1);
  // The round was already over before this step, so a second roll is refused; otherwise the start
  // points would change on each step of the pause.
  EXPECT_FALSE(reroll_spawns_between_rounds(sim, MatchPhase::RoundOver, arena, rng));
  sim.phase = MatchPhase::Active;
  EXPECT_FALSE(reroll_spawns_between_rounds(sim, MatchPhase::Active, arena, rng));
}

TEST(Spawns, CourtyardStartsLevelOtherMapsLookAtEachOther) {
  world::Arena arena = open_arena();
  // Side 1 starts 4 m up, so facing each other means side 0 looks up and side 1 looks down.
  arena.starts[1] = {glm::vec3(0.0f, 4.0f, -15.0f)};
  const Simulation courtyard = Simulation::create(arena, false, MapId::Courtyard);
  EXPECT_EQ(courtyard.fighters[0].pitch, 0.0f);
  const Simulation other = Simulation::create(arena, false, MapId::Switchyard);
  EXPECT_GT(other.fighters[0].pitch, 0.1f);
  EXPECT_LT(other.fighters[1].pitch, -0.1f);
}

TEST(Spawns, RestartKeepsSpawnIndicesAndClearsTheMatch) {
  world::Arena arena = open_arena();
  arena.starts[0] = {glm::vec3(1, 0, 10), glm::vec3(2, 0, 10)};
  Simulation sim = Simulation::create(arena, false, MapId::Switchyard);
  sim.spawn_index = {1, 0};
  sim.scores = {3, 2};
  sim.kills = {3, 2};
  sim.fighters[0].shots = 9;
  sim.restart(arena);
  EXPECT_EQ(sim.spawn_index, (std::array<std::uint8_t, 2>{1, 0}));
  EXPECT_EQ(sim.scores, (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(sim.kills, (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(sim.fighters[0].shots, 0u);
  // The index is kept at 1, yet fighter 0 stands at the first start point after a restart.
  EXPECT_EQ(sim.fighters[0].feet, arena.starts[0][0]);
}

TEST(Spawns, UnseenStartsAtThreeBehindAWall) {
  world::Arena arena = open_arena();
  EXPECT_EQ(Simulation::create(arena, false, MapId::Switchyard).unseen, (std::array<float, 2>{0.0f, 0.0f}));
  // The wall stands across the middle, between the two starts, and hides the fighters from each
  // other.
  arena.boxes.push_back(box({-5.0f, 0.0f, -1.0f}, {5.0f, 5.0f, 1.0f}));
  EXPECT_EQ(Simulation::create(arena, false, MapId::Switchyard).unseen, (std::array<float, 2>{3.0f, 3.0f}));
}

TEST(Weapon, BoltScopeAndReloadCycle) {
  const world::Arena arena = open_arena();
  Fighter f;
  f.scope = 2;
  std::vector<SimEvent> events;
  FighterInput in;
  fire_shot(f, 1, 0);
  EXPECT_EQ(f.scope, 0);
  EXPECT_EQ(f.magazine, 4);
  int closings = 0;
  int ticks = 0;
  while (f.bolt_timer > 0.0f) {
    // Cleared before each tick so that a closing event is counted once and not again on later
    // ticks.
    events.clear();
    tick_weapon(f, 0, in, arena, STEP_SECONDS, events);
    // count_events reads a Simulation, so the events are wrapped in one made just for the count.
    closings += count_events<event::BoltClosing>(Simulation{.events = events});
    ++ticks;
  }
  EXPECT_EQ(closings, 1);
  // The zoom level held before the shot comes back by itself when the bolt is done.
  EXPECT_EQ(f.scope, 2);
  EXPECT_NEAR(ticks * STEP_SECONDS, 1.455f, STEP_SECONDS);

  Fighter empty;
  empty.magazine = 0;
  empty.reserve = 2;
  // No reload is asked for: an empty magazine with rounds in reserve starts one itself, and 4 s is
  // enough to finish it. Only the two rounds left can be moved.
  for (int i = 0; i < 144 * 4; ++i) tick_weapon(empty, 0, in, arena, STEP_SECONDS, events);
  EXPECT_EQ(empty.magazine, 2);
  EXPECT_EQ(empty.reserve, 0);

  Fighter swapping;
  swapping.magazine = 0;
  tick_weapon(swapping, 0, in, arena, STEP_SECONDS, events);
  for (int i = 0; i < 144 * 3; ++i) tick_weapon(swapping, 0, in, arena, STEP_SECONDS, events);
  // Taking out the knife cancels the reload: the timer is cleared and no rounds reach the
  // magazine.
  in.swap = 1;
  tick_weapon(swapping, 0, in, arena, STEP_SECONDS, events);
  EXPECT_EQ(swapping.magazine, 0);
  EXPECT_EQ(swapping.reload_timer, 0.0f);
  EXPECT_TRUE(swapping.knife_out);
}

TEST(Weapon, SpreadOfASettledScopedStandingFighter) {
  Fighter f;
  f.scope = 1;
  EXPECT_FLOAT_EQ(shot_spread(f).first, 0.00025f);
  f.grounded = false;
  // Being off the ground adds its 0.134 on top of the scoped spread, even with the scope up.
  EXPECT_FLOAT_EQ(shot_spread(f).first, 0.00025f + 0.134f);
  Fighter a;
  Fighter b;
  a.yaw = b.yaw = 0.3f;
  // The spread is drawn from the numbers passed in, so equal fighters with equal arguments fire in
  // exactly the same direction.
  EXPECT_EQ(fire_shot(a, 77, 1).direction, fire_shot(b, 77, 1).direction);
}

TEST(Weapon, DeadFighterStaysAsItIs) {
  const world::Arena arena = open_arena();
  Fighter f;
  f.health = 0;
  f.bolt_timer = 1.0f;
  f.yaw = 0.5f;
  std::vector<SimEvent> events;
  FighterInput in;
  in.yaw = 2.0f;
  in.move_forward = 1.0f;
  const Fighter before = f;
  tick_weapon(f, 0, in, arena, STEP_SECONDS, events);
  // Nothing may change, not even the bolt timer counting down or the yaw following the input.
  EXPECT_EQ(f, before);
}

}  // namespace
}  // namespace simulation
