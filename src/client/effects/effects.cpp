/*
 * Turns the frame's requests into effects and derives the seeds that make them repeatable. Wrecks
 * leave first as pyro bursts, then the other kinds go to their spawners, and the list is emptied
 * on each path that found requests in it. Shots also need the arena and the box transforms, which
 * are gathered on demand.
 */
#include "client/effects/effects.h"

#include <bit>

#include <glm/geometric.hpp>

namespace effects {
namespace {

// Widened to 64 bits so that the shift in range_wreck_seed loses none of the pattern.
std::uint64_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

// The burst moments' stand-in until their pyrotechnics take them: a spark spray of this size.
constexpr float EXPLOSION_SPRAY = 1.0f;
constexpr float DRONE_HIT_SPRAY = 0.2f;

}  // namespace

// The side changes the low bits, so two drones lost in one step differ: tick 2 gives 5308871538
// for side 0 and 5308871539 for side 1.
std::uint64_t wreck_seed(std::uint64_t tick, std::size_t side) { return tick * 2654435769ull ^ side; }
std::uint64_t explosion_seed(glm::vec3 point, std::uint64_t tick) { return bits_of(point.x) ^ tick; }
// Without the shift, equal x and z would cancel out and leave the tick alone.
std::uint64_t range_wreck_seed(glm::vec3 point, std::uint64_t tick) { return bits_of(point.x) ^ (bits_of(point.z) << 20) ^ tick; }

pyro::Burst wreck_burst(const Request& wreck, const skins::PresentedDroneSkins* skins) {
  // NO_DRONE is 255, so a range drone takes the razor and skips the skin lookup.
  const std::uint8_t model =
      wreck.drone < 2 ? static_cast<std::uint8_t>(skins::presented_drone_skin(skins, wreck.drone)) : static_cast<std::uint8_t>(cargo::DroneSkin::Razor);
  return pyro::Burst{pyro::Burst::DroneDown{model, wreck.from, wreck.velocity, wreck.scale, wreck.seed,
                                            glm::angleAxis(wreck.yaw, glm::vec3(0.0f, 1.0f, 0.0f))}};
}

void spawn_requested(ecs::Commands commands, ecs::ResMut<Requests> requests, ecs::OptRes<EffectAssets> assets,
                     ecs::OptRes<world::Arena> arena, ecs::Query<const ecs::GlobalTransform, ecs::With<BoxSurface>> boxes,
                     ecs::OptResMut<ecs::Events<pyro::Burst>> bursts, ecs::OptRes<skins::PresentedDroneSkins> skins) {
  if (requests.get().list.empty()) return;
  // Runs before the asset check, because a burst needs none of these meshes or materials.
  if (bursts) {
    for (const Request& r : requests.get().list)
      if (r.kind == Kind::Wreck) bursts->send(wreck_burst(r, skins ? &skins.get() : nullptr));
  }
  if (!assets || !assets->sphere_mesh) {
    // Dropped rather than kept, so old moments do not all appear at once when the assets arrive.
    requests->list.clear();
    return;
  }
  const EffectAssets& a = assets.get();
  // Must outlive the loop, since `world` may refer to it.
  const world::Arena empty;
  const world::Arena& world = arena ? arena.get() : empty;
  std::vector<glm::mat4> surfaces;
  bool gathered = false;
  for (const Request& r : requests.get().list) {
    switch (r.kind) {
      case Kind::Shot: {
        // Queried at the first shot and reused for the rest of the frame. The flag, unlike a test
        // for an empty list, avoids repeating the query when there are no boxes.
        if (!gathered) {
          boxes.each([&](const ecs::GlobalTransform& g) { surfaces.push_back(g.matrix); });
          gathered = true;
        }
        spawn_shot_effects(commands, a, world, surfaces,
                           ShotEffect{r.from, r.to, r.body_hit, r.no_impact, r.seed, r.surface_flag, r.map, r.viewer});
        break;
      }
      case Kind::Muzzle: spawn_muzzle_flash(commands, a, r.from, r.to, r.seed); break;
      case Kind::Impact: {
        // `to` is a point here, not a direction, and coinciding points give the zero vector
        // instead of a division by zero.
        const glm::vec3 d = r.to - r.from;
        const float length = glm::length(d);
        spawn_burst(commands, a, r.from, length > 0.0f ? d / length : glm::vec3(0.0f), r.seed, r.scale);
        break;
      }
      case Kind::Explosion: spawn_spray(commands, a, r.from, r.seed, EXPLOSION_SPRAY * r.scale); break;
      case Kind::DroneHit: spawn_spray(commands, a, r.from, r.seed, DRONE_HIT_SPRAY * r.scale); break;
      case Kind::Wreck: break;  // sent as a burst above
    }
  }
  requests->list.clear();
}

}  // namespace effects
