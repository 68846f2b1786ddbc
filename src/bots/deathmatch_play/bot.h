#pragma once

// The scripted deathmatch bot: one seat's controls per tick from the match state. It notices hits, looks
// for the nearest rival in view eight times a second, aims with a noise that shrinks while it holds still,
// fires or throws once settled, and otherwise roams between the starts along the navigation graph. A
// decision of the decision service, while in force, picks its target, plan and a few buttons.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/deathmatch.h"

namespace bot_nav {
struct NavGraph;
}
namespace world {
struct Arena;
}

namespace deathmatch_play {

using simulation::FighterInput;
using simulation::deathmatch::DeathmatchSim;

enum class Plan : std::uint8_t { Hunt = 0, Roam = 1, Hold = 2, Retreat = 3 };

// The decision service's latest decision for one bot; in force while the tick is below `until`.
struct DmBotDecision {
  std::uint8_t kind = 0;  // 0 aim at nobody, 1 aim at `target`
  std::size_t target = 0;
  bool strafe = false;
  float strafe_dir = 0.0f;  // +1 right, -1 left
  std::uint64_t until = 0;
  std::uint8_t crouch = 0;
  std::uint8_t reload = 0;
  std::uint8_t shoot = 0;  // 0, 1, or 2 for no answer; only 1 fires
  std::uint8_t knife = 2;  // 0 rifle, 1 knife, 2 no preference
  Plan plan = Plan::Roam;
  bool operator==(const DmBotDecision&) const = default;
};

struct DmBotMemory {
  std::size_t seat = 0;
  bool has_target = false;
  std::size_t target = 0;
  bool hit_noticed = false;
  std::uint64_t hit_tick = 0;
  bool attacker_known = false;
  std::size_t attacker = 0;
  bool seen_valid = false;
  glm::vec3 seen_position{0.0f};
  std::uint64_t seen_tick = 0;
  std::optional<DmBotDecision> decision;
  std::vector<glm::vec3> path;
  bool walk_dest_set = false;
  glm::vec3 walk_dest{0.0f};
  std::uint64_t next_plan_tick = 0;
  std::uint64_t shots_at_target = 0;
  std::uint64_t hits_seen = 0;
  bool aim_locked = false;
  float locked_yaw = 0.0f;
  float locked_pitch = 0.0f;
  float time_on_target = 0.0f;
  float since_roam_plan = 0.0f;
  glm::vec3 stuck_position{0.0f};
  float stuck_timer = 0.0f;
  bool replan = false;

  bool operator==(const DmBotMemory&) const = default;
};

inline DmBotMemory fresh_memory(std::size_t seat) {
  DmBotMemory m;
  m.seat = seat;
  return m;
}

struct Sighting {
  std::size_t seat = 0;
  float distance = 0.0f;
};

// The decision when it is in force at `tick`.
std::optional<DmBotDecision> current_decision(const DmBotMemory& memory, std::uint64_t tick);

// Whether the observer sees the target's chest: within 110 m, in front (dot 0.42) unless facing-free or
// within 8 m, a clear arena ray, and rounds to shoot beyond knife range.
std::optional<Sighting> eye_line_clear(std::size_t observer, const DeathmatchSim& sim, const world::Arena& arena,
                                       const simulation::Fighter& fighter, std::size_t target, bool facing_free);

// The bot's controls for this tick; updates its memory.
FighterInput bot_controls(DmBotMemory& memory, const DeathmatchSim& sim, const world::Arena& arena,
                          const bot_nav::NavGraph& nav, float dt);

// Walking (used by bot_controls; exposed for the tests and the offline play).
void roam_between_starts(DmBotMemory& memory, const DeathmatchSim& sim, const bot_nav::NavGraph& nav,
                         const simulation::Fighter& fighter, FighterInput& input, float dt, std::uint64_t seed);
void walk_to_point(DmBotMemory& memory, std::uint64_t tick, const bot_nav::NavGraph& nav,
                   const simulation::Fighter& fighter, glm::vec3 point, FighterInput& input, float dt);
void steer_to_waypoint(std::span<const glm::vec3> path, const simulation::Fighter& fighter, FighterInput& input,
                       float dt);
// The point farthest from `from` on the ground plane; the later one on equal distances.
glm::vec3 farthest_start(std::span<const glm::vec3> points, glm::vec3 from);

// The script's chance function: a number in [0, 1) from a 64-bit key.
float mix(std::uint64_t z);

}  // namespace deathmatch_play
