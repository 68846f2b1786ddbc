/*
 * Steps an app frame by frame with a fixed frame time and checks how particles, shards and flares
 * age, move and disappear. Stage supplies the app, and Loose adds a manual clock and spawns
 * effects directly, so no burst is needed. Most tests spawn an entity, run updates and read its
 * components back. The last two check what setup creates and how pack folds a particle into a
 * transform.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stage.h"

namespace pyro {
namespace {

using test::Stage;

// One sprite, shard or flare put straight into the world, then frames of `step` seconds.
struct Loose : Stage {
  explicit Loose(ecs::Duration step) {
    // The clock must be set before the first update, so that no frame runs on real time. That
    // update also gets setup out of the way before a test counts its frames.
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(step));
    app.update();
  }
  ecs::Entity sprite(const Particle& p, glm::vec3 at) {
    const math::Transform t = pack(p, at);
    // A sprite with a delay starts hidden, which is the state the delay test watches for the
    // change.
    return app.world().spawn(engine::mesh3d({}, {}), t, ecs::GlobalTransform{math::to_matrix(t)}, p,
                             p.delay > 0.0f ? engine::Visibility::Hidden : engine::Visibility::Inherited);
  }
  template <class C>
  const C& of(ecs::Entity e) {
    // The entity must still be alive and have the component, so tests give their effects lives
    // longer than the frames they run.
    return *app.world().get<C>(e);
  }
};

// Counted in nanoseconds: 100,000,000 of them make 0.1 s.
constexpr ecs::Duration TENTH{100'000'000};

TEST(PyroAnimate, ALongFrameAdvancesByTheClampedStep) {
  Loose stage(TENTH);
  Particle p;
  p.kind = SMOKE;
  p.life = 10.0f;
  p.velocity = {1.0f, 0.0f, 0.0f};
  const ecs::Entity e = stage.sprite(p, glm::vec3(0.0f));
  Shard s;
  s.life = 10.0f;
  // A floor far below keeps a bounce from disturbing the shard.
  s.floor = -100.0f;
  const ecs::Entity shard = stage.app.world().spawn(engine::mesh3d({}, {}), math::Transform{}, ecs::GlobalTransform{}, s);
  const ecs::Entity flare = stage.app.world().spawn(engine::PointLight{}, math::Transform{}, Flare{0.0f, 1.0f, 1.0f});
  stage.app.update();
  // The frame lasts 0.1 s but counts as 0.05 s, so at speed 1 the sprite also moves just 0.05.
  EXPECT_FLOAT_EQ(stage.of<Particle>(e).age, 0.05f);
  EXPECT_NEAR(stage.of<math::Transform>(e).translation.x, 0.05f, 1e-6f);
  EXPECT_FLOAT_EQ(stage.of<Shard>(shard).age, 0.05f);
  EXPECT_FLOAT_EQ(stage.of<Flare>(flare).age, 0.05f);
}

TEST(PyroAnimate, ADelayedSpriteShowsInTheFrameItsDelayRunsOutAlreadyAged) {
  Loose stage(ecs::CHECK_FRAME_TIME);
  Particle p;
  p.kind = FIRE;
  p.life = 1.0f;
  p.delay = 0.12f;
  const ecs::Entity e = stage.sprite(p, glm::vec3(0.0f));
  int frames = 0;
  // The cap of 20 frames ends the loop if the sprite is never shown.
  while (stage.of<engine::Visibility>(e) == engine::Visibility::Hidden && frames < 20) {
    EXPECT_EQ(stage.of<Particle>(e).age, 0.0f);
    stage.app.update();
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // 0.12 s at 1/60 s a frame runs out in the eighth
  // The sprite ages by the whole frame of 0.0167 s, not by the 0.0133 s left over after the delay.
  EXPECT_NEAR(stage.of<Particle>(e).age, 1.0f / 60.0f, 1e-5f);
}

TEST(PyroAnimate, ASparkBouncesOffItsFloorAndTurnsItsStreakAlongTheNewVelocity) {
  Loose stage(ecs::CHECK_FRAME_TIME);
  Particle p;
  p.kind = SPARK;
  p.life = 5.0f;
  p.size_start = p.size_end = 0.01f;
  p.streak = 0.02f;
  p.floor = 0.0f;
  p.velocity = {2.0f, -3.0f, 0.0f};
  // Starts 0.01 above the floor and falls 0.05 in one frame, so it passes the floor and must be
  // put back on it.
  const ecs::Entity e = stage.sprite(p, glm::vec3(0.0f, 0.01f, 0.0f));
  stage.app.update();
  const Particle& after = stage.of<Particle>(e);
  const float dt = 1.0f / 60.0f;
  // The bounce turns a fall of 3 into a rise of 0.96, and the sideways speed of 2 drops to 1.1.
  EXPECT_NEAR(after.velocity.y, -0.32f * (-3.0f - dt * 0.0f), 1e-4f);
  EXPECT_NEAR(after.velocity.x, 0.55f * 2.0f, 1e-4f);
  const math::Transform& at = stage.of<math::Transform>(e);
  EXPECT_FLOAT_EQ(at.translation.y, 0.0f);
  EXPECT_NEAR(at.translation.x, dt * 2.0f, 1e-5f);  // moved before the bounce damped it
  // The streak lies along the sprite's local y axis. A dot product of 1 means it points along the
  // velocity after the bounce, not the one before.
  const glm::vec3 axis = at.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(glm::dot(axis, glm::normalize(after.velocity)), 1.0f, 1e-4f);
}

TEST(PyroAnimate, ARestingShardStaysPutButCoolsAndShrinksInItsLastSecond) {
  Loose stage(ecs::CHECK_FRAME_TIME);
  PyroAssets& assets = stage.app.world().resource_mut<PyroAssets>().bypass();
  Shard s;
  s.life = 1.5f;
  s.burn = 0.3f;
  s.resting = true;
  // The spin is not zero, so an unchanged rotation shows that resting shards ignore it.
  s.angular_velocity = {5.0f, 0.0f, 0.0f};
  math::Transform t;
  t.scale = glm::vec3(0.02f);
  const ecs::Entity e = stage.app.world().spawn(engine::mesh3d(assets.shard_meshes[0], assets.shard_materials[0]), t,
                                                  ecs::GlobalTransform{}, s);
  // Forty frames are about 0.67 s. That is past the burn time of 0.3 s, so the shard has its last
  // material, and 0.83 s of its 1.5 s life remain, so shrinking has begun.
  for (int i = 0; i < 40; ++i) stage.app.update();
  const Shard& now = stage.of<Shard>(e);
  EXPECT_EQ(now.stage, 3u);
  EXPECT_EQ(stage.of<engine::Mesh3d>(e).item.material, assets.shard_materials[3].id());
  EXPECT_EQ(stage.of<math::Transform>(e).translation, glm::vec3(0.0f));
  EXPECT_EQ(stage.of<math::Transform>(e).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_LT(stage.of<math::Transform>(e).scale.x, 0.02f);
}

TEST(PyroAnimate, AFlareRisesOverItsFirstTwentiethAndDiesAway) {
  Loose stage(ecs::Duration{2'750'000});  // 0.00275 s frames: ten of them reach 0.0275 s
  const ecs::Entity e = stage.app.world().spawn(engine::PointLight{}, math::Transform{}, Flare{0.0f, 0.55f, 1000.0f});
  float last = 0.0f;
  for (int i = 0; i < 10; ++i) {
    stage.app.update();
    const float now = stage.of<engine::PointLight>(e).light.intensity;
    EXPECT_GT(now, last);
    last = now;
  }
  // 0.0275 s of 0.55 s is 0.05, the end of the rise. There the decay factor is 0.857 and the
  // flicker 0.864, so the intensity is about 740.5.
  const float e_end = 0.0275f / 0.55f;
  EXPECT_NEAR(last, 1000.0f * std::pow(1.0f - e_end, 3.0f) * (0.85f + 0.15f * std::sin(61.0f * e_end)), 0.5f);
}

TEST(PyroAnimate, OpeningTheMenusClearsEveryBurstButThePilotLight) {
  Stage stage;
  stage.app.update();
  ASSERT_EQ(stage.count<PilotLight>(), 1u);
  stage.send(Burst{Burst::DroneDown{}});
  stage.app.update();
  // Makes sure the burst is alive before the menu opens; without this the zero counts below would
  // prove nothing.
  ASSERT_GT(stage.count<Particle>(), 0u);
  stage.app.world().resource_mut<view::ViewState>().bypass().menu_open = true;
  stage.app.update();
  EXPECT_EQ(stage.count<Particle>(), 0u);
  EXPECT_EQ(stage.count<Shard>(), 0u);
  EXPECT_EQ(stage.count<Flare>(), 0u);
  EXPECT_EQ(stage.count<PilotLight>(), 1u);
}

TEST(PyroSetup, OnePilotLightFarBelowAndTheSpriteVariants) {
  Stage stage;
  stage.app.update();
  std::vector<math::Transform> pilots;
  // Collects every match instead of stopping at the first, so a second pilot light would be
  // noticed.
  stage.app.world().query<const math::Transform, const PilotLight>().each(
      [&](const math::Transform& t, const PilotLight&) { pilots.push_back(t); });
  ASSERT_EQ(pilots.size(), 1u);
  EXPECT_EQ(pilots[0].translation, glm::vec3(0.0f, -500.0f, 0.0f));
  const PyroAssets& a = stage.app.world().resource<PyroAssets>();
  const engine::Assets& store = stage.app.world().resource<engine::Assets>();
  EXPECT_EQ(block_of(*store.materials.get(a.smoke[2])).tint[3], 0.5f);
  EXPECT_EQ(block_of(*store.materials.get(a.flash)).kind, FLASH);
  EXPECT_EQ(store.materials.get(a.fire[0])->alpha_mode, render::AlphaMode::Premultiplied);
}

TEST(PyroPack, TheZColumnCarriesSeedAndAgeAndAZeroSparkStaysFinite) {
  Particle p;
  p.kind = EMBER;
  p.seed = 17;
  p.life = 2.0f;
  // z is the seed plus 1 plus the share of life used up: 17 + 1 + 0 gives 18.
  EXPECT_FLOAT_EQ(pack(p, glm::vec3(0.0f)).scale.z, 18.0f);  // age 0
  p.age = 2.0f;
  // At the end of life the share stops at 0.999. A full 1 would give 19, which is how seed 18 at
  // age 0 is written.
  EXPECT_FLOAT_EQ(pack(p, glm::vec3(0.0f)).scale.z, 18.999f);  // never the next seed
  // The velocity is zero and has no direction; normalising it would give NaN, so pack must keep
  // the upright rotation.
  Particle spark;
  spark.kind = SPARK;
  spark.size_start = spark.size_end = 0.01f;
  const math::Transform t = pack(spark, glm::vec3(0.0f));
  EXPECT_EQ(t.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));  // straight up
  EXPECT_FLOAT_EQ(t.scale.y, 0.02f);
  // Straight down is the opposite of the streak's upright axis, where the turn between the two has
  // no unique axis. The result must still be a proper half turn.
  spark.velocity = {0.0f, -4.0f, 0.0f};
  const glm::vec3 down = pack(spark, glm::vec3(0.0f)).rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(down.y, -1.0f, 1e-6f);
}

}  // namespace
}  // namespace pyro
