/*
 * Sends bursts into a windowless app and counts what comes out: sprites by kind, shards and
 * flares. Most tests send the event between two updates; the second update turns it into entities,
 * which the queries then copy out. Equal seeds must give equal entities, so the tests compare
 * whole lists of components as well as totals. Two tests do without Stage: one calls spawn_burst
 * on a bare world to see the sprites before they age, the other runs ignite with its assets
 * absent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stage.h"

namespace pyro {
namespace {

using test::Stage;

Burst drone_down(std::uint64_t seed, float scale = 1.0f) {
  return Burst{Burst::DroneDown{0, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, scale, seed}};
}

TEST(PyroStream, DrawsSplitMix64FromTheSeed) {
  Stream s(0);
  // SplitMix64 seeded with 0x9E3779B97F4A7C15: its state after one step is twice that.
  std::uint64_t z = 0x9E3779B97F4A7C15ull * 2;
  // SplitMix64's output mix, written out so that the expected value does not come from Stream
  // itself. The doubling above overflows 64 bits and wraps, just as the generator's own unsigned
  // addition does.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  EXPECT_EQ(s.next(), z ^ (z >> 31));
  Stream u(7);
  for (int i = 0; i < 1000; ++i) {
    const float x = u.uniform();
    // The upper bound is exclusive: a conversion to float that rounds up near the top of the range
    // would return exactly 1.
    ASSERT_GE(x, 0.0f);
    ASSERT_LT(x, 1.0f);
  }
  EXPECT_NEAR(glm::length(u.direction()), 1.0f, 1e-5f);
  EXPECT_LE(glm::length(u.ball(0.5f)), 0.5f);
}

TEST(PyroBurst, ADroneDownMakesItsFullSetOfSpritesShardsAndOneFlare) {
  Stage stage;
  stage.app.update();
  stage.send(drone_down(11));
  stage.app.update();
  EXPECT_EQ(stage.sprites_of(FLASH), 2u);
  EXPECT_EQ(stage.sprites_of(FIRE), 32u);
  EXPECT_EQ(stage.sprites_of(SMOKE), 20u);
  EXPECT_EQ(stage.sprites_of(SPARK), 80u);
  EXPECT_EQ(stage.sprites_of(EMBER), 46u);
  // The five kinds above add up to 2 + 32 + 20 + 80 + 46 = 180, so this total leaves no room for a
  // sprite of another kind.
  EXPECT_EQ(stage.count<Particle>(), 180u);
  const auto shards = stage.all<Shard>();
  ASSERT_EQ(shards.size(), 28u);
  std::size_t burning = 0;
  for (const Shard& s : shards) burning += s.burn > 0.0f;
  EXPECT_EQ(burning, 7u);
  // ASSERT rather than EXPECT, because the next line indexes the first flare.
  ASSERT_EQ(stage.count<Flare>(), 1u);
  const Flare flare = stage.all<Flare>()[0];
  EXPECT_FLOAT_EQ(flare.peak, 350000.0f);
  EXPECT_FLOAT_EQ(flare.life, 0.55f);
}

TEST(PyroBurst, ABlastHasEverythingButTheShards) {
  Stage stage;
  stage.app.update();
  stage.send(Burst{Burst::Blast{{-22.6f, 1.1f, -13.7f}, 5}});
  stage.app.update();
  // The same 180 sprites as a drone-down burst; only the shards are missing.
  EXPECT_EQ(stage.count<Particle>(), 180u);
  EXPECT_EQ(stage.count<Shard>(), 0u);
  EXPECT_EQ(stage.count<Flare>(), 1u);
}

TEST(PyroBurst, TheSameBurstAlwaysLooksTheSame) {
  // Two separate worlds, so nothing but the seed can make them agree. The lists are compared in
  // query order, which means the order of spawning has to repeat too.
  Stage a, b;
  a.app.update();
  b.app.update();
  a.send(drone_down(42));
  b.send(drone_down(42));
  a.app.update();
  b.app.update();
  EXPECT_EQ(a.all<Particle>(), b.all<Particle>());
  EXPECT_EQ(a.all<Shard>(), b.all<Shard>());
  EXPECT_EQ(a.all<Flare>(), b.all<Flare>());
  Stage c;
  c.app.update();
  c.send(drone_down(43));
  c.app.update();
  EXPECT_NE(a.all<Particle>(), c.all<Particle>());
}

TEST(PyroBurst, SparksGrowWithTheRootOfTheScaleAndTheFlareWithItsSquare) {
  // Emitted straight into a world: the sprites at age 0, as spawn_burst made them.
  const auto burst_of = [](float scale) {
    ecs::World world;
    engine::Assets store;
    PyroAssets assets;
    assets.quad = store.meshes.add_strong(render::rectangle(glm::vec2(1.0f)));
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    spawn_burst(commands, assets, glm::vec3(0.0f), glm::vec3(0.0f), scale, 0.0f, 3, false);
    // The spawns are only queued until this call; a query made earlier would find an empty world.
    queue.apply(world);
    std::vector<Particle> out;
    world.query<const Particle>().each([&](const Particle& p) { out.push_back(p); });
    std::vector<engine::PointLight> lights;
    world.query<const engine::PointLight>().each([&](const engine::PointLight& l) { lights.push_back(l); });
    std::vector<Flare> flares;
    world.query<const Flare>().each([&](const Flare& f) { flares.push_back(f); });
    // The components are copied out before the local world is destroyed. at(0) throws if the burst
    // made no light or flare, instead of reading past the end.
    return std::tuple{out, lights.at(0), flares.at(0)};
  };
  // Each call uses seed 3, so sprite i is the same draw at each scale and can be compared by
  // index. At scale 4 the spark speed doubles (root of 4), fire and smoke sizes grow fourfold, and
  // the flare's peak grows 16 times (4 squared).
  const auto [one, light_one, flare_one] = burst_of(1.0f);
  const auto [four, light_four, flare_four] = burst_of(4.0f);
  const auto [tiny, light_tiny, flare_tiny] = burst_of(0.1f);
  ASSERT_EQ(one.size(), four.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    if (one[i].kind == SPARK) {
      EXPECT_NEAR(glm::length(four[i].velocity), 2.0f * glm::length(one[i].velocity), 1e-3f);
    } else if (one[i].kind == FIRE || one[i].kind == SMOKE) {
      EXPECT_NEAR(four[i].size_start, 4.0f * one[i].size_start, 1e-5f);
      EXPECT_NEAR(four[i].size_end, 4.0f * one[i].size_end, 1e-5f);
    }
  }
  EXPECT_FLOAT_EQ(flare_four.peak, 16.0f * flare_one.peak);
  EXPECT_FLOAT_EQ(light_four.light.range, 64.0f);
  EXPECT_FLOAT_EQ(light_tiny.light.range, 8.0f);  // never below 8 m
  // A light fresh from spawn_burst is still dark; the peak is kept in the Flare, not in the light.
  EXPECT_FLOAT_EQ(light_one.light.intensity, 0.0f);
}

TEST(PyroBurst, AHullHitSpraysSparksEvenWhenItsPointIsTheCentre) {
  Stage stage;
  stage.app.update();
  // Point and centre are both (0, 2, 0), so their difference has no length and cannot be
  // normalised. A NaN velocity would also fail the comparison at the end, since NaN is greater
  // than nothing.
  stage.send(Burst{Burst::HullHit{{0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 5.0f}, {0.0f, 2.0f, 0.0f}, 9}});
  stage.app.update();
  EXPECT_EQ(stage.sprites_of(FLASH), 1u);
  EXPECT_EQ(stage.sprites_of(EMBER), 1u);
  EXPECT_EQ(stage.sprites_of(SPARK), 56u);
  EXPECT_EQ(stage.sprites_of(SMOKE), 4u);
  EXPECT_EQ(stage.count<Shard>(), 4u);
  EXPECT_EQ(stage.count<Flare>(), 0u);
  // The normal falls back to the direction towards the shooter (+Z): the sparks fly out that way.
  for (const Particle& p : stage.all<Particle>())
    if (p.kind == SPARK) EXPECT_GT(p.velocity.z, -1.0f);
}

TEST(PyroBurst, WithoutAssetsTheBurstsAreDroppedNotKept) {
  ecs::App app;
  app.insert_resource(view::ViewState{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_event<Burst>();
  // ignite is added on its own, without PyroPlugin, so no PyroAssets exist at first. It has to
  // read past the burst even then, or the later update would light it.
  app.add_systems(ecs::Update, ignite);
  app.update();
  app.world().resource_mut<ecs::Events<Burst>>().bypass().send(drone_down(1));
  app.update();
  // The assets arrive a frame later, while the burst is still buffered: it is not lit then.
  app.world().insert_resource(PyroAssets{});
  app.update();
  EXPECT_EQ(app.world().query<const Particle>().count(), 0u);
}

}  // namespace
}  // namespace pyro
