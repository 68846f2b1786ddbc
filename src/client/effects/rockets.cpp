/*
 * Keeps one small model in step with each rocket listed by the simulation and the duel's flights.
 * A run of the rockets system first goes through the existing visuals: those without a matching
 * rocket are despawned, the others are moved and extend their exhaust trail. It then updates the
 * flames and spawns models for listed rockets not yet shown. Owner and shot together tie a visual
 * to its rocket, and the visual itself stores how far its trail has been laid.
 */
#include "client/effects/rockets.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/world/world_entity.h"

namespace effects {

namespace {

constexpr float QUARTER = 1.5707963f;
constexpr glm::vec3 X{1.0f, 0.0f, 0.0f}, Y{0.0f, 1.0f, 0.0f}, Z{0.0f, 0.0f, 1.0f};
constexpr std::uint64_t SHOT_SALT = 7919;
constexpr int OWNER_SHIFT = 40;
constexpr float FIN_OFFSET = 0.0601f;  // on each axis: 0.085 m from the rocket's axis
constexpr float FIN_BACK = -0.15f;

enum class Part : std::uint8_t { Body, Nose, Band, Nozzle, Fin, Glow, Flame };

struct PartRow {
  Part part;
  glm::vec3 translation;
  glm::quat rotation;
  glm::vec3 scale;
};

glm::quat about(float quarters, glm::vec3 axis) { return glm::angleAxis(quarters * QUARTER, axis); }

// The model's parts in spawn order; the first four lie along +Z (their meshes' long axis is Y).
const PartRow PARTS[] = {
    {Part::Body, {0.0f, 0.0f, 0.0f}, about(1.0f, X), glm::vec3(1.0f)},
    {Part::Nose, {0.0f, 0.0f, 0.265f}, about(1.0f, X), glm::vec3(1.0f)},
    {Part::Band, {0.0f, 0.0f, 0.17f}, about(1.0f, X), glm::vec3(1.0f)},
    {Part::Nozzle, {0.0f, 0.0f, -0.22f}, about(1.0f, X), glm::vec3(1.0f)},
    {Part::Fin, {-FIN_OFFSET, FIN_OFFSET, FIN_BACK}, about(0.5f, Z), glm::vec3(1.0f)},
    {Part::Fin, {-FIN_OFFSET, -FIN_OFFSET, FIN_BACK}, about(1.5f, Z), glm::vec3(1.0f)},
    {Part::Fin, {FIN_OFFSET, -FIN_OFFSET, FIN_BACK}, about(2.5f, Z), glm::vec3(1.0f)},
    {Part::Fin, {FIN_OFFSET, FIN_OFFSET, FIN_BACK}, about(3.5f, Z), glm::vec3(1.0f)},
    {Part::Glow, {0.0f, 0.0f, -0.25f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(0.035f)},
    {Part::Flame, {0.0f, 0.0f, -0.36f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(0.04f, 0.04f, 0.13f)},
};

engine::Mesh3d part_mesh(const EffectAssets& a, Part part) {
  switch (part) {
    case Part::Body: return engine::mesh3d(a.rocket_body_mesh, a.rocket_body_material);
    case Part::Nose: return engine::mesh3d(a.rocket_nose_mesh, a.rocket_body_material);
    case Part::Band: return engine::mesh3d(a.rocket_ring_mesh, a.ember_material);
    case Part::Nozzle: return engine::mesh3d(a.rocket_nozzle_mesh, a.rocket_trim_material);
    case Part::Fin: return engine::mesh3d(a.rocket_fin_mesh, a.rocket_trim_material);
    case Part::Glow: return engine::mesh3d(a.sphere_mesh, a.spark_material);
    // The flame shares the return after the switch, so a new Part without its own case would also
    // be drawn as an ember sphere.
    case Part::Flame: break;
  }
  return engine::mesh3d(a.sphere_mesh, a.ember_material);
}

math::Transform root_at(const ShownRocket& r) { return {r.position, rocket_rotation(r.velocity), glm::vec3(1.0f)}; }

// The result points into `listed` and holds only while that vector is unchanged. With duplicates
// the first entry wins.
const ShownRocket* find(const std::vector<ShownRocket>& listed, std::uint64_t owner, std::uint64_t shot) {
  for (const ShownRocket& r : listed)
    if (r.owner == owner && r.shot == shot) return &r;
  return nullptr;
}

}  // namespace

glm::quat rocket_rotation(glm::vec3 velocity) {
  const float speed = glm::length(velocity);
  // The negated comparison also catches a NaN speed, which `speed <= 0` would let through to the
  // division.
  if (!(speed > 0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return pyro::shortest_arc(Z, velocity / speed, Y);
}

// Two sines of different rate, each shifted by the shot, make the flicker. f stays within 0.66 to
// 1.34, so the length swings between about 0.086 and 0.174, while the width follows with a tenth
// of that swing, about 0.039 to 0.041.
glm::vec3 flame_scale(float t, std::uint64_t shot) {
  const float k = static_cast<float>(shot);
  const float f = 1.0f + 0.22f * std::sin(57.0f * t + 1.7f * k) + 0.12f * std::sin(31.0f * t + 3.91f * k);
  const float across = 0.04f * (0.9f + 0.1f * f);
  return {across, across, 0.13f * f};
}

// Puffs go at fixed spacing along the straight path since the last call, and the remainder is
// carried over, so their density does not depend on the frame rate. A path of 1 m gives puffs at
// 0.3, 0.6 and 0.9 m; last_puff advances by 0.9 and the last 0.1 m counts towards the next call.
void lay_trail(ecs::Commands& commands, const pyro::PyroAssets& assets, RocketVisual& visual, glm::vec3 position,
               glm::vec3 velocity) {
  const float speed = glm::length(velocity);
  const glm::vec3 m = speed > 0.0f ? velocity / speed : glm::vec3(0.0f, 0.0f, -1.0f);
  const glm::vec3 path = position - visual.last_puff;
  const float d = glm::length(path);
  if (d > TRAIL_JUMP) {
    // The start has to move even though nothing is emitted: left behind, it would keep the
    // distance over the limit and suppress the trail in later calls too.
    visual.last_puff = position;
    return;
  }
  // The steps below divide by d, so a rocket that has not moved, or a NaN distance, stops here.
  if (!(d > 0.0f)) return;
  // Twelve pairs cover 3.6 m. On a path between that and the jump limit the rest stays in front of
  // last_puff and is laid by later calls.
  const auto n = std::min(static_cast<std::uint32_t>(std::floor(d / PUFF_SPACING)), MOST_PUFFS);
  for (std::uint32_t j = 1; j <= n; ++j) {
    visual.puffs += 1;
    const glm::vec3 at = visual.last_puff + path * (PUFF_SPACING * static_cast<float>(j) / d) - PUFF_BEHIND * m;
    // The puff count runs on over the rocket's whole flight and is raised before use, so no two
    // puffs of one rocket share a seed.
    const std::uint64_t seed = (visual.shot * SHOT_SALT) ^ (visual.owner << OWNER_SHIFT) ^ visual.puffs;
    pyro::emit_exhaust(commands, assets, at, m, seed);
  }
  if (n > 0) visual.last_puff += path * (PUFF_SPACING * static_cast<float>(n) / d);
}

void spawn_rocket_parts(ecs::ChildBuilder& parts, const EffectAssets& assets, std::uint64_t shot) {
  for (const PartRow& row : PARTS) {
    engine::Mesh3d drawn = part_mesh(assets, row.part);
    drawn.item.casts_shadows = false;
    const math::Transform at{row.translation, row.rotation, row.scale};
    auto part = parts.spawn(drawn, at, ecs::GlobalTransform{}, engine::Visibility::Inherited);
    // This component is what sets the flame apart from the other parts, so that the rockets system
    // can rescale it alone.
    if (row.part == Part::Flame) part.insert(RocketFlame{shot});
  }
}

std::vector<ShownRocket> listed_rockets(const simulation::Simulation& sim, const DuelFlights* flights) {
  std::vector<ShownRocket> out;
  out.reserve(sim.rockets.size() + (flights ? flights->rockets.size() : 0));
  // Simulation rockets come first, so if a flight has the same owner and shot, find returns the
  // simulation's entry.
  for (const simulation::Rocket& r : sim.rockets) out.push_back({r.owner, r.serial, r.position, r.velocity});
  if (flights)
    for (const Flight& f : flights->rockets) out.push_back({f.owner, f.shot, f.position, f.velocity});
  return out;
}

// The two Without filters keep the queries disjoint, as both write Transform: one moves the roots,
// the other rescales the flames below them.
void rockets(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::Res<view::ViewState> view,
             ecs::Res<ecs::Time> time, ecs::Res<EffectAssets> assets, ecs::OptRes<pyro::PyroAssets> pyro_assets,
             ecs::OptRes<DuelFlights> flights, ecs::Query<ecs::Entity, RocketVisual, math::Transform, ecs::Without<RocketFlame>> visuals,
             ecs::Query<const RocketFlame, math::Transform, ecs::Without<RocketVisual>> flames) {
  const bool live = !view->menu_open && sim->phase == simulation::MatchPhase::Active;
  const std::vector<ShownRocket> listed = listed_rockets(*sim, flights ? &flights.get() : nullptr);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> shown;
  visuals.each([&](ecs::Entity e, ecs::Mut<RocketVisual> visual, ecs::Mut<math::Transform> at) {
    // When play is not live no visual finds a rocket, so this one path also clears them all when a
    // menu opens or the match stops.
    const ShownRocket* rocket = live ? find(listed, visual->owner, visual->shot) : nullptr;
    if (!rocket) {
      commands.entity(e).despawn_recursive();
      return;
    }
    shown.emplace_back(visual->owner, visual->shot);
    at.set(root_at(*rocket));
    if (pyro_assets) lay_trail(commands, *pyro_assets, visual.write(), rocket->position, rocket->velocity);
  });
  const float t = time->elapsed_secs();
  // This comes before the spawning below, so a new flame keeps the scale from PARTS until the next
  // run.
  flames.each([&](const RocketFlame& flame, ecs::Mut<math::Transform> at) { at->scale = flame_scale(t, flame.shot); });
  if (!live) return;
  for (const ShownRocket& r : listed) {
    if (std::find(shown.begin(), shown.end(), std::pair{r.owner, r.shot}) != shown.end()) continue;
    // New rockets are recorded too, so a pair listed twice still gets a single visual.
    shown.emplace_back(r.owner, r.shot);
    const math::Transform at = root_at(r);
    // The trail starts where the rocket is first seen; a default last_puff would measure the first
    // path from the world origin.
    commands.spawn(RocketVisual{r.owner, r.shot, 0, r.position}, at, ecs::GlobalTransform{math::to_matrix(at)},
                   engine::Visibility::Inherited, world::WorldEntity{})
        .with_children([&](ecs::ChildBuilder& parts) { spawn_rocket_parts(parts, *assets, r.shot); });
  }
}

}  // namespace effects
