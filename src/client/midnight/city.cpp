/*
 * Spawns the night city's lamps and drawn meshes, and adds its beams and blocks to shared
 * collections. spawn_lamp and spawn_mesh queue entities through City's commands, each marked
 * world::WorldEntity and given its world matrix at once, while push_beam and block hand boxes to a
 * batch instead of spawning an entity per box.
 */
#include "client/midnight/city.h"

#include <array>
#include <cmath>

#include "engine/render/color.h"
#include "game/world/world_entity.h"

namespace midnight {

namespace {

// Compared with a squared length, so beams of a millimetre or less are dropped.
constexpr float kShortestBeamSquared = 1e-6f;

// Indexed by LampKind's value, so the rows must keep the enum's order: Face, Spot, Corner, Plaza.
constexpr std::array<LampRecipe, 4> kLamps = {{
    {{0.22f, 0.6f, 1.0f}, 110000.0f, 9.0f, 0.6f, 0.0f, 0.0f},
    {{0.72f, 0.84f, 1.0f}, 600000.0f, 11.0f, 0.12f, 0.06f, 0.24f},
    {{1.0f, 0.42f, 0.1f}, 16000.0f, 5.0f, 0.3f, 0.0f, 0.0f},
    {{0.05f, 0.58f, 1.0f}, 7000.0f, 15.0f, 0.0f, 0.0f, 0.0f},
}};

}  // namespace

const LampRecipe& lamp_recipe(LampKind kind) { return kLamps[static_cast<std::size_t>(kind)]; }

void spawn_lamp(City& city, LampKind kind, glm::vec3 position, glm::quat rotation) {
  const LampRecipe& r = lamp_recipe(kind);
  const render::Color color = render::srgb(r.color.r, r.color.g, r.color.b);
  const math::Transform at{position, rotation, glm::vec3(1.0f)};
  // The lamp is spawned without a parent, so its world matrix is its local one.
  const ecs::GlobalTransform placed{math::to_matrix(at)};
  if (kind == LampKind::Spot) {
    engine::SpotLight spot;
    spot.light.color = color;
    spot.light.intensity = r.intensity;
    spot.light.range = r.range;
    spot.light.radius = r.radius;
    spot.light.inner_angle = r.inner_angle;
    spot.light.outer_angle = r.outer_angle;
    city.commands.spawn(world::WorldEntity{}, spot, at, placed);
    return;
  }
  engine::PointLight point;
  point.light.color = color;
  point.light.intensity = r.intensity;
  point.light.range = r.range;
  point.light.radius = r.radius;
  city.commands.spawn(world::WorldEntity{}, point, at, placed);
}

void push_beam(SurfaceBatch& batch, glm::vec3 a, glm::vec3 b, float thickness) {
  const glm::vec3 d = b - a;
  const float squared = glm::dot(d, d);
  // Tested before the division by length below, which would be zero for two equal points.
  if (squared <= kShortestBeamSquared) return;
  const float length = std::sqrt(squared);
  // From (0, 0, 0) to (0, 3, 4) the box is 5 long and centred on (0, 1.5, 2).
  push_box(batch, (a + b) * 0.5f, {thickness, length, thickness}, beam_rotation(d / length));
}

ecs::EntityCommands spawn_mesh(City& city, render::Handle<render::Mesh> mesh, MaterialHandle material,
                               const math::Transform& at, bool casts_shadows) {
  engine::Mesh3d drawn = engine::held_mesh3d(city.assets, mesh, material);
  drawn.item.casts_shadows = casts_shadows;
  return city.commands.spawn(world::WorldEntity{}, drawn, at, ecs::GlobalTransform{math::to_matrix(at)});
}

void block(City& city, MaterialHandle material, glm::vec3 center, glm::vec3 size) {
  spawn_block(city.commands, city.blocks, material, center, size);
}

}  // namespace midnight
