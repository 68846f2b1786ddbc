/*
 * Runs the animate system over hand-made particles, marks and pools with a fixed frame length, so
 * that each expected scale or position can be worked out by hand. One update lowers the life left,
 * moves, turns and scales a piece, and removes it when its time is up. The view state's menu flag
 * switches between animating and clearing. The last test checks where spawn_streak places its
 * piece.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/effects/stage.h"

namespace effects {
namespace {

using namespace std::chrono_literals;

// The animation over frames of a fixed length.
struct Animated {
  ecs::App app;

  explicit Animated(ecs::Duration frame) {
    // A manual step replaces the real clock, so results do not depend on how fast the test runs.
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(frame));
    app.insert_resource(view::ViewState{});
    app.add_systems(ecs::Update, animate);
  }
  ecs::World& w() { return app.world(); }
  // Life left and full life start equal; their ratio decides when shrinking starts.
  ecs::Entity particle(glm::vec3 velocity, float life, glm::vec3 spin = glm::vec3(0.0f)) {
    return w().spawn(Particle{velocity, spin, life, life}, math::Transform{});
  }
  const math::Transform& at(ecs::Entity e) { return *w().get<math::Transform>(e); }
  void menu(bool open) { w().resource_mut<view::ViewState>()->menu_open = open; }
};

TEST(EffectAnimation, AParticleShowsWhileItsLifeLastsAndShrinksInItsLastThirtyPercent) {
  Animated a(30ms);
  const ecs::Entity e = a.particle(glm::vec3(0.0f), 0.1f);
  // Fading multiplies the scale by 1 - 8 * dt, here 1 - 0.24 = 0.76. The fourth update takes the
  // life below zero and removes the particle.
  const float expected[] = {1.0f, 1.0f, 0.76f};  // life left 0.07, 0.04, then 0.01 < 0.03
  for (const float scale : expected) {
    a.app.update();
    ASSERT_TRUE(a.w().alive(e));
    EXPECT_NEAR(a.at(e).scale.x, scale, 1e-5f);
  }
  a.app.update();
  EXPECT_FALSE(a.w().alive(e));
}

// Zero velocity switches off gravity and spin together, so the spin of 9 has no effect.
TEST(EffectAnimation, AParticleAtRestNeitherFallsNorTurns) {
  Animated a(16ms);
  const ecs::Entity e = a.particle(glm::vec3(0.0f), 5.0f, glm::vec3(0, 9, 0));
  a.app.update();
  a.app.update();
  EXPECT_EQ(a.at(e).translation, glm::vec3(0.0f));
  EXPECT_EQ(a.at(e).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// The 0.2 s frame counts as 0.05 s: life drops from 10 to 9.95 and the spin of 2 turns by 0.1.
// Gravity is 5, so the velocity becomes -0.25 and the fall 0.25 * 0.05 = 0.0125. Both fading
// pieces shrink by 1 - 8 * 0.05 = 0.6.
TEST(EffectAnimation, ALongFrameAdvancesOnlyAFiftiethOfASecondTimesTwoAndASixthTenthOfScaleStays) {
  Animated a(200ms);
  const ecs::Entity flying = a.particle(glm::vec3(1, 0, 0), 10.0f, glm::vec3(0, 2, 0));
  const ecs::Entity fading = a.particle(glm::vec3(0.0f), 1.0f);
  // Only the life left is lowered; the full life stays 1, which puts the particle under its last
  // 30 percent.
  a.w().get_mut<Particle>(fading)->life_left = 0.2f;
  const ecs::Entity mark = a.w().spawn(Mark{0.3f}, math::Transform{});
  a.app.update();
  EXPECT_NEAR(a.w().get<Particle>(flying)->life_left, 9.95f, 1e-5f);
  EXPECT_NEAR(a.at(flying).translation.x, 0.05f, 1e-6f);
  EXPECT_NEAR(a.at(flying).translation.y, -0.0125f, 1e-6f);  // fell with the updated velocity
  EXPECT_NEAR(glm::angle(a.at(flying).rotation), 0.1f, 1e-5f);
  EXPECT_NEAR(a.at(fading).scale.x, 0.6f, 1e-5f);
  EXPECT_NEAR(a.at(mark).scale.x, 0.6f, 1e-5f);
}

TEST(EffectAnimation, ASwellingParticleGrowsUntilItFades) {
  Animated a(50ms);
  const ecs::Entity e = a.particle(glm::vec3(0.0f), 0.3f);
  a.w().insert(e, Swell{2.2f});
  a.app.update();  // life left 0.25: growing
  // One frame grows the scale by 1 + 2.2 * 0.05 = 1.11.
  EXPECT_NEAR(a.at(e).scale.x, 1.11f, 1e-5f);
  for (int i = 0; i < 3; ++i) a.app.update();  // down to 0.1 left: still growing
  EXPECT_NEAR(a.at(e).scale.x, std::pow(1.11f, 4.0f), 1e-4f);
  a.app.update();  // 0.05 left, below 30 % of its life: shrinking
  EXPECT_NEAR(a.at(e).scale.x, std::pow(1.11f, 4.0f) * 0.6f, 1e-4f);
}

TEST(EffectAnimation, AMenuClearsParticlesAndMarksAndHoldsPools) {
  Animated a(50ms);
  const ecs::Entity p = a.particle(glm::vec3(1, 0, 0), 5.0f);
  const ecs::Entity m = a.w().spawn(Mark{18.0f}, math::Transform{});
  const ecs::Entity pool = a.w().spawn(Pool{0.0f, 0.5f}, math::Transform{});
  a.app.update();
  // A copy, so that the comparison after the menu opens is with the old size.
  const glm::vec3 grown = a.at(pool).scale;
  EXPECT_GT(grown.x, 0.0f);
  EXPECT_NEAR(grown.y, 0.8f * grown.x, 1e-6f);
  a.menu(true);
  a.app.update();
  EXPECT_FALSE(a.w().alive(p));
  EXPECT_FALSE(a.w().alive(m));
  EXPECT_EQ(a.at(pool).scale, grown);
  EXPECT_NEAR(a.w().get<Pool>(pool)->age, 0.05f, 1e-6f);
  a.menu(false);
  // Sixty frames add 3 s, well past the growing time, so the pool has to stop at its radius.
  for (int i = 0; i < 60; ++i) a.app.update();
  EXPECT_NEAR(a.at(pool).scale.x, 0.5f, 1e-5f);  // full grown after 2.2 s
  EXPECT_NEAR(a.at(pool).scale.y, 0.4f, 1e-5f);
  EXPECT_EQ(a.at(pool).scale.z, 1.0f);
}

TEST(Streak, LiesFromItsStartAlongItsDirection) {
  testing::Stage s;
  spawn_streak(s.commands, s.a.sphere_mesh, s.a.spark_material, {1, 2, 3}, {0, 0, -1}, 0.8f, 0.02f, 10.0f, 0.2f);
  s.apply();
  s.world.query<const math::Transform, const Particle>().each([&](const math::Transform& at, const Particle& q) {
    // The centre lies half the length of 0.8 ahead of the start: 3 - 0.4 = 2.6. The scale along z
    // is that same half length.
    EXPECT_NEAR(glm::distance(at.translation, glm::vec3(1, 2, 2.6f)), 0.0f, 1e-6f);
    EXPECT_EQ(at.scale, glm::vec3(0.02f, 0.02f, 0.4f));
    EXPECT_NEAR(glm::distance(at.rotation * glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
    EXPECT_EQ(q.velocity, glm::vec3(0, 0, -10));
    EXPECT_EQ(q.life_left, q.life);
  });
  // The checks above run per entity found, so without this count an empty world would pass.
  EXPECT_EQ(s.count<Particle>(), 1u);
}

}  // namespace
}  // namespace effects
