/*
 * Computes the shuttle car's position from the tick count alone and writes it into the arena's
 * collision box. No motion state is kept between calls, so any tick can be asked for in any order.
 */
#include "game/maps/shuttle.h"

#include <cmath>

namespace maps {

namespace {

constexpr glm::vec3 CAR_REST{-10.0f, 1.8f, -22.0f};
constexpr float CAR_HEIGHT_CENTRE = 1.8f;
// 1/144 of a second.
constexpr float TICK_SECONDS = 0.0069444445f;
constexpr float CYCLE_SECONDS = 56.0f;
constexpr float HALF_CYCLE = 28.0f;
constexpr float SPEED = 4.0f;
constexpr float TRACK_END = 56.0f;

}  // namespace

glm::vec3 shuttle_car_centre(std::uint64_t ticks, bool running) {
  if (!running) return CAR_REST;
  const float t = std::fmod(static_cast<float>(ticks) * TICK_SECONDS, CYCLE_SECONDS);
  // Out for 28 s, then back: t = 7 gives z = -28, t = 35 gives 56 - 4 * 7 = 28.
  const float z = t < HALF_CYCLE ? SPEED * t - TRACK_END : TRACK_END - SPEED * (t - HALF_CYCLE);
  return {0.0f, CAR_HEIGHT_CENTRE, z};
}

void move_shuttle_car(world::Arena& arena, MapId map, std::uint64_t ticks, bool running) {
  if (map != MapId::NightShuttle) return;
  const glm::vec3 centre = shuttle_car_centre(ticks, running);
  for (world::ColliderBox& box : arena.boxes) {
    if (!box.pass_through) continue;
    const glm::vec3 half = (box.max - box.min) / 2.0f;
    const world::ColliderBox moved{centre - half, centre + half, true};
    if (moved != box) {
      // The grid is dropped only after a real move, so a resting car does not force a rebuild.
      box = moved;
      arena.reset_box_grid();
    }
    return;
  }
}

}  // namespace maps
