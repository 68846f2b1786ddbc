#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

// Shot, impact, explosion and wreck effects as short-lived unlit shapes. The tick does not spawn them
// itself: it appends requests, and spawn_requested turns them into entities the same frame.
namespace effects {

enum class Kind : std::uint8_t { Tracer, Impact, Muzzle, Explosion, DroneHit, Wreck };

struct Request {
  Kind kind = Kind::Impact;
  glm::vec3 from{0.0f};  // a tracer's start; every other effect's place
  glm::vec3 to{0.0f};    // a tracer's end
  float yaw = 0.0f;      // a wreck's facing
  float scale = 1.0f;
  std::uint64_t seed = 0;
  bool operator==(const Request&) const = default;
};

// The frame's effect requests (resource), drained by spawn_requested.
struct Requests {
  std::vector<Request> list;
};

// The meshes and materials the effects share (resource), made once at start-up.
struct EffectAssets {
  std::optional<render::Handle<render::Mesh>> cube;
  std::optional<render::Handle<render::Mesh>> ball;
  std::vector<render::Handle<render::StandardMaterial>> materials;  // by Kind
};

// A live effect: seconds left of its life, and its life.
struct Effect {
  float left = 0.0f;
  float life = 0.0f;
  glm::vec3 start_scale{1.0f};
  bool grows = false;  // explosions swell as they fade
};

inline constexpr float TRACER_LIFE = 0.12f;
inline constexpr float IMPACT_LIFE = 0.6f;
inline constexpr float MUZZLE_LIFE = 0.05f;
inline constexpr float EXPLOSION_LIFE = 0.7f;
inline constexpr float DRONE_HIT_LIFE = 0.4f;
inline constexpr float WRECK_LIFE = 6.0f;

float life_of(Kind kind);

void build_assets(engine::Assets& assets, EffectAssets& out);

// A shot's effects: the tracer from start to end and, when it struck something, the impact at the end.
void spawn_shot_effects(Requests& requests, glm::vec3 from, glm::vec3 to, bool impact);
// Where the segment from `from` to `to` enters a sphere, or none when it misses it.
std::optional<glm::vec3> shot_entry_point(glm::vec3 from, glm::vec3 to, glm::vec3 centre, float radius);

// Seeds of the effects a step spawns, so that one moment always looks the same: a drone's wreck from the
// step and its side, an explosion from its point and the step, a range drone's wreck from its point
// and the step.
std::uint64_t wreck_seed(std::uint64_t tick, std::size_t side);
std::uint64_t explosion_seed(glm::vec3 point, std::uint64_t tick);
std::uint64_t range_wreck_seed(glm::vec3 point, std::uint64_t tick);

// The transform of an effect at spawn.
math::Transform placement(const Request& request);

// Update: spawns the frame's requests.
void spawn_requested(ecs::Commands commands, ecs::ResMut<Requests> requests, ecs::Res<EffectAssets> assets);
// Update: ages the live effects and removes the spent ones.
void animate(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Query<ecs::Entity, Effect, math::Transform> live);

}  // namespace effects
