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

// In the warm-up range or a survival run still going, the capture run watches the nearest live drone.
TEST(CaptureAutopilot, InTheRangeTheNearestLiveDroneIsWatched) {
  Controls controls;
  EXPECT_FALSE(play::nearest_range_drone(controls, glm::vec3(0.0f)));
  controls.survival.active = 1;
  controls.survival.drones = {warmup::Drone{{2, 3, 0}, 0, {}, 0, 0, 0}, warmup::Drone{{9, 3, 0}, 0, {}, 0, 0, 1},
                              warmup::Drone{{5, 3, 0}, 0, {}, 0, 0, 1}};
  EXPECT_EQ(play::nearest_range_drone(controls, glm::vec3(0.0f)), glm::vec3(5, 3, 0));
  controls.survival.over = 1;
  EXPECT_FALSE(play::nearest_range_drone(controls, glm::vec3(0.0f))) << "the run is over";
  controls.warmup.active = 1;
  controls.warmup.drones = {warmup::Drone{{-4, 2, 0}, 0, {}, 0, 0, 1}};
  EXPECT_EQ(play::nearest_range_drone(controls, glm::vec3(0.0f)), glm::vec3(-4, 2, 0));
}

}  // namespace
