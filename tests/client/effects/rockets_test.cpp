/*
 * Runs the rockets system over a rocket list that the tests edit between updates. For each rocket
 * in flight the system keeps one RocketVisual, matched by owner and serial, and lays fire and
 * smoke puffs along the path since the last puff. Visuals vanish when their rocket does, on the
 * menus and outside the active phase. Flights in DuelFlights are shown in the same way. The pure
 * helpers rocket_rotation and flame_scale are checked on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/effects/rockets.h"

namespace effects {
namespace {

// The rocket system over a simulation whose rocket list the test writes, frames of 1/60 s.
struct RocketStage {
  ecs::App app;

  // The closing update runs the Startup system, so the effect assets exist before a test adds its
  // first rocket. Without the pyro plugin there are no puffs to spawn.
  explicit RocketStage(bool with_pyro = true) {
    simulation::Simulation sim;
    sim.phase = simulation::MatchPhase::Active;
    app.insert_resource(std::move(sim));
    app.insert_resource(view::ViewState{});
    app.insert_resource(engine::Assets{});
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
      commands.insert_resource(make_assets(assets.write().meshes, assets.write().materials));
    });
    if (with_pyro) app.add_plugins(pyro::PyroPlugin{});
    app.add_systems(ecs::Update, rockets);
    app.update();
  }
  simulation::Simulation& sim() { return app.world().resource_mut<simulation::Simulation>().bypass(); }
  std::vector<RocketVisual> visuals() {
    std::vector<RocketVisual> out;
    app.world().query<const RocketVisual>().each([&](const RocketVisual& v) { out.push_back(v); });
    return out;
  }
  // Positions of the puffs of one kind, in query order.
  std::vector<glm::vec3> puffs(std::uint8_t kind) {
    std::vector<glm::vec3> out;
    app.world().query<const pyro::Particle, const math::Transform>().each(
        [&](const pyro::Particle& p, const math::Transform& t) {
          if (p.kind == kind) out.push_back(t.translation);
        });
    return out;
  }
};

simulation::Rocket rocket(std::uint64_t owner, std::uint64_t serial, glm::vec3 at, glm::vec3 velocity) {
  simulation::Rocket r;
  r.owner = owner;
  r.serial = serial;
  r.position = at;
  r.velocity = velocity;
  return r;
}

TEST(Rockets, AVisualIsMadeWithItsTenPartsAndLaysNoTrailInItsFirstFrame) {
  RocketStage stage;
  stage.sim().rockets.push_back(rocket(1, 4, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -30.0f}));
  stage.app.update();
  const auto shown = stage.visuals();
  ASSERT_EQ(shown.size(), 1u);
  // The fields are owner, serial, puffs laid and the last puff's place, which starts at the rocket
  // itself. There is no distance to fill yet, hence no trail.
  EXPECT_EQ(shown[0], (RocketVisual{1, 4, 0, {0.0f, 2.0f, 0.0f}}));
  std::size_t parts = 0;
  // Counts child meshes that cast no shadow; a part that cast one would be missing from the ten.
  stage.app.world().query<const ecs::Parent, const engine::Mesh3d>().each(
      [&](const ecs::Parent&, const engine::Mesh3d& m) { parts += !m.item.casts_shadows; });
  EXPECT_EQ(parts, 10u);
  EXPECT_EQ(stage.app.world().query<const RocketFlame>().count(), 1u);
  EXPECT_TRUE(stage.puffs(pyro::FIRE).empty());
}

// Puffs are 0.3 apart, so 1.0 gives three, at 0.3, 0.6 and 0.9. The last 0.1 is not lost:
// last_puff stays at -0.9 and the next frame measures from there.
TEST(Rockets, AMetreOfFlightLaysThreePuffPairsAndCarriesTheRest) {
  RocketStage stage;
  stage.sim().rockets.push_back(rocket(0, 1, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -60.0f}));
  stage.app.update();
  stage.sim().rockets[0].position.z = -1.0f;
  stage.app.update();
  const RocketVisual v = stage.visuals().at(0);
  EXPECT_EQ(v.puffs, 3u);
  EXPECT_NEAR(v.last_puff.z, -0.9f, 1e-5f);
  EXPECT_EQ(stage.puffs(pyro::FIRE).size(), 3u);
  EXPECT_EQ(stage.puffs(pyro::SMOKE).size(), 3u);
}

TEST(Rockets, ARocketThatJumpsLeavesAGapNotABurstOfPuffs) {
  RocketStage stage;
  stage.sim().rockets.push_back(rocket(0, 1, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -60.0f}));
  stage.app.update();
  // A step of 7 counts as a jump: no puff is laid and last_puff moves to the rocket, so the gap is
  // not filled later.
  stage.sim().rockets[0].position.z = -7.0f;
  stage.app.update();
  EXPECT_EQ(stage.visuals().at(0).puffs, 0u);
  EXPECT_NEAR(stage.visuals().at(0).last_puff.z, -7.0f, 1e-6f);
  // And at most twelve pairs a frame.
  stage.sim().rockets[0].position.z = -12.9f;
  stage.app.update();
  // The step of 5.9 is no jump. At a spacing of 0.3 it would hold 19 pairs, and the cap cuts that
  // to 12.
  EXPECT_EQ(stage.visuals().at(0).puffs, 12u);
}

// Each pass builds a new stage, so equal trails mean that the scatter depends on the rocket and
// not on state left from an earlier run. Two metres hold six puffs of 0.3.
TEST(Rockets, TheSameRocketAlwaysLeavesTheSameTrail) {
  std::vector<glm::vec3> trails[2];
  for (auto& trail : trails) {
    RocketStage stage;
    stage.sim().rockets.push_back(rocket(1, 2, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -30.0f}));
    stage.app.update();
    stage.sim().rockets[0].position.z = -2.0f;
    stage.app.update();
    trail = stage.puffs(pyro::FIRE);
  }
  EXPECT_EQ(trails[0], trails[1]);
  EXPECT_EQ(trails[0].size(), 6u);
}

TEST(Rockets, MenusOrTheEndOfTheActivePhaseRemoveEveryVisual) {
  RocketStage stage;
  stage.sim().rockets.push_back(rocket(0, 1, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -30.0f}));
  stage.app.update();
  ASSERT_EQ(stage.visuals().size(), 1u);
  stage.app.world().resource_mut<view::ViewState>().bypass().menu_open = true;
  stage.app.update();
  EXPECT_TRUE(stage.visuals().empty());
  EXPECT_EQ(stage.app.world().query<const RocketFlame>().count(), 0u);  // parts gone with the root
  // The rocket is still in the simulation's list, so this update would bring the visual back if
  // the menu were not checked before spawning.
  stage.app.update();
  EXPECT_TRUE(stage.visuals().empty());  // none made while on the menus
  stage.app.world().resource_mut<view::ViewState>().bypass().menu_open = false;
  stage.sim().phase = simulation::MatchPhase::RoundOver;
  stage.app.update();
  EXPECT_TRUE(stage.visuals().empty());
  // The rocket was never taken off the list, so its visual returns once the phase is Active again.
  stage.sim().phase = simulation::MatchPhase::Active;
  stage.app.update();
  EXPECT_EQ(stage.visuals().size(), 1u);
  stage.sim().rockets.clear();
  stage.app.update();
  EXPECT_TRUE(stage.visuals().empty());
}

TEST(Rockets, WithoutPyroAssetsTheRocketFliesWithoutATrail) {
  RocketStage stage(false);
  stage.sim().rockets.push_back(rocket(0, 1, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -30.0f}));
  stage.app.update();
  stage.sim().rockets[0].position.z = -1.0f;
  stage.app.update();
  // The same metre of flight lays three pairs when the pyro plugin is present.
  EXPECT_EQ(stage.visuals().at(0).puffs, 0u);
}

// The model's nose is its +Z axis. Flying along -Z is the awkward case, because opposite
// directions leave the turning axis open; a half turn about Y is expected. The absolute dot
// product is used since q and -q are the same rotation. Zero velocity gives the identity.
TEST(Rockets, TheNosePointsAlongTheFlight) {
  const glm::vec3 down = rocket_rotation({0.0f, -5.0f, 0.0f}) * glm::vec3(0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(down.y, -1.0f, 1e-6f);
  const glm::quat back = rocket_rotation({0.0f, 0.0f, -5.0f});
  EXPECT_NEAR(std::abs(glm::dot(back, glm::angleAxis(3.14159265f, glm::vec3(0.0f, 1.0f, 0.0f)))), 1.0f, 1e-6f);
  EXPECT_EQ(rocket_rotation(glm::vec3(0.0f)), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Two rockets with the same shot word flicker in step.
  EXPECT_EQ(flame_scale(1.25f, 3), flame_scale(1.25f, 3));
  EXPECT_NE(flame_scale(1.25f, 3), flame_scale(1.25f, 4));
}

TEST(Rockets, TheDuelsVisualFlightsAreShownBesideTheSimulationsRockets) {
  RocketStage stage;
  // The resource is optional: the other tests run without it.
  DuelFlights flights;
  flights.rockets.push_back(Flight{1, 7, {3.0f, 4.0f, 0.0f}, {0.0f, 0.0f, -20.0f}});
  stage.app.insert_resource(std::move(flights));
  stage.sim().rockets.push_back(rocket(0, 1, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -30.0f}));
  stage.app.update();
  auto shown = stage.visuals();
  ASSERT_EQ(shown.size(), 2u);
  // Query order is not something to rely on, so the visuals are sorted by owner before being
  // indexed.
  std::sort(shown.begin(), shown.end(), [](const RocketVisual& a, const RocketVisual& b) { return a.owner < b.owner; });
  EXPECT_EQ(shown[1], (RocketVisual{1, 7, 0, {3.0f, 4.0f, 0.0f}}));
  // Only the duel's flight ends; the simulation's rocket has to keep its visual.
  stage.app.world().resource_mut<DuelFlights>().bypass().rockets.clear();
  stage.app.update();
  EXPECT_EQ(stage.visuals().size(), 1u);
}

}  // namespace
}  // namespace effects
