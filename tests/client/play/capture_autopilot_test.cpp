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
