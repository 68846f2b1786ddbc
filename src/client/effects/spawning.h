#pragma once

// What the effect spawners share inside the module: one piece entity, the golden-angle layouts and
// the seed as an angle base.

#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>

#include "client/effects/effects.h"

namespace effects::spawning {

// The i-th piece of a group lies at base + GOLDEN × i.
inline constexpr float GOLDEN = 2.39996f;

// The seed as a float: it only turns the layouts so that consecutive shots differ.
inline float angle_base(std::uint64_t seed) { return static_cast<float>(seed); }

// The unit vector at angle `theta` in the plane across the direction that `rotation` takes +Z to.
inline glm::vec3 tangent(const glm::quat& rotation, float theta) {
  return rotation * glm::vec3(std::cos(theta), std::sin(theta), 0.0f);
}

// `v` normalized, or `fallback` when it has no length.
inline glm::vec3 normalized_or(glm::vec3 v, glm::vec3 fallback) {
  const float length = glm::length(v);
  return length > 0.0f && std::isfinite(length) ? v / length : fallback;
}

// A piece: the mesh in the material (both kept alive by the entity), no shadow, placed by `at`.
ecs::EntityCommands spawn_piece(ecs::Commands& commands, const render::StrongHandle<render::Mesh>& mesh,
                                const render::StrongHandle<render::StandardMaterial>& material, const math::Transform& at);

// A flying particle with spin zero and its full life.
ecs::EntityCommands spawn_particle(ecs::Commands& commands, const render::StrongHandle<render::Mesh>& mesh,
                                   const render::StrongHandle<render::StandardMaterial>& material, const math::Transform& at,
                                   glm::vec3 velocity, float life);

}  // namespace effects::spawning
