/*
 * Runs the bot driver one tick at a time and checks the input it produces: turning, walking,
 * shooting, getting unstuck and cutting free of a net. Each Bench holds an arena, a simulation,
 * the driver's memory and the intent and sight it acts on. A test sets intent or sight, calls tick
 * and reads the returned input or the memory. The input is not fed back to the simulation, so a
 * fighter changes state when a test changes it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bots/bot_driver/driver.h"
#include "game/maps/assembly.h"

namespace {

using bot_driver::BotIntent;
using bot_driver::BotSight;
using bot_driver::DriverMemory;
using glm::vec3;
using simulation::FighterInput;
using simulation::Simulation;

struct Bench {
  // Must stay above sim: members are initialised in declaration order, and sim is created from
  // arena.
  world::Arena arena;
  Simulation sim;
  // Fixed arguments give two benches equal memories, which the reaction test relies on.
  DriverMemory memory = DriverMemory::fresh(0, 42);
  BotIntent intent;
  BotSight sight;

  Bench() : arena(maps::build_arena(MapId::TheLock)), sim(Simulation::create(arena, false, MapId::TheLock)) {
    sim.phase = simulation::MatchPhase::Active;
    // Time and tick agree at 144 ticks a second: 10 s is tick 1440. tick() advances both together.
    sim.elapsed = 10.0f;
    sim.tick = 1440;
    sim.fighters[0].feet = vec3(0.0f, 0.0f, 0.0f);
    sim.fighters[0].yaw = 0.0f;
    sim.fighters[0].pitch = 0.0f;
    sim.fighters[1].feet = vec3(0.0f, 0.0f, -30.0f);
    sight.look_point = sim.fighters[1].feet;
  }
  FighterInput tick() {
    FighterInput out;
    bot_driver::drive(out, memory, sim, arena, nullptr, intent, sight);
    sim.elapsed += simulation::STEP_SECONDS;
    sim.tick += 1;
    return out;
  }
};

TEST(Driver, ReactionDelayIsDrawnOncePerSightingAndRepeats) {
  for (std::uint64_t tick : {100u, 5000u, 77777u}) {
    Bench a, b;
    a.sim.tick = b.sim.tick = tick;
    a.sight.target_visible = b.sight.target_visible = true;
    a.tick();
    b.tick();
    EXPECT_GE(a.memory.reaction, 0.22f);
    EXPECT_LT(a.memory.reaction, 0.32f);
    EXPECT_EQ(a.memory.reaction, b.memory.reaction);
  }
  Bench c;
  c.sight.target_visible = true;
  c.sight.shot_quality = 1.0f;
  // The comma runs the first tick before its reaction is read, which is why the count below starts
  // at 1.
  const float reaction = (c.tick(), c.memory.reaction);
  int ticks_before_steady = 1;
  // The cap of 200 ticks, about 1.4 s, ends the loop if steady never rises.
  while (c.memory.steady == 0.0f && ticks_before_steady < 200) {
    c.tick();
    ++ticks_before_steady;
  }
  EXPECT_GE(ticks_before_steady * simulation::STEP_SECONDS, reaction - 0.01f);
}

TEST(Driver, NoiseScaleAfterAHitAndAfterSteadyAim) {
  DriverMemory m = DriverMemory::fresh(0, 1);
  m.flinch_until = 10.3f;
  m.steady = 0.6f;
  EXPECT_FLOAT_EQ(bot_driver::aim_noise_scale(m, 10.29f), 0.0035f);
  // The end of the flinch is exclusive: at exactly 10.3 the steady aim counts again.
  EXPECT_FLOAT_EQ(bot_driver::aim_noise_scale(m, 10.3f), 0.0012f);
}

TEST(Driver, TurningRates) {
  struct Case {
    std::uint8_t scope;
    float yaw_rate;
  };
  for (const Case c : {Case{1, 1.2f}, Case{0, 3.5f}}) {
    Bench b;
    b.sim.fighters[0].scope = c.scope;
    // Both angles are far larger than one tick allows, so the result is the rate limit itself.
    // Unscoped that is 3.5 / 144, about 0.0243, in yaw and 0.6 of it in pitch. Turning right
    // lowers yaw.
    b.sight.look_point = vec3(30.0f, 20.0f, 0.0f);  // far to the right and above
    const FighterInput out = b.tick();
    EXPECT_FLOAT_EQ(out.yaw, -c.yaw_rate / 144.0f) << int(c.scope);
    EXPECT_FLOAT_EQ(out.pitch, 0.6f * c.yaw_rate / 144.0f) << int(c.scope);
  }
}

TEST(Driver, StopsToShootAndSteersOtherwise) {
  Bench b;
  b.intent.has_goal = 1;
  b.intent.goal = vec3(0.0f, 0.0f, -10.0f);
  FighterInput out = b.tick();
  EXPECT_FLOAT_EQ(out.move_forward, 1.0f);
  b.sight.target_visible = true;
  b.intent.fire = true;
  out = b.tick();
  EXPECT_EQ(out.move_forward, 0.0f);
  EXPECT_EQ(out.move_right, 0.0f);
}

TEST(Driver, GoalReplacedOnlyWhenItMovesMoreThanOneAndAHalfMetres) {
  Bench b;
  b.intent.has_goal = 1;
  b.intent.goal = vec3(0.5f, 0.0f, 0.0f);
  b.tick();
  EXPECT_TRUE(b.memory.arrived);
  EXPECT_TRUE(b.memory.arrived_event);
  b.intent.goal = vec3(0.5f, 0.0f, 1.4f);
  b.tick();
  EXPECT_TRUE(b.memory.arrived);
  // The distance is measured from the stored goal at z = 0, not from the refused one at 1.4. The
  // move is therefore 1.7 and exceeds the limit; from 1.4 it would be just 0.3.
  b.intent.goal = vec3(0.5f, 0.0f, 1.6f + 0.1f);
  b.tick();
  EXPECT_EQ(*b.memory.walk_goal, b.intent.goal);
}

TEST(Driver, PushingAgainstAWallJumpsThenSidestepsThenGivesUp) {
  Bench b;
  b.intent.has_goal = 1;
  b.intent.goal = vec3(0.0f, 0.0f, -20.0f);  // the fighter never moves: nothing steps the simulation
  std::vector<std::pair<int, const char*>> seen;
  // Covers three stages of 144 ticks, one second each, plus 8 ticks of slack.
  for (int i = 1; i <= 3 * 144 + 8; ++i) {
    const FighterInput out = b.tick();
    if (out.jump) seen.emplace_back(i, "jump");
    // A sidestep spans several ticks, so just its first one is recorded. The string_view makes the
    // comparison one of text, not of pointers.
    if (out.move_right != 0.0f && out.move_forward == 0.0f && (seen.empty() || seen.back().second != std::string_view("side"))) {
      seen.emplace_back(i, "side");
    }
    if (b.memory.gave_up_event) {
      seen.emplace_back(i, "gave up");
      b.memory.gave_up_event = false;
    }
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_STREQ(seen[0].second, "jump");
  EXPECT_NEAR(seen[0].first, 144, 3);
  EXPECT_STREQ(seen[1].second, "side");
  EXPECT_NEAR(seen[1].first, 288, 5);
  EXPECT_STREQ(seen[2].second, "gave up");
  EXPECT_NEAR(seen[2].first, 432, 7);
}

TEST(Driver, NettedBotCutsItselfFree) {
  Bench b;
  b.sim.fighters[0].netted = true;
  b.intent.has_goal = 1;
  b.intent.goal = vec3(0.0f, 0.0f, -20.0f);
  b.intent.reload = true;
  FighterInput out = b.tick();
  EXPECT_EQ(out.move_forward, 0.0f);
  EXPECT_EQ(out.swap, 1);
  EXPECT_EQ(out.fire, 0);
  // Set by hand because the swap asked for above never reaches the simulation. With the knife out
  // the bot fires, and the reload it wanted stays suppressed.
  b.sim.fighters[0].knife_out = true;
  out = b.tick();
  EXPECT_EQ(out.swap, 0);
  EXPECT_EQ(out.fire, 1);
  EXPECT_EQ(out.reload, 0);
}

TEST(Driver, NeutralOutsideThePlayOrWhenDown) {
  for (const auto phase : {simulation::MatchPhase::Warmup, simulation::MatchPhase::MatchOver}) {
    Bench b;
    b.sim.phase = phase;
    b.sim.fighters[0].yaw = 0.7f;
    b.intent.has_goal = 1;
    b.intent.goal = vec3(5.0f, 0.0f, 5.0f);
    b.intent.fire = true;
    const FighterInput out = b.tick();
    // Neutral input keeps the current yaw; a zero here would swing the view round.
    EXPECT_EQ(out.yaw, 0.7f);
    EXPECT_EQ(out.move_forward, 0.0f);
    EXPECT_EQ(out.fire, 0);
  }
}

TEST(Driver, ButtonsWantedOnConsecutiveTicksArePressedEverySecondTick) {
  Bench b;
  b.intent.knife = true;
  std::vector<int> swaps;
  // The knife never comes out on this bench, so the wish persists and the alternation comes from
  // the driver alone.
  for (int i = 0; i < 4; ++i) swaps.push_back(b.tick().swap);
  EXPECT_EQ(swaps, (std::vector<int>{1, 0, 1, 0}));
}

TEST(WalkableLine, ClearFloorAndHoles) {
  world::Arena a;
  a.hx = a.hz = 20.0f;
  EXPECT_TRUE(bot_driver::walkable_line(a, vec3(0.0f), vec3(5.0f, 0.0f, 0.0f)));
  a.holes.push_back({2.0f, 3.0f, -1.0f, 1.0f});
  EXPECT_FALSE(bot_driver::walkable_line(a, vec3(0.0f), vec3(5.0f, 0.0f, 0.0f)));
  a.holes.clear();
  // The box begins 0.3 to the side of the line, so the thin check passes and the wide one does
  // not.
  a.boxes.push_back({vec3(2.0f, 0.0f, 0.3f), vec3(3.0f, 3.0f, 1.0f), false});
  EXPECT_TRUE(bot_driver::walkable_line(a, vec3(0.0f), vec3(5.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(bot_driver::wide_walkable_line(a, vec3(0.0f), vec3(5.0f, 0.0f, 0.0f)));
}

}  // namespace
