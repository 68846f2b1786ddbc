/*
 * Spawns the mesh pieces that effects are built from and advances them on each run of animate. The
 * spawners queue entities through Commands; a Particle carries the velocity, spin and remaining
 * life that animate uses to move it, shrink it near its end and despawn it. Marks count down and
 * shrink in the same way without moving, while pools only grow. An open menu removes particles and
 * marks and holds the pools still.
 */
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/effects/effects.h"
#include "client/effects/spawning.h"
#include "game/world/world_entity.h"

namespace effects {
namespace {

// Beyond these dot products +Z already points along the target, or straight away from it.
constexpr float ALIGNED = 0.99999976f;

constexpr float GRAVITY = 5.0f;         // m/s² on flying pieces
constexpr float AT_REST_SQ = 0.0001f;   // a squared speed at or below this neither falls nor turns
constexpr float FADE_RATE = 8.0f;       // shrinking per second while fading
constexpr float MIN_FADE_KEEP = 0.0f;
constexpr float PARTICLE_FADE_SHARE = 0.3f;  // of the life: the last share is spent shrinking
constexpr float MARK_FADE_SECONDS = 0.4f;
constexpr float POOL_GROW_SECONDS = 2.2f;
constexpr float POOL_DEPTH = 0.8f;  // of its width, in its own X-Y plane
constexpr float POOL_MIN_SIZE = 0.001f;

}  // namespace

// Expects a unit vector. The quaternion (1 + cos, axis * sin), once normalized, is the turn from
// +Z onto it: for +X, d is 0 and the cross product is +Y, which gives 90 degrees about Y.
glm::quat from_forward(glm::vec3 to) {
  const float d = to.z;
  if (d > ALIGNED) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Straight backwards the cross product vanishes and 1 + d is close to 0, so there is nothing
  // left to normalize; a half turn about +Y stands in.
  if (d < -ALIGNED) return glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
  const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), to);
  return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

namespace spawning {

ecs::EntityCommands spawn_piece(ecs::Commands& commands, const render::StrongHandle<render::Mesh>& mesh,
                                const render::StrongHandle<render::StandardMaterial>& material, const math::Transform& at) {
  engine::Mesh3d drawn = engine::mesh3d(mesh, material);
  drawn.item.casts_shadows = false;
  drawn.held_mesh = mesh;
  drawn.held_material = material;
  return commands.spawn(std::move(drawn), at, ecs::GlobalTransform{math::to_matrix(at)}, world::WorldEntity{});
}

ecs::EntityCommands spawn_particle(ecs::Commands& commands, const render::StrongHandle<render::Mesh>& mesh,
                                   const render::StrongHandle<render::StandardMaterial>& material, const math::Transform& at,
                                   glm::vec3 velocity, float life) {
  ecs::EntityCommands e = spawn_piece(commands, mesh, material, at);
  e.insert(Particle{velocity, glm::vec3(0.0f), life, life});
  return e;
}

}  // namespace spawning

void spawn_streak(ecs::Commands& commands, const render::StrongHandle<render::Mesh>& mesh,
                  const render::StrongHandle<render::StandardMaterial>& material, glm::vec3 start, glm::vec3 direction,
                  float length, float width, float speed, float life) {
  // The direction must have unit length. With a length of 4 the centre lies 2 ahead of the start
  // and the Z scale is 2, so a mesh reaching from -1 to 1 on Z covers the streak exactly.
  const math::Transform at{start + direction * (length * 0.5f), from_forward(direction), glm::vec3(width, width, length * 0.5f)};
  spawning::spawn_particle(commands, mesh, material, at, direction * speed, life);
}

// The Without filters keep the three queries disjoint, as each of them writes Transform. An entity
// with both Particle and Mark is handled as a particle.
void animate(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
             ecs::Query<ecs::Entity, math::Transform, Particle, ecs::Opt<const Swell>> particles,
             ecs::Query<ecs::Entity, math::Transform, Mark, ecs::Without<Particle>> marks,
             ecs::Query<math::Transform, Pool, ecs::Without<Particle>, ecs::Without<Mark>> pools) {
  const float dt = std::min(time->delta_secs(), MAX_STEP);
  // Linear in the step: 0.05 s keeps 0.6 of the scale. Past 0.125 s the factor would turn negative
  // and mirror the piece, hence the floor.
  const float k = std::max(1.0f - FADE_RATE * dt, MIN_FADE_KEEP);
  const bool menu = view->menu_open;
  particles.each([&](ecs::Entity e, ecs::Mut<math::Transform> at, ecs::Mut<Particle> p, const Swell* swell) {
    Particle& q = *p;
    q.life_left -= dt;
    if (q.life_left <= 0.0f || menu) {
      commands.entity(e).despawn();
      return;
    }
    math::Transform& t = *at;
    // Squared speeds are compared, so the limit is 0.01 m/s. Gravity sits inside the test, which
    // lets a piece spawned without velocity hang in place.
    if (glm::dot(q.velocity, q.velocity) > AT_REST_SQ) {
      q.velocity.y -= GRAVITY * dt;
      t.translation += q.velocity * dt;
      const glm::vec3 w = q.spin * dt;
      const float angle = glm::length(w);
      // A zero angle has no axis and the division would give NaN. The new turn is multiplied on
      // the left, so spin is about world axes.
      if (angle != 0.0f) t.rotation = glm::normalize(glm::angleAxis(angle, w / angle) * t.rotation);
    }
    // With a life of 2 s the shrinking starts below 0.6 s left, and from then on it replaces any
    // swelling.
    if (q.life_left < PARTICLE_FADE_SHARE * q.life) {
      t.scale *= k;
    } else if (swell) {
      t.scale *= 1.0f + swell->rate * dt;
    }
  });
  if (!menu) {
    pools.each([&](ecs::Mut<math::Transform> at, ecs::Mut<Pool> pool) {
      pool->age += dt;
      const float t = std::min(pool.get().age / POOL_GROW_SECONDS, 1.0f);
      // Cubic ease-out, fast first and slow at the end: halfway through the time the pool already
      // has 1 - 0.125 = 0.875 of its size.
      const float ease = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
      // The floor keeps a newly made pool from getting a zero scale, whose matrix has no inverse.
      const float s = std::max(ease * pool.get().size, POOL_MIN_SIZE);
      at->scale = glm::vec3(s, POOL_DEPTH * s, 1.0f);
    });
  }
  marks.each([&](ecs::Entity e, ecs::Mut<math::Transform> at, ecs::Mut<Mark> mark) {
    mark->life_left -= dt;
    if (mark.get().life_left <= 0.0f || menu) {
      commands.entity(e).despawn();
      return;
    }
    if (mark.get().life_left < MARK_FADE_SECONDS) at->scale *= k;
  });
}

}  // namespace effects
