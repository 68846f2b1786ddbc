#include "client/effects/effects.h"

#include <bit>
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace effects {

namespace {

struct Look {
  Kind kind;
  render::Color color;
  float life;
};

// Unlit, bright colours (linear): they read as light, not as surfaces.
const Look LOOKS[] = {
    {Kind::Tracer, render::linear(4.0f, 3.2f, 1.6f), TRACER_LIFE},
    {Kind::Impact, render::linear(0.5f, 0.45f, 0.4f), IMPACT_LIFE},
    {Kind::Muzzle, render::linear(6.0f, 4.0f, 1.5f), MUZZLE_LIFE},
    {Kind::Explosion, render::linear(5.0f, 2.2f, 0.6f), EXPLOSION_LIFE},
    {Kind::DroneHit, render::linear(3.0f, 3.0f, 3.6f), DRONE_HIT_LIFE},
    {Kind::Wreck, render::linear(0.08f, 0.08f, 0.09f), WRECK_LIFE},
};

constexpr float TRACER_WIDTH = 0.02f;
constexpr float IMPACT_SIZE = 0.12f;
constexpr float MUZZLE_SIZE = 0.15f;
constexpr float EXPLOSION_SIZE = 1.6f;
constexpr float DRONE_HIT_SIZE = 0.4f;
const glm::vec3 WRECK_SIZE(0.9f, 0.25f, 0.9f);

}  // namespace

float life_of(Kind kind) { return LOOKS[static_cast<std::size_t>(kind)].life; }

void build_assets(engine::Assets& assets, EffectAssets& out) {
  out.cube = assets.meshes.add(render::cube(1.0f));
  out.ball = assets.meshes.add(render::uv_sphere(0.5f, 12, 8));
  out.materials.clear();
  for (const Look& look : LOOKS) {
    render::StandardMaterial m;
    m.base_color = look.color;
    m.unlit = look.kind != Kind::Wreck && look.kind != Kind::Impact;
    out.materials.push_back(assets.materials.add(m));
  }
}

void spawn_shot_effects(Requests& requests, glm::vec3 from, glm::vec3 to, bool impact) {
  requests.list.push_back(Request{Kind::Tracer, from, to});
  if (impact) requests.list.push_back(Request{Kind::Impact, to, to});
}

std::optional<glm::vec3> shot_entry_point(glm::vec3 from, glm::vec3 to, glm::vec3 centre, float radius) {
  const glm::vec3 d = to - from;
  const float a = glm::dot(d, d);
  if (!(a > 0.0f)) return std::nullopt;
  const glm::vec3 m = from - centre;
  const float b = glm::dot(m, d);
  const float c = glm::dot(m, m) - radius * radius;
  if (c <= 0.0f) return from;  // starts inside
  const float disc = b * b - a * c;
  if (disc < 0.0f) return std::nullopt;
  const float t = (-b - std::sqrt(disc)) / a;
  if (t < 0.0f || t > 1.0f) return std::nullopt;
  return from + d * t;
}

namespace {

std::uint64_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

}  // namespace

std::uint64_t wreck_seed(std::uint64_t tick, std::size_t side) { return tick * 2654435769ull ^ side; }
std::uint64_t explosion_seed(glm::vec3 point, std::uint64_t tick) { return bits_of(point.x) ^ tick; }
std::uint64_t range_wreck_seed(glm::vec3 point, std::uint64_t tick) { return bits_of(point.x) ^ (bits_of(point.z) << 20) ^ tick; }

math::Transform placement(const Request& r) {
  math::Transform t;
  t.translation = r.from;
  switch (r.kind) {
    case Kind::Tracer: {
      const glm::vec3 d = r.to - r.from;
      const float length = glm::length(d);
      t.translation = (r.from + r.to) * 0.5f;
      if (length > 1e-4f) t.rotation = math::look_rotation(d / length);
      t.scale = glm::vec3(TRACER_WIDTH, TRACER_WIDTH, std::max(length, 1e-3f));
      break;
    }
    case Kind::Impact: t.scale = glm::vec3(IMPACT_SIZE * r.scale); break;
    case Kind::Muzzle: t.scale = glm::vec3(MUZZLE_SIZE * r.scale); break;
    case Kind::Explosion: t.scale = glm::vec3(EXPLOSION_SIZE * r.scale); break;
    case Kind::DroneHit: t.scale = glm::vec3(DRONE_HIT_SIZE * r.scale); break;
    case Kind::Wreck:
      t.rotation = glm::angleAxis(r.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
      t.scale = WRECK_SIZE * r.scale;
      t.translation.y += WRECK_SIZE.y * r.scale * 0.5f;
      break;
  }
  return t;
}

void spawn_requested(ecs::Commands commands, ecs::ResMut<Requests> requests, ecs::Res<EffectAssets> assets) {
  if (requests.get().list.empty()) return;
  const EffectAssets& a = assets.get();
  if (!a.cube || !a.ball || a.materials.size() != std::size(LOOKS)) {
    requests->list.clear();
    return;
  }
  for (const Request& r : requests.get().list) {
    const bool round = r.kind == Kind::Explosion || r.kind == Kind::Muzzle || r.kind == Kind::DroneHit;
    const math::Transform at = placement(r);
    const float life = life_of(r.kind);
    engine::Mesh3d shape = engine::mesh3d(round ? *a.ball : *a.cube, a.materials[static_cast<std::size_t>(r.kind)]);
    shape.item.casts_shadows = false;
    commands.spawn(shape, at, ecs::GlobalTransform{math::to_matrix(at)},
                   Effect{life, life, at.scale, r.kind == Kind::Explosion});
  }
  requests->list.clear();
}

void animate(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Query<ecs::Entity, Effect, math::Transform> live) {
  const float dt = time->delta_secs();
  live.each([&](ecs::Entity e, ecs::Mut<Effect> effect, ecs::Mut<math::Transform> at) {
    effect->left -= dt;
    if (effect->left <= 0.0f) {
      commands.entity(e).despawn();
      return;
    }
    if (effect.get().grows) at->scale = effect.get().start_scale * (1.0f + 1.5f * (1.0f - effect.get().left / effect.get().life));
  });
}

}  // namespace effects
