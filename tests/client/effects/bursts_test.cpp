/*
 * Checks where a shot meets a body and what pieces the body hit, spark spray and muzzle flash put
 * into the world. Each effect queues its pieces as commands on a Stage, and apply must run before
 * they can be counted or queried. Pieces carry no names, so the tests tell them apart by material,
 * mesh, speed or offset. Seeds turn a burst's layout, and size scales its parts by different
 * rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "client/effects/stage.h"

namespace effects {
namespace {

using testing::Stage;

// The sphere's radius is 0.55, but a wider pass still counts: at 0.8 or 0.9 the closest point is
// returned, at 1.2 nothing. Passing 0.3 away, the shot enters sqrt(0.3025 - 0.09) = 0.461 before
// the middle. A shot that starts inside returns its start, and one of zero length, which has no
// direction, is judged by its distance alone.
TEST(ShotEntryPoint, EntersTheSphereOrPassesCloseOrMisses) {
  const glm::vec3 a(-5, 0, 0), b(5, 0, 0);
  const struct {
    const char* name;
    glm::vec3 from, to, centre;
    std::optional<glm::vec3> point;
  } cases[] = {
      {"passes 1.2 away", a, b, {0, 1.2f, 0}, std::nullopt},
      {"passes 0.8 away: the closest point", a, b, {0, 0.8f, 0}, glm::vec3(0, 0, 0)},
      {"passes 0.3 away: the entry", a, b, {0, 0.3f, 0}, glm::vec3(-std::sqrt(0.55f * 0.55f - 0.09f), 0, 0)},
      {"starts inside", {0, 0.1f, 0}, b, {0, 0, 0}, glm::vec3(0, 0.1f, 0)},
      {"a zero segment near the centre", {0, 0.9f, 0}, {0, 0.9f, 0}, {0, 0, 0}, glm::vec3(0, 0.9f, 0)},
      {"a zero segment far off", {0, 1.2f, 0}, {0, 1.2f, 0}, {0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<glm::vec3> p = shot_entry_point(c.from, c.to, c.centre, 0.55f);
    ASSERT_EQ(p.has_value(), c.point.has_value());
    if (p) {
      EXPECT_NEAR(glm::distance(*p, *c.point), 0.0f, 1e-5f);
    }
  }
}

// The i-th ember of a burst (identified by its speed) and the j = 0 mist puff.
struct BurstPieces {
  std::optional<Particle> ember0;
  std::optional<math::Transform> ember0_at, mist0_at, core_at;
};

// Needs a unit d, because the mist puff is found by its offset of 0.03 along d. That offset does
// not grow with size, while the ember's speed of 4.5 is multiplied by the root of the size.
BurstPieces burst(std::uint64_t seed, float size, glm::vec3 p, glm::vec3 d) {
  Stage s;
  spawn_burst(s.commands, s.a, p, d, seed, size);
  s.apply();
  EXPECT_EQ(s.pieces(), 27u);
  EXPECT_EQ(s.drawn_in(s.a.ember_material), 7u);
  EXPECT_EQ(s.count<Swell>(), 6u);
  BurstPieces out;
  const float root = std::sqrt(size);
  s.world.query<const engine::Mesh3d, const math::Transform, const Particle, ecs::Opt<const Swell>>().each(
      [&](const engine::Mesh3d& m, const math::Transform& at, const Particle& q, const Swell* swell) {
        // The speed must single out one ember among the seven; if the speeds change, this 4.5 has
        // to follow.
        if (m.item.material == s.a.ember_material.id() && std::abs(glm::length(q.velocity) - 4.5f * root) < 1e-4f) {
          out.ember0 = q;
          out.ember0_at = at;
        }
        if (swell && std::abs(glm::dot(at.translation - p, d) - 0.03f) < 1e-5f) out.mist0_at = at;
        if (m.item.material == s.a.spark_material.id()) out.core_at = at;
      });
  return out;
}

TEST(BodyHitBurst, SeedsTurnTheLayouts) {
  const glm::vec3 p(0, 1, 0), d(1, 0, 0);
  // Same place, direction and size, so the seed alone accounts for any turn between the two.
  const BurstPieces zero = burst(0, 1.0f, p, d), one = burst(1, 1.0f, p, d);
  ASSERT_TRUE(zero.mist0_at && one.mist0_at && zero.ember0 && one.ember0);
  // The mist's sideways offset (0.03 along its tangent) turns by 0.29 rad about the shot.
  const glm::vec3 t0 = (zero.mist0_at->translation - p - 0.03f * d) / 0.03f;
  // Taking off the forward part leaves the sideways one, and dividing by its length of 0.03 makes
  // it a unit vector, so the dot product is the cosine of the turn.
  const glm::vec3 t1 = (one.mist0_at->translation - p - 0.03f * d) / 0.03f;
  // Rounding can push the dot product slightly past 1, where acos gives NaN, hence the clamp.
  EXPECT_NEAR(std::acos(std::clamp(glm::dot(t0, t1), -1.0f, 1.0f)), 0.29f, 1e-3f);
  // The embers' tangents turn by 0.61 rad: their directions are t - 0.55 d + 0.25 up, normalized.
  const auto tangent_of = [&](const Particle& q) {
    const glm::vec3 u = glm::normalize(q.velocity);
    // Undoes the normalizing. The shot runs along +x and both the tangent and up are at right
    // angles to it, so x was -0.55 before; scaling u until its x is -0.55 again restores the full
    // length.
    const glm::vec3 raw = u * (-0.55f / u.x);
    return raw + 0.55f * d - glm::vec3(0, 0.25f, 0);
  };
  EXPECT_NEAR(std::acos(std::clamp(glm::dot(tangent_of(*zero.ember0), tangent_of(*one.ember0)), -1.0f, 1.0f)), 0.61f, 1e-3f);
}

TEST(BodyHitBurst, StreaksAndMistGrowWithTheRootOfTheSizeAndFlashesWithTheSize) {
  const glm::vec3 p(0, 1, 0), d(0, 0, -1);
  // The same seed gives both bursts the same layout. Size 4 has root 2, so the factors 4 and 2
  // below show which rule each part follows: an ember's length and speed take the root, its width
  // the size itself.
  const BurstPieces one = burst(7, 1.0f, p, d), four = burst(7, 4.0f, p, d);
  ASSERT_TRUE(one.ember0 && four.ember0 && one.core_at && four.core_at && one.mist0_at && four.mist0_at);
  EXPECT_NEAR(four.core_at->scale.x, 4.0f * one.core_at->scale.x, 1e-6f);
  EXPECT_NEAR(four.ember0_at->scale.z, 2.0f * one.ember0_at->scale.z, 1e-6f);  // length
  EXPECT_NEAR(four.ember0_at->scale.x, 4.0f * one.ember0_at->scale.x, 1e-6f);  // width
  EXPECT_NEAR(glm::length(four.ember0->velocity), 2.0f * glm::length(one.ember0->velocity), 1e-4f);
  EXPECT_NEAR(four.mist0_at->scale.x, 2.0f * one.mist0_at->scale.x, 1e-6f);
}

TEST(SparkSpray, SmallSpraysKeepTheirStreakShapeButSlowDown) {
  Stage s;
  spawn_spray(s.commands, s.a, {0, 1, 0}, 3, 0.2f);
  s.apply();
  EXPECT_EQ(s.pieces(), 15u);
  std::size_t streaks = 0;
  s.world.query<const math::Transform, const Particle>().each([&](const math::Transform& at, const Particle& q) {
    // The core is the one piece that stands still; the other 14 are streaks.
    if (q.velocity == glm::vec3(0.0f)) {
      EXPECT_NEAR(at.scale.x, 0.14f, 1e-6f);  // the core
      return;
    }
    ++streaks;
    EXPECT_NEAR(at.scale.x, 0.01f, 1e-7f);
    EXPECT_NEAR(at.scale.z, 0.06f, 1e-7f);
    // For size 0.2 the bound is 0.2 * 9.2 + 0.24 = 2.08, plus a little for rounding. The streaks'
    // width and length above are fixed numbers.
    EXPECT_LE(glm::length(q.velocity), 0.2f * (5.0f + 1.4f * 3.0f) + 0.24f + 1e-4f);
  });
  EXPECT_EQ(streaks, 14u);
}

TEST(MuzzleFlash, ADiscAheadOfTheEyeAndFiveSparksOrNothingWithoutAView) {
  {
    Stage s;
    // A zero view has no direction to place the disc along, so nothing at all is spawned.
    spawn_muzzle_flash(s.commands, s.a, {0, 1.6f, 0}, glm::vec3(0.0f), 9);
    s.apply();
    EXPECT_EQ(s.pieces(), 0u);
  }
  Stage s;
  const glm::vec3 eye(0, 1.6f, 0);
  // The view has length 3 on purpose: the disc must still sit 0.4 ahead of the eye, so the view's
  // length must not count.
  spawn_muzzle_flash(s.commands, s.a, eye, {0, 0, -3}, 9);
  s.apply();
  EXPECT_EQ(s.pieces(), 6u);
  EXPECT_EQ(s.drawn_in(s.a.ember_material), 5u);
  s.world.query<const engine::Mesh3d, const math::Transform, const Particle>().each(
      [&](const engine::Mesh3d& m, const math::Transform& at, const Particle& q) {
        if (m.item.mesh != s.a.disc_mesh.id()) {
          EXPECT_GT(q.velocity.z, 0.0f);  // drifting back past the eye
          return;
        }
        EXPECT_NEAR(glm::distance(at.translation, eye + glm::vec3(0, 0, -0.4f)), 0.0f, 1e-6f);
        EXPECT_NEAR(at.scale.x, 0.13f, 1e-7f);
        // The disc's own +z, its normal, is turned along the view.
        EXPECT_NEAR(glm::distance(at.rotation * glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(q.life, 0.16f);
      });
}

}  // namespace
}  // namespace effects
