/*
 * Pins the small rule functions to fixed numbers, then checks the drone pilot's decisions and its
 * hand-over step, then the duel bot. The pilot tests build an open arena and an active duel, set
 * drones, roofs and timers by hand and query the result directly, so no match has to be played to
 * reach a state. The bot tests share BotDuel, in which seat 0 stands still and seat 1 is driven by
 * the bot.
 */
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "game/simulation/bot.h"
#include "game/simulation/drones.h"
#include "game/simulation/helpers.h"
#include "game/simulation/pilot.h"

namespace simulation {
namespace {

using namespace sim_test;
constexpr float DT = STEP_SECONDS;

TEST(Helpers, SmallRules) {
  EXPECT_EQ(stagger_for_rifle_hits(0), 0.5f);
  EXPECT_EQ(stagger_for_rifle_hits(255), 1.0f);
  EXPECT_FALSE(history_start(10, 10, 0, 0.0f).has_value());
  EXPECT_FALSE(history_start(10, 0, 0, 0.0f).has_value());
  EXPECT_EQ(history_start(10, 1, 0, 0.0f), 1u);
  EXPECT_EQ(history_start(100, 1, 1, 10.2f), 83u);
  EXPECT_EQ(trim_history(5, 20), 5u);
  // With 20 a start of 5 is kept; with 40 it moves up to 16, which is 24 behind.
  EXPECT_EQ(trim_history(5, 40), 16u);
  // Ids that match nothing leave 12, which is bits 2 and 3, the same pair that the default set
  // lists below.
  EXPECT_EQ(rifle_set_from_ids({"nothing", "at all"}), 12);
  // Padding and capitals do not stop a match. Together the two ids add bits 0 and 12: 12 + 1 +
  // 4096 = 4109.
  EXPECT_EQ(rifle_set_from_ids({" Lunar-50 ", "showroom-ember"}), 12 | 1 | (1 << 12));
  EXPECT_EQ(rifle_set_list(rifle_set_default()), (std::vector<std::size_t>{2, 3}));
  // 8191 is 2^13 - 1, so bits 0 to 12 are all set.
  EXPECT_EQ(rifle_set_all(), 8191);
  EXPECT_EQ(drone_skin_info(3).id, "wraith");
  EXPECT_TRUE(order_allowed(1, 3, true));
  EXPECT_FALSE(order_allowed(1, 0, true));
  EXPECT_NEAR(scope_field_of_view(0), 2.0f * std::atan(0.75f), 1e-6f);
}

TEST(Helpers, TriggerConditionsAndCourtyardFallbackLanes) {
  Fighter f;
  EXPECT_TRUE(can_fire(f, 1));
  EXPECT_FALSE(can_fire(f, 0));
  f.magazine = 0;
  EXPECT_FALSE(can_fire(f, 1));
  EXPECT_FALSE(dry_fire(f, 1)) << "a reserve remains";
  f.reserve = 0;
  EXPECT_TRUE(dry_fire(f, 1));
  // Magazine and reserve are both empty by now, so the running bolt timer alone holds the dry fire
  // back.
  f.bolt_timer = 0.1f;
  EXPECT_FALSE(dry_fire(f, 1));

  const std::array<glm::vec3, 2> bases{glm::vec3(-30.0f, 0.0f, 0.0f), glm::vec3(30.0f, 0.0f, 0.0f)};
  struct Case {
    std::uint8_t a, b, flag;
    float q_z;
    SpawnChoice expected;
  };
  // In these rows equal a and b pick the -x side and unequal ones the +x side. The sign of q_z
  // picks the lane and flag swaps it: the last row has q_z = -5 yet lands at z = 9.8. The lanes
  // are not mirror images (|x| is 24.6 on the -z lane, 23.6 on the other), so negating z is not
  // enough.
  for (const Case c : {Case{1, 0, 0, 5.0f, {glm::vec3(23.6f, 0, 9.8f), glm::vec3(18.5f, 0, 11.2f)}},
                       Case{1, 0, 0, -5.0f, {glm::vec3(24.6f, 0, -9.0f), glm::vec3(18.5f, 0, -11.2f)}},
                       Case{1, 1, 0, -5.0f, {glm::vec3(-24.6f, 0, -9.0f), glm::vec3(-18.5f, 0, -11.2f)}},
                       Case{0, 0, 1, -5.0f, {glm::vec3(-23.6f, 0, 9.8f), glm::vec3(-18.5f, 0, 11.2f)}}}) {
    EXPECT_EQ(fallback_spawn(MapId::Courtyard, bases, glm::vec3(0.0f, 0.0f, c.q_z), c.a, c.b, c.flag), c.expected);
  }
}

TEST(PilotChecks, EmpReachAndConeAreInclusive) {
  world::Arena arena = open_arena();
  Simulation sim = active_duel(arena, true);
  sim.drones[0].position = glm::vec3(0.0f, 3.0f, 0.0f);
  sim.drones[0].yaw = 0.0f;
  sim.drones[0].piloted = true;
  const float off = 0.2617f;  // just inside 15 degrees
  auto place = [&](float reach, float angle) {
    // Yaw 0 looks along -z, so the angle is measured off drone 0's nose, and equal heights make
    // reach the straight distance.
    sim.drones[1].position = sim.drones[0].position + reach * glm::vec3(-std::sin(angle), 0.0f, -std::cos(angle));
  };
  place(11.999f, off);
  EXPECT_TRUE(pilot::action_ready(sim, arena, 0, DroneAction::Emp));
  // Range and cone are failed separately: 12.01 m dead ahead here, then 0.2636 rad at a
  // comfortable 10 m.
  place(12.01f, 0.0f);
  EXPECT_FALSE(pilot::action_ready(sim, arena, 0, DroneAction::Emp));
  place(10.0f, 0.2636f);  // 15.1 degrees
  EXPECT_FALSE(pilot::action_ready(sim, arena, 0, DroneAction::Emp));
  place(10.0f, 0.0f);
  // With the target 10 m dead ahead, any stun left, even 0.0001, is enough to refuse the rocket.
  sim.drones[0].stun = 0.0001f;
  EXPECT_FALSE(pilot::action_ready(sim, arena, 0, DroneAction::Rocket));
  sim.drones[0].stun = 0.0f;
  EXPECT_TRUE(pilot::action_ready(sim, arena, 0, DroneAction::Rocket));
  EXPECT_FALSE(pilot::action_ready(sim, arena, 0, DroneAction::SmokeOwner));
}

TEST(PilotChecks, CoveredNearSlotNeedsARoofAndAClearWayWithin18) {
  world::Arena arena = open_arena();
  Simulation sim = active_duel(arena, true);
  const glm::vec3 slot = formation_slot(sim.fighters[0], 0);
  sim.drones[0].position = slot;
  EXPECT_FALSE(pilot::covered_near_slot(sim, arena, 0));
  // The roof starts 1 m above the slot, so it covers the hovering drone without enclosing it.
  arena.boxes.push_back(box(slot + glm::vec3(-2.0f, 1.0f, -2.0f), slot + glm::vec3(2.0f, 1.5f, 2.0f)));
  EXPECT_TRUE(pilot::covered_near_slot(sim, arena, 0));
  sim.drones[0].position = slot + glm::vec3(18.01f, 0.0f, 0.0f);
  EXPECT_FALSE(pilot::covered_near_slot(sim, arena, 0));
}

TEST(PilotChecks, HandOverStepMovesALivePilotedDroneOnceAndReportsShelter) {
  struct Case {
    const char* name;
    bool roofed;
    bool command;
    MatchPhase phase;
    float landing;
    bool moves;
    bool settled;
  };
  // The last column is what pilot::step must return, and it does not follow from moving: a drone
  // in the open moves and gets false, a landing one stays put and gets true.
  const Case cases[] = {
      {"piloted under a roof", true, true, MatchPhase::Active, 0.0f, true, true},
      {"piloted in the open", false, true, MatchPhase::Active, 0.0f, true, false},
      {"no pilot command", true, false, MatchPhase::Active, 0.0f, false, true},
      {"already landing", true, true, MatchPhase::Active, 0.5f, false, true},
      {"round over", true, true, MatchPhase::RoundOver, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world::Arena arena = open_arena();
    Simulation sim = active_duel(arena, true);
    sim.phase = c.phase;
    sim.landing[0] = c.landing;
    const glm::vec3 slot = sim.drones[0].position;
    if (c.roofed) arena.boxes.push_back(box(slot + glm::vec3(-3.0f, 1.0f, -3.0f), slot + glm::vec3(3.0f, 1.5f, 3.0f)));
    // A pressed weapon and spot: a hand-over moves the drone but fires nothing.
    if (c.command) sim.pilot_commands[0] = PilotCommand{0.0f, 1.0f, 0.0f, sim.drones[0].yaw, 0.0f, 0, 1, true};
    // This copy is the baseline that shows the step left the other drone, the cooldowns and the
    // landing timers alone.
    const Simulation before = sim;
    EXPECT_EQ(pilot::step(sim, arena, 0), c.settled);
    EXPECT_EQ(sim.drones[0].position != before.drones[0].position, c.moves);
    EXPECT_TRUE(sim.events.empty());
    EXPECT_EQ(sim.spot_cooldown, before.spot_cooldown);
    EXPECT_EQ(sim.drones[1], before.drones[1]);
    EXPECT_EQ(sim.landing, before.landing);
  }
}

struct BotDuel {
  world::Arena arena = open_arena();
  Simulation sim;
  FighterInput in0;
  FighterInput in1;
  BotDuel() {
    sim = active_duel(arena);
    for (auto& d : sim.drones) d.active = false;
    // hold_still reads fighter 0, so the duel has to be built first.
    in0 = hold_still(sim.fighters[0]);
  }
  void step() { sim.step(arena, in0, in1, true, DT); }
};

TEST(DuelBot, WaitsItsReactionTimeBeforeTheFirstShotAndAfterEachOne) {
  BotDuel b;
  b.sim.map = MapId::Courtyard;  // its lanes lie in the open square
  // The target must outlive many hits, or the round would end before 3600 steps have given a
  // second shot to measure.
  b.sim.fighters[0].health = 60000;
  std::vector<float> shots_at;
  for (int i = 0; i < 144 * 25; ++i) {
    b.step();
    // The vector's size doubles as the number of shots already seen, so a time is stored just when
    // the counter rises past it.
    if (b.sim.fighters[1].shots > shots_at.size()) shots_at.push_back(b.sim.elapsed);
  }
  ASSERT_GE(shots_at.size(), 2u);
  EXPECT_GE(shots_at[0], 2.1f);
  for (std::size_t i = 1; i < shots_at.size(); ++i) EXPECT_GE(shots_at[i] - shots_at[i - 1], 2.6f);
}

TEST(DuelBot, EmptyMagazinePressesReloadAndANetIsCutWithTheKnife) {
  BotDuel b;
  b.sim.fighters[1].magazine = 0;
  b.sim.fighters[1].reserve = 0;
  EXPECT_EQ(b.sim.bot_aim(b.arena, DT).reload, 1);
  b.sim.fighters[1].magazine = 5;
  b.sim.fighters[1].netted = true;
  // Asking for input while netted must not disturb the stored aim, so it is compared after the
  // call.
  const BotAimState before = b.sim.bot_aim_states[1];
  const FighterInput draw = b.sim.bot_aim(b.arena, DT);
  EXPECT_EQ(draw.swap, 1);
  EXPECT_EQ(draw.move_forward, 0.0f);
  EXPECT_EQ(b.sim.bot_aim_states[1], before);
  int steps = 0;
  // The bound of 144 steps lets the test fail instead of hanging if the net is never cut.
  while (b.sim.fighters[1].netted && steps < 144) {
    b.step();
    ++steps;
  }
  EXPECT_FALSE(b.sim.fighters[1].netted);
  EXPECT_NEAR(steps * DT, 0.25f, 0.05f);
}

// Any variation in the bot's hold must come from the simulation state. A hidden generator that
// advanced between the two calls would make the results differ.
TEST(DuelBot, SameTickShotsAndClockGiveTheSameHold) {
  BotDuel a;
  BotDuel b;
  for (auto* d : {&a, &b}) {
    d->sim.fighters[1].feet = glm::vec3(0.0f, 0.0f, -15.0f);
    d->sim.tick = 1234;
    d->sim.fighters[1].shots = 7;
  }
  BotAimState sa = a.sim.bot_aim_states[1];
  BotAimState sb = b.sim.bot_aim_states[1];
  const auto ra = aim_solution(a.sim, 1, sa, a.arena, DT);
  const auto rb = aim_solution(b.sim, 1, sb, b.arena, DT);
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(ra.input, rb.input);
}

}  // namespace
}  // namespace simulation
