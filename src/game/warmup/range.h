#pragma once

// The warm-up range: fighter 0 of a match simulation stands in the arena while waves of four hovering
// drones circle the rival's side and fire rockets at it; shooting them all down brings the next wave.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"

namespace warmup {

struct Drone {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;  // facing the player
  glm::vec3 anchor{0.0f};
  float phase = 0.0f;  // offset of its flight pattern
  float cooldown = 0.0f;
  std::uint8_t live = 0;

  bool operator==(const Drone&) const = default;
};

inline constexpr std::uint32_t DRONE_DOWN = 0;
inline constexpr std::uint32_t DRONE_FIRED = 1;
inline constexpr std::uint32_t NEW_WAVE = 2;
inline constexpr std::uint32_t RESTARTED = 3;

// A drone brought down or firing (its position), a new wave (its number), or a restart.
struct Event {
  std::uint32_t kind = 0;
  glm::vec3 position{0.0f};
  std::uint32_t wave = 0;

  bool operator==(const Event&) const = default;
};

struct Range {
  std::vector<Drone> drones;
  std::uint64_t shot_counter = 0;
  std::uint32_t wave = 0;
  std::uint32_t best_wave = 0;  // kept across restarts and clears
  float pause = 0.0f;
  float death_timer = 0.0f;
  float clock = 0.0f;
  std::uint8_t active = 0;
};

simulation::Simulation restart(Range& range, const world::Arena& arena, MapId map);
// One frame, after the simulation's step and `targets_hit`; may replace the simulation.
std::vector<Event> step(Range& range, simulation::Simulation& sim, const world::Arena& arena, float dt);
std::vector<Event> targets_hit(Range& range, simulation::Simulation& sim);
void next_wave(Range& range, const world::Arena& arena);
void clear(Range& range);
std::size_t live_drones(const Range& range);
bool between_waves(const Range& range);

// The flight and fire scheme that the range and survival share, with their own constants.
struct SwarmTuning {
  float pattern_rate;   // of the flight pattern's clock
  float max_speed;      // m/s toward the pattern point
  float fire_range;
  float jitter;         // across; the vertical jitter is 0.6 of it
  std::uint64_t serial_base;
  float cooldown_spread;
  float cooldown_base;
};
inline constexpr SwarmTuning RANGE_SWARM{3.5f, 5.25f, 40.0f, 1.4f, std::uint64_t{1} << 40, 5.0f, 9.0f};

// Flies one live drone for a frame and fires a rocket into the simulation when it may.
void fly_and_fire(Drone& drone, const SwarmTuning& tuning, float clock, std::uint64_t& shot_counter,
                  simulation::Simulation& sim, const world::Arena& arena, float dt, std::vector<Event>& events);
// The hover height over a point: a base 0.5 above the floor (the point's own height over a hole), then up
// to the ceiling less 1 within limits.
glm::vec3 hover_over(const world::Arena& arena, glm::vec3 point, float lowest);
// Whether a point lies within `margin` of any collider box of the arena.
bool near_any_box(const world::Arena& arena, glm::vec3 point, float margin);
// Parks the rival out of play: a fresh fighter at (0, 400, 0).
void park_rival(simulation::Simulation& sim);
// Tests fighter 0's shots of this step against live drones; shortens a hitting shot to the drone.
std::vector<Event> shots_against(std::vector<Drone>& drones, simulation::Simulation& sim, float radius_squared,
                                 std::uint32_t* kills);

}  // namespace warmup
