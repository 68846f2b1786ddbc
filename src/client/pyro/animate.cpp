/*
 * Steps the live sprites, shards and flares once a frame, and despawns each when its age reaches
 * its life or the menu opens. All three systems take the capped time step and the menu flag, age
 * their component, then move or fade it and write the result into the transform, mesh or light
 * that is drawn. A sprite's age reaches the shader inside its transform, so `pack` has to run
 * after the last change to the particle.
 */
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/pyro/pyro.h"

namespace pyro {

namespace {

constexpr float MAX_STEP = 0.05f;  // a long frame slows the effects rather than throwing them through floors
constexpr float BOUNCE_UP = 0.32f;
constexpr float BOUNCE_ALONG = 0.55f;
constexpr float SHARD_DRAG = 0.4f;
constexpr float GRAVITY = 9.81f;
constexpr float SHARD_BOUNCE_UP = 0.3f;
constexpr float SHARD_BOUNCE_ALONG = 0.6f;
// The square of 0.2, so no root is needed. Over the longest step gravity adds 0.49 and the bounce
// leaves 0.3 of that, 0.147, so a shard lying on the floor still drops below the limit and
// settles.
constexpr float SHARD_REST_SPEED_SQUARED = 0.04f;
constexpr float SHRINK_RATE = 3.0f;
constexpr float LEAST_SCALE = 0.0001f;
constexpr float FLARE_RISE = 0.05f;

float step_of(const ecs::Time& time) { return std::min(time.delta_secs(), MAX_STEP); }

glm::quat rotation_by(glm::vec3 w) {
  const float angle = glm::length(w);
  return angle > 0.0f ? glm::angleAxis(angle, w / angle) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

void animate(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
             ecs::Query<ecs::Entity, Particle, math::Transform, engine::Visibility> sprites) {
  const float dt = step_of(*time);
  const bool menu = view->menu_open;
  sprites.each([&](ecs::Entity e, ecs::Mut<Particle> particle, ecs::Mut<math::Transform> at,
                   ecs::Mut<engine::Visibility> shown) {
    if (menu) {
      commands.entity(e).despawn();
      return;
    }
    Particle& p = particle.write();
    if (p.delay > 0.0f) {
      // The step that ends the delay also ages the sprite by its full dt: with 0.01 left and a
      // step of 0.016, it appears at age 0.016. Later steps skip this block, so the visibility is
      // set once.
      p.delay -= dt;
      if (p.delay > 0.0f) return;
      shown.set(engine::Visibility::Inherited);
    }
    p.age += dt;
    if (p.age >= p.life) {
      commands.entity(e).despawn();
      return;
    }
    // Clamped at zero so that a large drag stops the sprite instead of reversing it.
    const float k = std::max(1.0f - dt * p.drag, 0.0f);
    p.velocity.x *= k;
    p.velocity.z *= k;
    p.velocity.y = k * p.velocity.y - dt * p.gravity;
    if (p.swirl > 0.0f) {
      // The seed shifts the phase, so sprites of equal age swirl apart.
      const float j = 2.3f * p.age + 0.71f * static_cast<float>(p.seed);
      p.velocity.x += dt * p.swirl * std::sin(j);
      p.velocity.z += dt * p.swirl * std::cos(1.37f * j);
    }
    // Taken before the bounce, so this step's sideways move keeps the arrival speed; the damped
    // speed counts from the next step.
    const glm::vec3 along{p.velocity.x, 0.0f, p.velocity.z};
    glm::vec3 position = at.get().translation;
    float y = position.y + dt * p.velocity.y;
    if (y < p.floor) {
      p.velocity.y *= -BOUNCE_UP;
      p.velocity.x *= BOUNCE_ALONG;
      p.velocity.z *= BOUNCE_ALONG;
      y = p.floor;
    }
    p.spin += dt * p.spin_rate;
    position += dt * along;
    position.y = y;
    at.set(pack(p, position));
  });
}

void animate_shards(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
                    ecs::OptRes<PyroAssets> assets, ecs::Query<ecs::Entity, Shard, math::Transform, engine::Mesh3d> shards) {
  // Without the assets nothing here ages or despawns, even with the menu open.
  if (!assets) return;
  const float dt = step_of(*time);
  const bool menu = view->menu_open;
  shards.each([&](ecs::Entity e, ecs::Mut<Shard> shard, ecs::Mut<math::Transform> placed, ecs::Mut<engine::Mesh3d> drawn) {
    Shard& s = shard.write();
    s.age += dt;
    if (menu || s.age >= s.life) {
      commands.entity(e).despawn();
      return;
    }
    math::Transform& at = placed.write();
    if (!s.resting) {
      s.velocity *= std::max(1.0f - SHARD_DRAG * dt, 0.0f);
      s.velocity.y -= GRAVITY * dt;
      glm::vec3 next = at.translation + dt * s.velocity;
      // Half the size, so the underside meets the floor and not the centre: a shard of size 0.04
      // rests at floor + 0.02.
      const float rest = s.floor + 0.5f * at.scale.x;
      if (next.y < rest) {
        s.velocity.y *= -SHARD_BOUNCE_UP;
        s.velocity.x *= SHARD_BOUNCE_ALONG;
        s.velocity.z *= SHARD_BOUNCE_ALONG;
        s.angular_velocity *= SHARD_BOUNCE_ALONG;
        // Resting ends the movement for good; ageing, cooling and shrinking go on.
        if (glm::dot(s.velocity, s.velocity) < SHARD_REST_SPEED_SQUARED) s.resting = true;
        next.y = rest;
      }
      at.translation = next;
      // The turn is about world axes, so it goes on the left. Normalising stops rounding errors
      // from building up over many frames.
      at.rotation = glm::normalize(rotation_by(s.angular_velocity * dt) * at.rotation);
    }
    if (s.burn > 0.0f) {
      // Thirds of the burn time pick materials 0 to 2, and 3 stays from then on: burn 1.2 at age
      // 0.5 gives floor(1.25) = 1.
      const float stage = std::floor(s.age / s.burn * 3.0f);
      const std::uint64_t now = stage <= 0.0f ? 0 : static_cast<std::uint64_t>(std::min(stage, 3.0f));
      if (now != s.stage) {
        s.stage = now;
        drawn->item.material = assets->shard_materials[now];
      }
    }
    // Over the last second the size loses 3 * dt of itself per step, ending near e^-3, about 5%.
    if (s.life - s.age < 1.0f) at.scale = glm::vec3(std::max(at.scale.x, LEAST_SCALE) * std::max(1.0f - SHRINK_RATE * dt, 0.0f));
  });
}

void animate_flares(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
                    ecs::Query<ecs::Entity, Flare, engine::PointLight> flares) {
  const float dt = step_of(*time);
  const bool menu = view->menu_open;
  flares.each([&](ecs::Entity e, ecs::Mut<Flare> flare, ecs::Mut<engine::PointLight> light) {
    Flare& f = flare.write();
    f.age += dt;
    if (menu || f.age >= f.life) {
      commands.entity(e).despawn();
      return;
    }
    const float t = std::clamp(f.age / f.life, 0.0f, 1.0f);
    const float fade = (1.0f - t) * (1.0f - t) * (1.0f - t);
    // Rises over the first 5% of the life, fades with the cube and flickers between 0.7 and 1. At
    // t = 0.5 that is 0.125 * 1 * 0.73, about 9% of the peak.
    light->light.intensity = f.peak * fade * std::min(t / FLARE_RISE, 1.0f) * (0.85f + 0.15f * std::sin(61.0f * t));
  });
}

}  // namespace pyro
