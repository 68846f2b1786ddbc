#include <gtest/gtest.h>

#include "client/deathmatch_online/play.h"
#include "client/play/autopilot.h"

namespace {

using simulation::deathmatch::DeathmatchPlayer;

// In a deathmatch the capture run looks at the nearest other fighter on show, never at the local one, a
// hidden one or a dead one.
TEST(CaptureAutopilot, InADeathmatchTheNearestOtherFighterOnShowIsTheRival) {
  struct Seat {
    float x;
    bool hidden;
    std::uint16_t health;
  };
  const Seat seats[] = {{0.5f, false, 100}, {1.0f, true, 100}, {2.0f, false, 0}, {6.0f, false, 100}, {3.0f, false, 40}};
  play::LocalDeathmatch match;
  match.active = true;
  match.local_slot = 0;
  for (const Seat& s : seats) {
    DeathmatchPlayer p;
    p.fighter.feet = glm::vec3(s.x, 0.0f, 0.0f);
    p.fighter.hidden = s.hidden;
    p.fighter.health = s.health;
    match.sim.players.push_back(p);
  }
  match.sim.players.emplace_back();  // an empty seat
  const std::optional<simulation::Fighter> rival = play::nearest_other_fighter(match, glm::vec3(0.0f));
  ASSERT_TRUE(rival);
  EXPECT_EQ(rival->feet.x, 3.0f);

  match.sim.players[4]->fighter.health = 0;
  EXPECT_EQ(play::nearest_other_fighter(match, glm::vec3(0.0f))->feet.x, 6.0f);
  match.sim.players[3]->fighter.hidden = true;
  EXPECT_FALSE(play::nearest_other_fighter(match, glm::vec3(0.0f))) << "nobody on show";
  match.active = false;
  match.sim.players[3]->fighter.hidden = false;
  EXPECT_FALSE(play::nearest_other_fighter(match, glm::vec3(0.0f))) << "no match yet";
}

}  // namespace

namespace {

// In the warm-up range or a survival run still going, the capture run watches the nearest live drone
// in sight.
TEST(CaptureAutopilot, InTheRangeTheNearestLiveDroneInSightIsWatched) {
  const world::Arena open;
  world::Arena crate;  // a crate between the eye and the nearest drone
  crate.boxes.push_back({{4.0f, 0.0f, -1.0f}, {4.5f, 6.0f, 1.0f}, false});
  Controls controls;
  EXPECT_FALSE(play::drone_run(controls));
  EXPECT_FALSE(play::nearest_range_drone(controls, open, glm::vec3(0.0f)));
  controls.survival.active = 1;
  EXPECT_TRUE(play::drone_run(controls));
  EXPECT_FALSE(play::nearest_range_drone(controls, open, glm::vec3(0.0f))) << "none in the air yet";
  controls.survival.drones = {warmup::Drone{{2, 3, 0}, 0, {}, 0, 0, 0}, warmup::Drone{{9, 3, 0}, 0, {}, 0, 0, 1},
                              warmup::Drone{{5, 3, 0}, 0, {}, 0, 0, 1}, warmup::Drone{{0, 3, -12}, 0, {}, 0, 0, 1}};
  EXPECT_EQ(play::nearest_range_drone(controls, open, glm::vec3(0.0f)), glm::vec3(5, 3, 0));
  EXPECT_EQ(play::nearest_range_drone(controls, crate, glm::vec3(0.0f)), glm::vec3(0, 3, -12)) << "the crate hides both on +x";
  controls.survival.over = 1;
  EXPECT_FALSE(play::nearest_range_drone(controls, open, glm::vec3(0.0f))) << "the run is over";
  controls.warmup.active = 1;
  controls.warmup.drones = {warmup::Drone{{-4, 2, 0}, 0, {}, 0, 0, 1}};
  EXPECT_EQ(play::nearest_range_drone(controls, open, glm::vec3(0.0f)), glm::vec3(-4, 2, 0));
}

// A survival run's stills keep the run's own start view while no drone is in sight: the parked rival,
// far overhead, is never looked at.
TEST(CaptureAutopilot, ASurvivalRunKeepsItsStartViewUntilADroneIsInSight) {
  ecs::App app;
  app.insert_resource(play::CaptureAutopilot{});
  simulation::Simulation sim;
  sim.fighters[0].feet = {0.0f, 0.0f, 0.0f};
  sim.fighters[1].feet = {0.0f, 400.0f, 0.0f};
  sim.fighters[0].health = sim.fighters[1].health = 100;
  app.insert_resource(sim);
  app.insert_resource(world::Arena{});
  app.insert_resource(ViewState{});
  Controls controls;
  controls.survival.active = 1;
  controls.frame_input.yaw = 0.5f;
  controls.frame_input.pitch = 0.0f;
  app.insert_resource(std::move(controls));
  app.insert_resource(ecs::Time{});
  app.add_systems(ecs::Update, play::drive_capture_autopilot);
  app.update();
  const simulation::FighterInput& kept = app.world().resource<Controls>().frame_input;
  EXPECT_FLOAT_EQ(kept.yaw, 0.5f);
  EXPECT_FLOAT_EQ(kept.pitch, 0.0f);
  EXPECT_EQ(kept.move_right, 0.0f);
  // A drone up behind the crate in front: the view stays, the fighter steps aside.
  world::Arena& arena = *app.world().resource_mut<world::Arena>();
  arena.boxes.push_back({{-1.0f, 0.0f, -3.0f}, {1.0f, 3.0f, -2.0f}, false});
  app.world().resource_mut<Controls>()->survival.drones = {warmup::Drone{{0, 1.6256f, -10}, 0, {}, 0, 0, 1}};
  app.update();
  const simulation::FighterInput& hidden = app.world().resource<Controls>().frame_input;
  EXPECT_FLOAT_EQ(hidden.yaw, 0.5f);
  EXPECT_NE(hidden.move_right, 0.0f);
  arena.boxes.clear();
  app.update();
  const simulation::FighterInput& watched = app.world().resource<Controls>().frame_input;
  EXPECT_NEAR(watched.yaw, 0.0f, 1e-5f);
  EXPECT_NEAR(watched.pitch, 0.0f, 1e-5f);
  EXPECT_EQ(watched.move_right, 0.0f);
}

}  // namespace
