/*
 * Creates matches and puts both sides back at their start for a round. create fills in the match
 * settings and hands over to start_round, which places fighters and drones and clears what belongs
 * to one round, leaving scores, phase and timer alone. The roll functions only choose spawn
 * indices; those take effect when start_round next runs, so a roll has to come before it.
 */
#include "game/simulation/setup.h"

#include <cmath>

#include "game/maps/spawns.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace simulation {

namespace {

constexpr float FIRST_COUNTDOWN = 5.0f;
constexpr float FIRST_COUNTDOWN_FIXED = 1.5f;
constexpr float UNSEEN_BEHIND_COVER = 3.0f;

glm::vec3 start_point(const world::Arena& arena, std::size_t side, std::uint8_t index) {
  const auto& list = arena.starts[side];
  if (list.empty()) return arena.side_spawns[side];
  // An index past the end wraps around: 5 in a list of 3 gives entry 2. An arena without a list
  // uses its single side spawn.
  return list[index < list.size() ? index : index % list.size()];
}

void face(Fighter& f, glm::vec3 target, bool level) {
  const glm::vec3 d = target - f.feet;
  f.yaw = yaw_toward(d.x, d.z);
  // The lower bound on the length avoids dividing by zero when both points coincide.
  f.pitch = level ? 0.0f : std::asin(clampf(d.y / std::fmax(length(d), 0.001f), -1.0f, 1.0f));
}

// Everything goes back to defaults except the shot counter, which runs on across rounds.
void reset_fighter(Fighter& f, glm::vec3 feet) {
  const std::uint64_t shots = f.shots;
  f = Fighter{};
  f.shots = shots;
  f.feet = feet;
}

float initial_unseen(const Simulation& sim, const world::Arena& arena, std::size_t i) {
  const glm::vec3 from = eye_point(sim.fighters[i]);
  const glm::vec3 to = eye_point(sim.fighters[i ^ 1u]);
  const bool hidden = support::segment_blocked(arena, from, to) || support::segment_in_smoke(sim, from, to);
  return hidden ? UNSEEN_BEHIND_COVER : 0.0f;
}

// Draws a different index without retrying: one value fewer is drawn, and results from `old`
// upward move up by one. With n = 4 and old = 1, draws 0, 1, 2 become 0, 2, 3. An `old` outside
// the list excludes nothing.
std::uint8_t roll_index(std::uint8_t old, std::size_t n, std::mt19937_64& rng) {
  if (n <= 1) return 0;
  if (old < n) {
    std::uniform_int_distribution<std::size_t> draw(0, n - 2);
    const std::size_t r = draw(rng);
    return static_cast<std::uint8_t>(r >= old ? r + 1 : r);
  }
  std::uniform_int_distribution<std::size_t> draw(0, n - 1);
  return static_cast<std::uint8_t>(draw(rng));
}

}  // namespace

Simulation Simulation::create(const world::Arena& arena, bool fixed_spawns, MapId map, bool two_v_two) {
  Simulation sim;
  sim.drone_modes = {1, 1};
  sim.timer = fixed_spawns ? FIRST_COUNTDOWN_FIXED : FIRST_COUNTDOWN;
  sim.phase = MatchPhase::Warmup;
  sim.fixed_spawns = fixed_spawns;
  sim.map = map;
  sim.two_v_two = two_v_two;
  sim.payload = map == MapId::Valley && !fixed_spawns;
  // Must come last, since start_round reads the map, spawn and payload settings made above.
  sim.start_round(arena);
  return sim;
}

void Simulation::start_round(const world::Arena& arena) {
  draw = false;
  glm::vec3 a;
  glm::vec3 b;
  if (fixed_spawns) {
    const auto pair = maps::spawn_pair(map);
    a = pair[0];
    b = pair[1];
  } else {
    a = start_point(arena, 0, spawn_index[0]);
    b = start_point(arena, 1, spawn_index[1]);
  }
  if (sides_swapped) std::swap(a, b);
  // Both fighters are reset before either is turned: the reset wipes yaw and pitch, and facing
  // needs the other's new feet position.
  reset_fighter(fighters[0], a);
  reset_fighter(fighters[1], b);
  const bool courtyard = map == MapId::Courtyard;
  face(fighters[0], fighters[1].feet, courtyard);
  face(fighters[1], fixed_spawns && courtyard ? arena.side_spawns[0] : fighters[0].feet, courtyard);

  knives.clear();
  knife_marks.clear();
  marks.clear();
  rockets.clear();
  nets.clear();
  blasts.clear();
  for (auto& history : chest_history) history.clear();

  // Runs once both fighters stand in place, because it tests the line between their eyes. A start
  // hidden by cover or smoke begins at 3 s unseen.
  for (std::size_t i = 0; i < 2; ++i) unseen[i] = initial_unseen(*this, arena, i);

  for (std::size_t s = 0; s < 2; ++s) {
    Drone& d = drones[s];
    // Relies on the fighters being placed and turned already; the drone takes its slot and yaw
    // from its own fighter.
    d.position = formation_slot(fighters[s], s);
    d.velocity = glm::vec3(0.0f);
    d.yaw = fighters[s].yaw;
    d.cooldowns = {};
    d.stun = d.stagger = d.exposed = d.pitch = d.spawn_protection = 0.0f;
    d.rifle_hits = 0;
    d.hit_points = DRONE_SPAWN_HIT_POINTS;
    d.last_action = DroneAction::None;
    d.order = DroneOrder::Guard;
    d.active = !fixed_spawns;
    d.hidden = false;
    // Pilot commands are not cleared here, so a side with a command stays piloted into the new
    // round.
    d.piloted = pilot_commands[s].has_value();
  }

  drone_orders = {DroneCommand{}, DroneCommand{}};
  fire_hold = {};
  pickup_timers = {};
  drone_respawn = {};
  landing = {};
  spot_cooldown = {};
  exposure = {};
  cargo_idle = 0.0f;
  spot_marks = {};
  drone_respawns = {};
  cargo = Cargo{payload ? CARGO_START : glm::vec3(0.0f), false, 0};
  bot_aim_states = {BotAimState{}, BotAimState{}};
}

void Simulation::restart(const world::Arena& arena) {
  // Everything else, scores included, starts afresh. The indices are put back after create has
  // placed the fighters, so they guide the next roll rather than this placement.
  const auto kept = spawn_index;
  *this = create(arena, fixed_spawns, map, two_v_two);
  spawn_index = kept;
}

std::mt19937_64& thread_rng() {
  // Each thread seeds and owns its generator, so callers need no lock, but the reference should
  // not be passed to another thread.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

void roll_spawns(Simulation& sim, const world::Arena& arena, std::mt19937_64& rng) {
  for (std::size_t s = 0; s < 2; ++s) sim.spawn_index[s] = roll_index(sim.spawn_index[s], arena.starts[s].size(), rng);
}

void respawn_duelists(Simulation& sim, const world::Arena& arena, std::mt19937_64& rng) {
  if (sim.fixed_spawns) return;
  roll_spawns(sim, arena, rng);
  sim.start_round(arena);
}

bool reroll_spawns_between_rounds(Simulation& sim, MatchPhase phase_before_step, const world::Arena& arena,
                                  std::mt19937_64& rng) {
  // Only the step that enters RoundOver rolls. Later steps of the pause start in that phase and
  // return here, so the choice is not rolled again.
  if (phase_before_step == MatchPhase::RoundOver) return false;
  if (sim.phase != MatchPhase::RoundOver || sim.fixed_spawns) return false;
  roll_spawns(sim, arena, rng);
  return true;
}

}  // namespace simulation
