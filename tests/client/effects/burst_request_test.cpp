/*
 * Checks that effect requests for explosions and drone hits leave spawn_requested as pyro::Burst
 * events carrying the right points and seed. bursts_of runs the system once in a bare world and
 * collects what was sent.
 */
#include <gtest/gtest.h>

#include "client/effects/effects.h"

namespace {

// The requests' bursts with the Burst event registered.
std::vector<pyro::Burst> bursts_of(std::vector<effects::Request> list) {
  // Holds just the two resources inserted below, so these requests need neither meshes nor
  // materials.
  ecs::World world;
  world.insert_resource(ecs::Events<pyro::Burst>{});
  world.insert_resource(effects::Requests{std::move(list)});
  ecs::run_once(world, effects::spawn_requested);
  std::vector<pyro::Burst> out;
  // Freshly sent events sit in the newer buffer, and no update has run to move them on.
  for (const auto& e : world.resource<ecs::Events<pyro::Burst>>().newer) out.push_back(e.event);
  return out;
}

TEST(EffectRequests, AnExplosionGoesOutAsABlast) {
  const auto sent = bursts_of({effects::Request{effects::Kind::Explosion, {-22.6f, 1.1f, -13.7f}, {-22.6f, 1.1f, -13.7f}, 0.0f, 1.0f, 5}});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (pyro::Burst{pyro::Burst::Blast{{-22.6f, 1.1f, -13.7f}, 5}}));
}

TEST(EffectRequests, ADroneHitGoesOutAsAHullHitOnTheSideFacingTheShot) {
  effects::Request r{effects::Kind::DroneHit, {0, 2, 0}, {0, 2, 10}};
  r.centre = {0, 2, 0};
  r.seed = 8;
  const auto sent = bursts_of({r});
  ASSERT_EQ(sent.size(), 1u);
  const auto* hit = std::get_if<pyro::Burst::HullHit>(&sent[0].value);
  ASSERT_NE(hit, nullptr);
  // The point is moved from the centre towards the shooter by the hull's radius. The shot comes
  // from z = 10 and the centre is at z = 0, so z is HULL_RADIUS itself.
  EXPECT_NEAR(hit->point.z, effects::HULL_RADIUS, 1e-5f);
  EXPECT_EQ(hit->from, glm::vec3(0, 2, 10));
  EXPECT_EQ(hit->centre, glm::vec3(0, 2, 0));
  EXPECT_EQ(hit->seed, 8u);
}

}  // namespace
