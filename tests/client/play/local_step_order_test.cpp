#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/play/cues.h"
#include "client/play/offline_step.h"
#include "fixture.h"
#include "game/simulation/weapon.h"
#include "game/survival/run.h"
#include "game/warmup/range.h"

// The order in which one local step shows what happened in it: the duel's events first, then the drones
// the shot downed, then what the ranges did while they stepped.
namespace {

struct Shown {
  std::vector<std::uint16_t> cues;
  std::vector<effects::Kind> effects;
  std::vector<std::uint64_t> victims;  // of the kill entries, newest first
};

struct OrderFixture : TickFixture {
  OrderFixture() {
    arena.boxes.clear();
    arena.ramps.clear();
  }
  // Steps the local match once with the step's trigger pulled, from clean presentation records.
  Shown fire() {
    cues.requests.clear();
    effects.list.clear();
    controls.frame_input.fire = 1;
    play::TickContext c = context();
    play::local_step(c);
    controls.frame_input.fire = 0;
    Shown shown{{}, {}, {}};
    for (const CueRequest& r : cues.requests) shown.cues.push_back(r.cue);
    for (const effects::Request& r : effects.list) shown.effects.push_back(r.kind);
    for (const KillEntry& e : feedback.match_log) shown.victims.push_back(e.victim);
    return shown;
  }
  void settle(int steps) {
    for (int i = 0; i < steps; ++i) {
      play::TickContext c = context();
      play::local_step(c);
    }
  }
  // A drone 6 m down the player's sight, and one beside the player ready to fire.
  void line_up(std::vector<warmup::Drone>& drones) {
    const glm::vec3 eye = simulation::eye_point(sim.fighters[0]);
    const glm::vec3 ahead = eye + simulation::view_forward(sim.fighters[0]) * 6.0f;
    const glm::vec3 beside = eye + glm::vec3(4.0f, 1.0f, 0.0f);
    drones.assign(2, warmup::Drone{});
    drones[0] = warmup::Drone{ahead, 0.5f, ahead, 0.0f, 1e9f, 1};
    drones[1] = warmup::Drone{beside, 0.0f, beside, 0.0f, 0.0f, 1};
  }
};

using cue_list = std::vector<std::uint16_t>;
namespace cue = play::cue;
using kinds = std::vector<effects::Kind>;
using effects::Kind;

TEST(LocalStepOrder, TheDuelsEventsThenTheDownedDroneThenTheRangesRocket) {
  OrderFixture f;
  f.sim = warmup::restart(f.controls.warmup, f.arena, f.settings.map);
  for (warmup::Drone& d : f.controls.warmup.drones) d.cooldown = 1e9f;
  f.controls.frame_input.yaw = f.sim.fighters[0].yaw;
  f.controls.frame_input.pitch = 0.0f;
  f.settle(30);
  f.line_up(f.controls.warmup.drones);
  const Shown shown = f.fire();
  EXPECT_EQ(shown.cues, (cue_list{cue::SHOT, cue::CONFIRM, cue::HIT, cue::EXPLOSION, cue::DRONE_HIT_A, cue::DRONE_HIT_B, cue::ROCKET}));
  EXPECT_EQ(shown.effects, (kinds{Kind::Muzzle, Kind::Shot, Kind::DroneHit, Kind::Wreck}));
}

TEST(LocalStepOrder, SurvivalShowsItsDownedDroneBeforeItsRocket) {
  OrderFixture f;
  play::launch_offline(play::Launch::SurvivalRun, f.sim, f.arena, f.controls, f.view, f.settings, f.feedback);
  f.controls.survival.spawn_timer = 1e9f;
  f.controls.survival.drones.clear();
  f.controls.frame_input.pitch = 0.0f;
  f.settle(30);
  f.line_up(f.controls.survival.drones);
  const Shown shown = f.fire();
  EXPECT_EQ(shown.cues, (cue_list{cue::SHOT, cue::CONFIRM, cue::HIT, cue::EXPLOSION, cue::DRONE_HIT_A, cue::DRONE_HIT_B, cue::ROCKET}));
  EXPECT_EQ(shown.effects, (kinds{Kind::Muzzle, Kind::Shot, Kind::DroneHit, Kind::Wreck}));
}

TEST(LocalStepOrder, AKillShowsItsShotThenTheConfirmationThenTheKillEntry) {
  OrderFixture f;
  f.settings.practice = true;
  f.until_active();
  f.controls.frame_input.yaw = 0.0f;
  f.controls.frame_input.pitch = 0.0f;
  f.settle(200);
  f.sim.fighters[1].feet = f.sim.fighters[0].feet + glm::vec3(0.0f, 0.0f, -6.0f);
  const Shown shown = f.fire();
  ASSERT_EQ(f.sim.fighters[1].health, 0) << "the shot missed";
  EXPECT_EQ(shown.cues, (cue_list{cue::SHOT, cue::CONFIRM, cue::KILL, cue::KILL_TAIL}));
  EXPECT_EQ(shown.effects, (kinds{Kind::Muzzle, Kind::Shot}));
  EXPECT_EQ(shown.victims, (std::vector<std::uint64_t>{1}));
  EXPECT_TRUE(f.deaths.fighters[1].pending());
}

// The range starts over a while after the player fell: the fall is forgotten and the look faces the new
// start, in the step that restarts it.
TEST(LocalStepOrder, TheRangesRestartForgetsTheFallAndFacesTheNewStart) {
  OrderFixture f;
  f.sim = warmup::restart(f.controls.warmup, f.arena, f.settings.map);
  const float start_yaw = f.sim.fighters[0].yaw;
  for (warmup::Drone& d : f.controls.warmup.drones) d.cooldown = 1e9f;
  f.sim.fighters[0].health = 0;
  f.deaths.fighters[0] = actors::death::blow_death(std::nullopt, f.sim.fighters[0].feet);
  f.controls.frame_input.yaw = start_yaw + 1.0f;
  for (int i = 0; i < 144 * 3 && f.deaths.fighters[0].pending(); ++i) f.settle(1);
  EXPECT_FALSE(f.deaths.fighters[0].pending());
  EXPECT_EQ(f.controls.frame_input.yaw, f.sim.fighters[0].yaw);
  EXPECT_GT(f.sim.fighters[0].health, 0);
}

}  // namespace
