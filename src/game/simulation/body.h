#pragma once

// A fighter's body for everything client and server must agree on: the stance heights, the three hit
// zones a shot can strike, capsule hit volumes, the smoke-cloud test and the fighters' sight of a point.

#include <cstddef>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "game/simulation/hit_zone.h"
#include "game/simulation/simulation.h"

namespace world {
struct Arena;
}

namespace simulation {

// Heights above the feet and half sizes (in the fighter's own frame, turned by its view yaw) of one stance.
struct StanceGeometry {
  float eye;
  float head_centre;
  float head_radius;
  float body_bottom, body_top, body_half_x, body_half_z;
  float legs_bottom, legs_top, legs_half_x, legs_half_z;
};

inline constexpr StanceGeometry STANDING_BODY{EYE_HEIGHT_STANDING, 1.66f, 0.19f, 0.85f, 1.55f, 0.31f, 0.22f,
                                              0.0f, 0.85f, 0.29f, 0.2f};
inline constexpr StanceGeometry CROUCHED_BODY{EYE_HEIGHT_CROUCHED, 1.12f, 0.19f, 0.48f, 1.02f, 0.31f, 0.22f,
                                              0.0f, 0.48f, 0.29f, 0.2f};

inline const StanceGeometry& stance_geometry(bool crouched) { return crouched ? CROUCHED_BODY : STANDING_BODY; }

struct ZoneHitResult {
  HitZone zone = HitZone::None;
  float distance = 0.0f;
};

// The zone a ray strikes first within max_distance (strictly), head before body before legs on equal
// distances; HitZone::None when it strikes nothing.
ZoneHitResult ray_hit_zone(glm::vec3 origin, glm::vec3 direction, const RewoundPose& body, float max_distance);

// A hit volume given as a capsule: the segment a..b swept by radius r.
struct Capsule {
  glm::vec3 a{0.0f};
  glm::vec3 b{0.0f};
  float radius = 0.0f;
};

struct CapsuleHit {
  bool hit = false;
  float distance = 0.0f;  // along the ray; a fraction of the segment for segment_capsule
};

CapsuleHit ray_capsule(glm::vec3 origin, glm::vec3 direction, float max_distance, const Capsule& capsule);
CapsuleHit segment_capsule(glm::vec3 from, glm::vec3 to, const Capsule& capsule);

// Whether the segment passes through any smoke cloud.
bool line_through_smoke(std::span<const Mark> marks, glm::vec3 from, glm::vec3 to);

// Whether the fighter's eye sees the point (retried from the standing eye when crouched sight is blocked).
bool fighter_sees_point(const world::Arena& arena, const Fighter& fighter, glm::vec3 point);
bool either_sees_point(const world::Arena& arena, const Fighter& first, const Fighter* second, glm::vec3 point);

namespace deathmatch {

struct PlayerHit {
  std::size_t slot = 0;
  HitZone zone = HitZone::None;  // None when no player is struck
  float distance = 0.0f;
};

// The nearest player a deathmatch shot strikes within `range` (and, when given, strictly before `limit`),
// skipping the shooter, empty slots and dead players; an equal distance keeps the earlier slot. `players`
// is the match's slot list: indexable, each slot empty or holding a player with its `fighter`.
template <class Slots>
PlayerHit first_player_hit(glm::vec3 origin, glm::vec3 direction, float range, std::optional<float> limit,
                           const Slots& players, std::size_t shooter) {
  PlayerHit best;
  for (std::size_t slot = 0; slot < players.size(); ++slot) {
    if (slot == shooter || !players[slot] || players[slot]->fighter.health == 0) continue;
    const ZoneHitResult hit = ray_hit_zone(origin, direction, body_pose(players[slot]->fighter), range);
    if (hit.zone == HitZone::None || (limit && !(*limit > hit.distance))) continue;
    if (best.zone == HitZone::None || hit.distance < best.distance) best = {slot, hit.zone, hit.distance};
  }
  return best;
}

}  // namespace deathmatch

}  // namespace simulation
