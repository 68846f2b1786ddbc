/*
 * Drives the client's offline tick through a shared fixture and checks the duel, the controls and
 * the feedback it leaves behind. A test writes its input into `controls.frame_input`, advances
 * with `run`, then reads the simulation and the client state. Where combat or movement matters,
 * `until_active` comes first, so that the countdown cannot mask the result.
 */
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

TEST(OfflineTick, EachRunStepsTheDuelExactlyOnce) {
  TickFixture f;
  // Measured as a difference, so the test does not depend on the tick the fixture starts at.
  const std::uint64_t start = f.sim.tick;
  f.run(10);
  EXPECT_EQ(f.sim.tick, start + 10);
  EXPECT_FALSE(f.controls.room());
}

TEST(OfflineTick, WithTheMenuOpenNothingMovesAndNothingSounds) {
  TickFixture f;
  f.until_active();
  f.view.menu_open = true;
  // A full copy, not a reference: the steps below cannot change what they are compared with.
  const simulation::Simulation before = f.sim;
  // Drops cues left from reaching the active phase, so the final check covers the paused steps
  // alone.
  f.cues.requests.clear();
  f.controls.frame_input.move_forward = 1.0f;
  f.controls.frame_input.fire = 1;
  f.run(50);
  EXPECT_EQ(f.sim.tick, before.tick);
  EXPECT_EQ(f.sim.fighters[0].feet, before.fighters[0].feet);
  EXPECT_TRUE(f.cues.requests.empty());
  EXPECT_EQ(f.controls.frame_input.fire, 0);  // the press is consumed even while paused
}

TEST(OfflineTick, FiringAtTheBotCountsTheShotAndShowsIt) {
  TickFixture f;
  f.settings.practice = true;  // the bot does not fight back
  f.until_active();
  // Stand the bot in the open in front of the player.
  simulation::Fighter& me = f.sim.fighters[0];
  simulation::Fighter& bot = f.sim.fighters[1];
  bot.feet = me.feet + glm::vec3(0.0f, 0.0f, -8.0f);
  f.arena.boxes.clear();
  f.arena.ramps.clear();
  f.controls.frame_input.yaw = 0.0f;
  // At 8 units, 0.05 radians shifts the aim by about 0.4 units. No hit is required here: the
  // checks cover the shot count, effects and cue, not the bot's health.
  f.controls.frame_input.pitch = -0.05f;
  f.run(20);
  f.controls.frame_input.fire = 1;
  f.run();
  EXPECT_EQ(f.feedback.player_stats[0].shots, 1);
  EXPECT_EQ(f.controls.frame_input.fire, 0);
  EXPECT_FALSE(f.effects.list.empty());
  const bool shot_cue = std::any_of(f.cues.requests.begin(), f.cues.requests.end(), [](const CueRequest& r) { return r.cue == 12; });
  EXPECT_TRUE(shot_cue);
}

TEST(OfflineTick, PracticeKillPaysEightCredits) {
  TickFixture f;
  f.settings.practice = true;
  f.until_active();
  simulation::Fighter& me = f.sim.fighters[0];
  simulation::Fighter& bot = f.sim.fighters[1];
  f.arena.boxes.clear();
  f.arena.ramps.clear();
  f.controls.frame_input.yaw = 0.0f;
  f.controls.frame_input.pitch = 0.0f;
  f.run(200);  // the aim settles
  // Placed after the settling steps, so the offset is taken from where the player stands when the
  // shot is fired.
  bot.feet = me.feet + glm::vec3(0.0f, 0.0f, -6.0f);  // head at the player's eye height
  f.controls.frame_input.fire = 1;
  f.run();
  // Stops here on a miss, since the credit, kill and flash checks below depend on the kill.
  ASSERT_EQ(f.sim.fighters[1].health, 0) << "the shot missed";
  EXPECT_EQ(f.settings.credits, 8u);
  EXPECT_EQ(f.feedback.player_stats[0].kills, 1);
  EXPECT_GT(f.feedback.outcome_flash, 0.0f);
  EXPECT_EQ(f.feedback.outcome_is_kill, 1);
}

TEST(OfflineTick, LosingTheRoomDuringTheWarmUpRebuildsTheDuelOnTheSameMap) {
  TickFixture f;
  f.settings.map = MapId::Courtyard;
  f.sim = warmup::restart(f.controls.warmup, f.arena, MapId::Courtyard);
  // Without this precondition, the inactive check after the step would pass even if the tick did
  // nothing.
  ASSERT_TRUE(f.controls.warmup.active);
  f.run();
  EXPECT_FALSE(f.controls.warmup.active);
  EXPECT_EQ(f.sim.map, MapId::Courtyard);
  EXPECT_FALSE(f.controls.match_started);
}

TEST(OfflineTick, SurvivalNeverLetsTheBotDrive) {
  TickFixture f;
  play::launch_offline(play::Launch::SurvivalRun, f.sim, f.arena, f.controls, f.view, f.settings, f.feedback);
  ASSERT_TRUE(f.controls.survival.active);
  const glm::vec3 rival = f.sim.fighters[1].feet;
  // 432 steps; the exact position comparison below tolerates no drift at all.
  f.run(144 * 3);
  EXPECT_EQ(f.sim.fighters[1].feet, rival);
  EXPECT_EQ(f.sim.fighters[1].shots, 0u);
}

}  // namespace

namespace {

// A drone run starts level, facing the way its start point faces: the rival it would otherwise look at
// is parked out of the run.
TEST(OfflineLaunch, ASurvivalOrForestRunStartsLevelAlongTheStartYaw) {
  for (const MapId map : {MapId::Courtyard, MapId::LanternWilds}) {
    SCOPED_TRACE(static_cast<int>(map));
    TickFixture f;
    f.arena = maps::build_arena(map);
    f.settings.map = map;
    play::launch_offline(map == MapId::LanternWilds ? play::Launch::Wilds : play::Launch::SurvivalRun, f.sim, f.arena,
                         f.controls, f.view, f.settings, f.feedback);
    // The reference for the expected yaw: a new duel on the arena as the launch left it.
    const simulation::Simulation fresh = simulation::Simulation::create(f.arena, false, map, false);
    EXPECT_FLOAT_EQ(f.controls.frame_input.yaw, fresh.fighters[0].yaw);
    EXPECT_EQ(f.controls.frame_input.pitch, 0.0f);
  }
}

}  // namespace
