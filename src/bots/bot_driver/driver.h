#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "bots/bot_nav/graph.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

// Drives one bot seat for one simulation step: what the brain wants (an intent) and sees (a sight record)
// become the fighter's controls exactly as a human's input would arrive.
namespace bot_driver {

inline constexpr float INF = std::numeric_limits<float>::infinity();

enum class Tactic : std::uint8_t { Hold = 0, Peek = 1, CoverA = 2, CoverB = 3, Push = 4, Retreat = 5, KnifeRush = 6 };
inline constexpr std::uint8_t NO_TACTIC = 255;

enum class Mode : std::uint8_t { Duel = 0, Crossload = 1, TwoAgainstTwo = 2 };
// A rival state known only while the rival is in sight.
enum class Seen : std::uint8_t { No = 0, Yes = 1, NotSeen = 2 };

struct BotIntent {
  std::uint32_t has_goal = 0;
  glm::vec3 goal{0.0f};
  bool scope = false;
  bool fire = false;
  bool reload = false;
  bool knife = false;
  bool from_answer = false;
  std::uint8_t tactic = 0;
};

// What a duel brain perceives this tick; the driver reads the aim, look and shot fields.
struct BotSight {
  bool has_last_contact = false;
  float since_contact = 0.0f;
  bool has_round_mark = false;
  float since_round_mark = 0.0f;
  bool has_aim_point = false;
  glm::vec3 aim_point{0.0f};
  float now = 0.0f;
  glm::vec3 position{0.0f};
  float speed = 0.0f;
  float visible_fraction = 0.0f;
  glm::vec3 look_point{0.0f};  // the rival reference point
  float target_distance = 0.0f;
  float shot_quality = 0.0f;
  glm::vec3 hide_spot{0.0f};
  glm::vec3 peek_spot{0.0f};
  float seconds_left = 0.0f;
  float seconds_elapsed = 0.0f;
  glm::vec3 own_spawn{0.0f};
  glm::vec3 rival_spawn{0.0f};
  glm::vec3 rival_peek_spot{0.0f};
  glm::vec3 rival_hide_spot{0.0f};
  std::uint16_t health = 0;
  std::uint16_t reserve = 0;
  std::uint8_t own_score = 0;
  std::uint8_t rival_score = 0;
  bool alive = false;
  bool reloading = false;
  bool bolt_cycling = false;
  bool scoped = false;
  bool knife_out = false;
  bool netted = false;
  bool rival_alive = false;
  bool target_visible = false;
  bool no_remembered_position = true;
  bool drone_up = false;
  Mode mode = Mode::Duel;
  Seen rival_scoped = Seen::NotSeen;
  Seen rival_reloading = Seen::NotSeen;
  Seen rival_bolt_cycling = Seen::NotSeen;
  Seen rival_netted = Seen::NotSeen;
  bool round_running = false;
  std::uint8_t magazine = 0;
};

struct DriverMemory {
  std::vector<glm::vec3> path;
  bool engaged = false;
  float engaged_since = 0.0f;
  std::optional<glm::vec3> walk_goal;
  std::optional<glm::vec3> planned_goal;
  std::uint8_t held_tactic = NO_TACTIC;
  std::optional<glm::vec3> held_goal;
  std::uint64_t seat = 0;
  std::uint64_t seed = 0;
  std::uint64_t path_index = 0;
  float reaction = 0.22f;
  float steady = 0.0f;
  float flinch_until = -INF;
  float progress_ref = INF;
  float progress_timer = 0.0f;
  float unstick_until = -INF;
  float unstick_side = 1.0f;
  float planned_at = -INF;
  float last_time = 0.0f;
  std::uint32_t rifle_shots = 0;
  std::uint32_t knife_throws = 0;
  bool arrived_event = false;
  bool gave_up_event = false;
  std::uint16_t last_health = 100;
  bool zoom_latch = false;
  bool swap_latch = false;
  bool fire_latch = false;
  bool arrived = false;
  std::uint8_t stuck_stage = 0;

  // Initial values for the seat and seed.
  static DriverMemory fresh(std::uint64_t seat, std::uint64_t seed);
};

// Back to the initial values, keeping the seat, the seed and the shot counters.
void reset_memory(DriverMemory& memory);

// The aim noise scale the driver applies now (the brain's extra spread).
float aim_noise_scale(const DriverMemory& memory, float now);

// One draw in [0, 1) of a seat's reproducible randomness.
float draw(std::uint64_t seed, std::uint64_t seat, std::uint64_t counter, std::uint64_t salt);

void drive(simulation::FighterInput& controls, DriverMemory& memory, const simulation::Simulation& sim,
           const world::Arena& arena, const bot_nav::NavGraph* graph, const BotIntent& intent, const BotSight& sight);

// A standing body can walk the segment: clear at both body heights, and a floor along it every 0.4 m.
bool walkable_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to);
// Walkable, and also clear 0.4 m to either side.
bool wide_walkable_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to);

}  // namespace bot_driver
