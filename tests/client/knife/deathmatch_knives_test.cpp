// The deathmatch's knives drawn: the match's knife lists, mirrored into the duel record the first-person
// presentation reads, become flying and stuck knife visuals whose owners reach the crowd's hands.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/deathmatch_play/mirror.h"
#include "client/deathmatch_play/views.h"
#include "client/knife/thrown.h"

namespace knife {
namespace {

TEST(DeathmatchKnives, MirroredKnivesAreDrawnFlyingAndStuck) {
  deathmatch_play::DeathmatchPlay play;
  play.active = true;
  play.local_slot = 1;
  play.sim.phase = simulation::MatchPhase::Active;
  for (std::size_t seat = 0; seat < 4; ++seat) {
    simulation::deathmatch::DeathmatchPlayer p;
    p.fighter.feet = glm::vec3(static_cast<float>(seat) * 10.0f, 0.0f, 0.0f);
    play.sim.players.emplace_back(p);
  }
  // Seat 3 threw its second knife a moment ago; the local seat's first is stuck in a wall.
  play.sim.knives = {simulation::Knife{3, 2, glm::vec3(30.0f, 1.5f, -0.5f), glm::vec3(0.0f, 0.0f, -20.0f), 0.06f}};
  play.sim.knife_marks = {simulation::KnifeMark{1, 1, glm::vec3(4.0f, 1.0f, -6.0f), glm::vec3(0.0f, 0.0f, -1.0f)}};

  ecs::App app;
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(engine::Assets{});
  view::Crowd crowd;
  for (const auto& p : play.sim.players) crowd.fighters.push_back(p ? std::optional(p->fighter) : std::nullopt);
  crowd.fighters[1].reset();  // the local player's slot is empty
  app.insert_resource(std::move(crowd));
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) { build_assets(commands, *assets); });
  app.add_systems(ecs::Update, animate);
  deathmatch_play::mirror_into_duel(play, *app.world().resource_mut<simulation::Simulation>(), {});
  app.update();  // the visuals are spawned
  app.update();  // and first shown

  ecs::World& w = app.world();
  std::vector<const KnifeInFlight*> flying;
  w.query<const KnifeInFlight>().each([&](const KnifeInFlight& k) { flying.push_back(&k); });
  ASSERT_EQ(flying.size(), 1u);
  EXPECT_EQ(flying[0]->owner, 5u);  // seat 3 past the duel's two sides
  EXPECT_EQ(flying[0]->serial, 2u);
  // It left seat 3's hand: the launch offset reaches from the simulated knife to that fighter's hand.
  ASSERT_TRUE(flying[0]->launch_offset);
  const glm::vec3 hand = *thrower_hand(5, w.resource<simulation::Simulation>(), &w.resource<view::Crowd>());
  EXPECT_NEAR(glm::distance(glm::vec3(30.0f, 1.5f, -0.5f) + *flying[0]->launch_offset, hand), 0.0f, 1e-5f);
  EXPECT_NEAR(hand.x, 30.2f, 1e-4f);

  std::vector<StuckKnife> stuck;
  w.query<const StuckKnife>().each([&](const StuckKnife& k) { stuck.push_back(k); });
  ASSERT_EQ(stuck.size(), 1u);
  EXPECT_EQ(stuck[0].owner, 0u);  // the local fighter is side 0
  EXPECT_EQ(stuck[0].serial, 1u);
}

}  // namespace
}  // namespace knife
