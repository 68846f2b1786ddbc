/*
 * Turns a pilot command, or a plain sinking rule, into a target velocity, eases the drone's
 * velocity toward it and moves the body through the arena. The move runs one axis at a time
 * against the world, then a body collision pushes it sideways, and the floor, ceiling and arena
 * edge clamp it last. Everything carried between steps lives in the drone itself. The blend is
 * fixed per call while movement scales with `dt`, so callers must keep the 1/144 s step.
 */
#include <cmath>

#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace simulation {

namespace {

// Blend factors per call of one 1/144 s step: 1 - e^(-4/144) and 1 - e^(-6/144).
constexpr float GENTLE_BLEND = 0.02739552f;
constexpr float STEERED_BLEND = 0.04081054f;
constexpr float PLANAR_SPEED = 7.0f;
constexpr float CLIMB_SPEED = 3.5f;
constexpr float DIVE_SPEED = 5.0f;
constexpr float PITCH_LIMIT = 1.45f;
constexpr float GROUND_REACH = 0.35f;
constexpr float SETTLE_HOVER = 0.7f;
constexpr float BODY_RADIUS = 0.32f;
constexpr float BODY_HEIGHT = 0.64f;
constexpr float FLOOR_CLEARANCE = 0.6f;
constexpr float CEILING = 7.5f;

float ground_under(const world::Arena& arena, glm::vec3 p) {
  const float g = arena.floor_height(p, GROUND_REACH);
  return std::isfinite(g) ? g : 0.0f;
}

}  // namespace

void step_flyer(Drone& drone, const PilotCommand& command, const world::Arena& arena, float dt, bool settle) {
  glm::vec3 target(0.0f);
  float blend = GENTLE_BLEND;
  if (settle) {
    const float g = ground_under(arena, drone.position);
    // Sinks at up to 2, slowing near the hover height and never rising: 1.0 above the ground gives
    // 3 * (0.7 - 1.0) = -0.9.
    target.y = clampf(3.0f * (g + SETTLE_HOVER - drone.position.y), -2.0f, 0.0f);
  } else {
    if (std::isfinite(command.yaw)) drone.yaw = command.yaw;
    if (std::isfinite(command.pitch)) drone.pitch = clampf(command.pitch, -PITCH_LIMIT, PITCH_LIMIT);
    float px = command.move_right;
    float py = command.move_forward;
    if (!std::isfinite(px) || !std::isfinite(py)) px = py = 0.0f;
    const float planar = std::sqrt(px * px + py * py);
    // Only an overlong stick is scaled, so (1, 1) flies no faster than (0, 1) and half a stick
    // keeps half speed.
    if (planar > 1.0f) {
      px /= planar;
      py /= planar;
    }
    const float v = std::isfinite(command.climb) ? clampf(command.climb, -1.0f, 1.0f) : 0.0f;
    const float s = std::sin(drone.yaw);
    const float c = std::cos(drone.yaw);
    const glm::vec3 d{px * c - py * s, 0.0f, -px * s - py * c};
    target = {PLANAR_SPEED * d.x, v * (v > 0.0f ? CLIMB_SPEED : DIVE_SPEED), PLANAR_SPEED * d.z};
    if (px != 0.0f || py != 0.0f || v != 0.0f) blend = STEERED_BLEND;
  }
  drone.velocity += (target - drone.velocity) * blend;

  // Height goes first, and each axis starts from where the last one ended. A blocked axis loses
  // only its own speed, so the drone slides along walls.
  for (int axis : {1, 0, 2}) {
    const float step = drone.velocity[axis] * dt;
    if (std::fabs(step) <= 0.00001f) continue;
    glm::vec3 dir(0.0f);
    dir[axis] = step > 0.0f ? 1.0f : -1.0f;
    // The ray reaches one radius further: a hit at 0.40 allows a move of 0.08.
    if (const auto hit = support::world_hit(arena, drone.position, dir, std::fabs(step) + BODY_RADIUS)) {
      drone.position[axis] += dir[axis] * std::fmax(*hit - BODY_RADIUS, 0.0f);
      drone.velocity[axis] = 0.0f;
    } else {
      drone.position[axis] += step;
    }
  }

  glm::vec3 base{drone.position.x, drone.position.y - BODY_RADIUS, drone.position.z};
  arena.collide_body(base, drone.velocity, BODY_RADIUS, BODY_HEIGHT);
  drone.position.x = base.x;
  drone.position.z = base.z;

  const float floor = FLOOR_CLEARANCE + ground_under(arena, drone.position);
  if (drone.position.y < floor) {
    drone.position.y = floor;
    drone.velocity.y = std::fmax(drone.velocity.y, 0.0f);
  } else {
    // Over high ground the floor wins, or the two limits would contradict each other.
    const float ceiling = std::fmax(floor, CEILING);
    if (drone.position.y > ceiling) {
      drone.position.y = ceiling;
      drone.velocity.y = std::fmin(drone.velocity.y, 0.0f);
    }
  }
  const float ex = arena.hx - 1.0f;
  const float ez = arena.hz - 1.0f;
  if (std::fabs(drone.position.x) > ex) {
    drone.position.x = std::copysign(ex, drone.position.x);
    drone.velocity.x = 0.0f;
  }
  if (std::fabs(drone.position.z) > ez) {
    drone.position.z = std::copysign(ez, drone.position.z);
    drone.velocity.z = 0.0f;
  }
}

}  // namespace simulation
