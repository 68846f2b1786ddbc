/*
 * Builds the short-lived particle groups for body hits, spark sprays and muzzle flashes, and finds
 * where a shot enters a sphere. Each spawner turns its seed into a base angle and steps round from
 * it by a fixed turn per piece, while sizes, speeds and lives follow from the piece's index. The
 * same seed and inputs therefore give the same picture. The pieces are handed over with a velocity
 * and a life, and `animate` moves and removes them afterwards.
 */
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "client/effects/effects.h"
#include "client/effects/spawning.h"

namespace effects {
namespace {

using spawning::GOLDEN;
using spawning::normalized_or;
using spawning::tangent;

// The identity rotation, as glm's constructor takes w first. It serves the uniformly scaled
// spheres, which need no facing.
const glm::quat NONE(1.0f, 0.0f, 0.0f, 0.0f);

// The body-hit burst: two flashes a little before the point, seven embers thrown back out of the body,
// six swelling mist puffs and twelve droplets carried on through it.
constexpr float FLASH_BACK = 0.04f;
constexpr float CORE_SCALE = 0.045f, CORE_LIFE = 0.06f;
constexpr float HALO_SCALE = 0.06f, HALO_LIFE = 0.07f;
constexpr int EMBERS = 7;
// The TURN factors differ between the groups, so embers, mist and droplets of one seed start their
// fans at different angles.
constexpr float EMBER_TURN = 0.61f, EMBER_BACK = 0.55f, EMBER_RISE = 0.25f, EMBER_START_BACK = 0.03f, EMBER_WIDTH = 0.006f;
constexpr int MISTS = 6;
constexpr float MIST_TURN = 0.29f, MIST_SWELL = 2.2f;
constexpr int DROPLETS = 12;
constexpr int DROPLETS_FORWARD = 10;  // the rest fly back towards the shooter
constexpr float DROPLET_TURN = 0.83f, DROPLET_BACK = -0.5f, DROPLET_RISE = 0.8f, DROPLET_AHEAD = 0.02f, DROPLET_WIDTH = 0.008f;

// The spark spray: a core in a golden spiral of fourteen streaks.
constexpr float SPRAY_CORE_SCALE = 0.7f, SPRAY_CORE_LIFE = 0.24f;
constexpr int SPRAY_STREAKS = 14;
constexpr float SPRAY_TURN = 0.37f, SPRAY_MIN_SHAPE = 0.5f, SPRAY_RISE = 1.2f;
constexpr glm::vec3 SPRAY_SHAPE{0.02f, 0.02f, 0.12f};

// The muzzle flash: a disc ahead of the eye facing along the view, five sparks drifting back past it.
constexpr float MUZZLE_AHEAD = 0.4f, MUZZLE_SCALE = 0.13f, MUZZLE_LIFE = 0.16f;
constexpr int MUZZLE_SPARKS = 5;
constexpr float MUZZLE_TURN = 0.51f, MUZZLE_SPARK_AHEAD = 0.42f, MUZZLE_RISE = 0.55f;
constexpr glm::vec3 MUZZLE_SPARK_SHAPE{0.007f, 0.007f, 0.06f};

// Cycles a property through m steps: with m = 3 the indices 0 to 4 give 0, 1, 2, 0, 1.
float mod_of(int i, int m) { return static_cast<float>(i % m); }

}  // namespace

// `d` is the shot's unit direction. `s` scales the flashes and ember widths directly, but lengths
// and most speeds by its square root: at s = 4 the core is four times as large and the embers fly
// twice as fast. `s` must not be negative, or the root is NaN.
void spawn_burst(ecs::Commands& commands, const EffectAssets& a, glm::vec3 p, glm::vec3 d, std::uint64_t seed, float s) {
  const float base = spawning::angle_base(seed);
  const float root = std::sqrt(s);
  const glm::quat across = from_forward(d);
  const glm::vec3 flash_at = p - FLASH_BACK * d;
  spawning::spawn_particle(commands, a.sphere_mesh, a.spark_material, math::Transform{flash_at, NONE, glm::vec3(CORE_SCALE * s)},
                         glm::vec3(0.0f), CORE_LIFE);
  spawning::spawn_particle(commands, a.sphere_mesh, a.halo_material, math::Transform{flash_at, NONE, glm::vec3(HALO_SCALE * s)},
                         glm::vec3(0.0f), HALO_LIFE);
  for (int i = 0; i < EMBERS; ++i) {
    const glm::vec3 t = tangent(across, EMBER_TURN * base + GOLDEN * static_cast<float>(i));
    // Sideways, back against the shot and slightly up. If the sum cannot be normalised, the ember
    // flies straight back.
    const glm::vec3 direction = normalized_or(t - EMBER_BACK * d + glm::vec3(0.0f, EMBER_RISE, 0.0f), -d);
    spawn_streak(commands, a.sphere_mesh, a.ember_material, p - EMBER_START_BACK * d, direction,
                 (0.07f + 0.03f * mod_of(i, 3)) * root, EMBER_WIDTH * s, (4.5f + 0.6f * static_cast<float>(i)) * root,
                 0.12f + 0.04f * mod_of(i, 3));
  }
  for (int j = 0; j < MISTS; ++j) {
    const float fj = static_cast<float>(j);
    const glm::vec3 t = tangent(across, MIST_TURN * base + GOLDEN * fj);
    // Later puffs start deeper and move faster: the centre offset along the shot grows from 0.03
    // to 0.205 m, and the forward speed from 0.9 to 2.15 m/s at s = 1.
    const glm::vec3 at = p + (0.03f + 0.035f * fj) * d + 0.03f * t;
    const glm::vec3 velocity = (0.9f + 0.25f * fj) * root * d + 0.35f * t + glm::vec3(0.0f, 0.2f, 0.0f);
    spawning::spawn_particle(commands, a.sphere_mesh, a.mist_material,
                           math::Transform{at, NONE, glm::vec3((0.034f + 0.012f * mod_of(j, 3)) * root)}, velocity,
                           0.3f + 0.07f * mod_of(j, 3))
        .insert(Swell{MIST_SWELL});
  }
  for (int i = 0; i < DROPLETS; ++i) {
    const glm::vec3 t = tangent(across, DROPLET_TURN * base + GOLDEN * static_cast<float>(i));
    // Droplets 10 and 11 go back at half speed: for i = 10, `along` is 2.6 + 0.7 * 2 = 4.0, which
    // becomes 2.0 m/s against the shot at s = 1.
    const glm::vec3 b = i < DROPLETS_FORWARD ? d : DROPLET_BACK * d;
    const float along = 2.6f + 0.7f * mod_of(i, 4);
    const float side = 0.6f + 0.4f * mod_of(i, 3);
    const glm::vec3 velocity = root * (along * b + side * t) + glm::vec3(0.0f, DROPLET_RISE, 0.0f);
    const float f = (0.7f + 0.25f * mod_of(i, 3)) * root * DROPLET_WIDTH;
    // Z is twice as long as X and Y, and from_forward turns it onto the flight direction, so the
    // drop is stretched along its path.
    const math::Transform at{p + DROPLET_AHEAD * d, from_forward(normalized_or(velocity, d)), glm::vec3(f, f, 2.0f * f)};
    spawning::spawn_particle(commands, a.sphere_mesh, a.droplet_material, at, velocity, 0.45f + 0.08f * mod_of(i, 4));
  }
}

void spawn_spray(ecs::Commands& commands, const EffectAssets& a, glm::vec3 p, std::uint64_t seed, float s) {
  const float base = spawning::angle_base(seed);
  spawning::spawn_particle(commands, a.sphere_mesh, a.ember_material, math::Transform{p, NONE, glm::vec3(SPRAY_CORE_SCALE * s)},
                         glm::vec3(0.0f), SPRAY_CORE_LIFE);
  // Keeps the streaks of small sprays visible: at s = 0.2 they keep half their full shape, while
  // their speed still falls to a fifth.
  const float m = std::max(s, SPRAY_MIN_SHAPE);
  for (int i = 0; i < SPRAY_STREAKS; ++i) {
    const float fi = static_cast<float>(i);
    const float theta = SPRAY_TURN * base + GOLDEN * fi;
    // Heights step evenly from 13/14 down to -13/14. Equal height bands of a sphere have equal
    // area, so the streaks spread evenly and none sits exactly on a pole.
    const float e = 1.0f - 2.0f * (fi + 0.5f) / static_cast<float>(SPRAY_STREAKS);
    const float rho = std::sqrt(std::max(1.0f - e * e, 0.0f));
    // Unit length by construction, since rho² + e² = 1, as from_forward requires.
    const glm::vec3 u(rho * std::cos(theta), e, rho * std::sin(theta));
    const glm::vec3 velocity = s * (5.0f + 1.4f * mod_of(i, 4)) * u + glm::vec3(0.0f, SPRAY_RISE * s, 0.0f);
    spawning::spawn_particle(commands, a.sphere_mesh, a.ember_material, math::Transform{p, from_forward(u), SPRAY_SHAPE * m}, velocity,
                           0.32f + 0.06f * mod_of(i, 3));
  }
}

void spawn_muzzle_flash(ecs::Commands& commands, const EffectAssets& a, glm::vec3 eye, glm::vec3 view, std::uint64_t seed) {
  const float length = glm::length(view);
  // The negated comparison also catches NaN. Returning here keeps the division below from feeding
  // a broken direction into the transforms.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  const glm::vec3 d = view / length;
  const glm::quat facing = from_forward(d);
  const float base = spawning::angle_base(seed);
  spawning::spawn_particle(commands, a.disc_mesh, a.flash_material, math::Transform{eye + MUZZLE_AHEAD * d, facing, glm::vec3(MUZZLE_SCALE)},
                         glm::vec3(0.0f), MUZZLE_LIFE);
  for (int i = 0; i < MUZZLE_SPARKS; ++i) {
    const float fi = static_cast<float>(i);
    const glm::vec3 t = tangent(facing, MUZZLE_TURN * base + GOLDEN * fi);
    const glm::vec3 velocity = (1.4f + 0.28f * fi) * t - (1.8f + 0.22f * fi) * d + glm::vec3(0.0f, MUZZLE_RISE, 0.0f);
    // The sparks start slightly beyond the disc, 0.42 m against 0.4 m, and point along their own
    // velocity.
    const math::Transform at{eye + MUZZLE_SPARK_AHEAD * d, from_forward(normalized_or(velocity, d)), MUZZLE_SPARK_SHAPE};
    spawning::spawn_particle(commands, a.sphere_mesh, a.ember_material, at, velocity, 0.16f + 0.03f * fi);
  }
}

// For a shot from x = 0 to x = 10 passing 0.3 beside a centre at x = 5 with radius 0.5, t is 5 and
// the half chord is 0.4, so the entry is at x = 4.6. Passing at 0.8 returns the closest point, and
// at 1.2 nothing.
std::optional<glm::vec3> shot_entry_point(glm::vec3 from, glm::vec3 to, glm::vec3 centre, float radius) {
  const float length = glm::length(to - from);
  // A segment without a usable length gets a zero direction and t = 0, so the start alone is
  // tested against the sphere.
  const glm::vec3 u = length > 0.0f && std::isfinite(length) ? (to - from) / length : glm::vec3(0.0f);
  const float t = std::clamp(glm::dot(u, centre - from), 0.0f, std::isfinite(length) ? length : 0.0f);
  const glm::vec3 closest = from + t * u;
  const float w = glm::length(closest - centre);
  if (!(w <= 2.0f * radius)) return std::nullopt;
  // A start inside the sphere would give a negative distance, which the max turns into the start
  // itself.
  if (w < radius) return from + std::max(t - std::sqrt(radius * radius - w * w), 0.0f) * u;
  return closest;
}

}  // namespace effects
