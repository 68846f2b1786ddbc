/*
 * Runs an endless drone fight on top of an ordinary simulation whose round is held open and whose
 * rival is parked out of the way. start builds both states; step then advances the clock, spawns
 * drones when the timer runs out and lets the live ones fly and fire. shot_hits reads the Shot
 * events, so it belongs after they are recorded, and the kills it counts shorten later spawn
 * intervals. The player's death freezes the final time. The check functions put one drone in view
 * and send a straight shot through the same hit test.
 */
#include "game/survival/run.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "game/world/arena.h"

namespace survival {

namespace {

using simulation::Simulation;

constexpr std::size_t MAX_DRONES = 6;
constexpr float FIRST_SPAWN = 4.0f;
constexpr float FIRST_SPAWN_FOREST = 15.0f;
constexpr float LOWEST_HOVER = 1.2f;
constexpr float HIT_RADIUS_SQUARED = 0.2025f;  // 0.45 m
constexpr float FOREST_DROP_DISTANCE = 110.0f;
constexpr std::uint64_t FOREST_CROWD = 4;
constexpr float RAMP_SECONDS = 80.0f;
constexpr float SLOWEST = 8.0f;
constexpr float RAMP_DROP = 5.6f;
constexpr float PER_KILL = 0.08f;
constexpr float FASTEST = 2.4f;
constexpr float FOREST_SLOWEST = 18.0f;
constexpr float FOREST_PER_KILL = 0.2f;
constexpr float FOREST_FASTEST = 10.0f;
constexpr int RING_POINTS = 24;
constexpr float RING_STEP = 0.73f;
constexpr float RING_TURN = 2.399963f;
constexpr float RING_RADIUS = 32.0f;
constexpr float RING_WIDEN = 5.0f;
constexpr float RING_EDGE = 5.0f;
constexpr float RING_HEIGHT = 3.2f;
constexpr float RING_BOX_MARGIN = 1.0f;
constexpr float PARKED_ABOVE = 150.0f;
constexpr float ROUND_CLOCK = 90.0f;
constexpr float CHECK_DISTANCE = 14.0f;
constexpr float CHECK_DRONE_COOLDOWN = 30.0f;

// The 1 << 42 is the base added to the shot count, so a run's first rocket has the number 2^42 +
// 1.
constexpr warmup::SwarmTuning SWARM{4.2f, 6.3f, 46.0f, 1.7f, std::uint64_t{1} << 42, 3.0f, 8.0f};

// A rival that was killed, lost its footing or came down below 150 fails this test and is placed
// anew by park_rival.
bool rival_parked(const Simulation& sim) {
  const auto& rival = sim.fighters[1];
  return rival.health > 0 && rival.grounded && rival.feet.y >= PARKED_ABOVE;
}

std::uint64_t count_live(const Run& run) {
  return static_cast<std::uint64_t>(std::ranges::count_if(run.drones, [](const auto& d) { return d.live != 0; }));
}

float spawn_interval(const Run& run) {
  const float kills = static_cast<float>(run.kills);
  if (run.forest != 0) return std::fmax(FOREST_SLOWEST - FOREST_PER_KILL * kills, FOREST_FASTEST);
  const float r = std::clamp(run.clock / RAMP_SECONDS, 0.0f, 1.0f);
  return std::fmax(SLOWEST - RAMP_DROP * r * r * (3.0f - 2.0f * r) - PER_KILL * kills, FASTEST);
}

// Tries 24 places, at 32, 37, 42 and 47 from the player in turn, and takes the first that is
// inside the edge and clear of boxes. RING_TURN is the golden angle, so successive spawn numbers
// start in well separated directions. If no place fits, the result is empty.
std::optional<glm::vec3> ring_point(const world::Arena& arena, glm::vec3 player, std::uint32_t n) {
  constexpr float TAU = 6.2831855f;
  for (int i = 0; i < RING_POINTS; ++i) {
    const float angle = std::fmod(RING_STEP * static_cast<float>(i) + RING_TURN * static_cast<float>(n), TAU);
    const float radius = RING_RADIUS + RING_WIDEN * static_cast<float>(i % 4);
    const float x = player.x + std::cos(angle) * radius;
    const float z = player.z + std::sin(angle) * radius;
    if (std::fabs(x) > arena.hx - RING_EDGE || std::fabs(z) > arena.hz - RING_EDGE) continue;
    const glm::vec3 p{x, arena.terrain_height(x, z) + RING_HEIGHT, z};
    if (!warmup::near_any_box(arena, p, RING_BOX_MARGIN)) return p;
  }
  return std::nullopt;
}

void spawn(Run& run, const world::Arena& arena, const Simulation& sim) {
  run.spawns += 1;
  const std::uint32_t n = run.spawns;
  // Count and timer move on before the checks, so a spawn that finds no place waits a full
  // interval and then searches from another angle.
  run.spawn_timer = spawn_interval(run);
  if (run.anchors.empty() || count_live(run) > 5) return;
  std::optional<glm::vec3> at;
  if (run.forest != 0) {
    at = ring_point(arena, sim.fighters[0].feet, n);
  } else {
    // The multiply and rotate scatter successive spawn numbers over the anchors, in an order that
    // repeats for the same number of anchors.
    at = run.anchors[std::rotl(std::uint64_t{n} * 0x9E3779B97F4A7C15ULL, 17) % run.anchors.size()];
  }
  if (!at) return;
  // The spawn number shifts the flight phase, so drones sharing an anchor do not move together,
  // and varies the first wait: 2.2, 3.2 or 4.2 s.
  const warmup::Drone drone{*at, 0.0f, *at, 1.7f * static_cast<float>(n), static_cast<float>(n % 3) + 2.2f, 1};
  const auto dead = std::ranges::find_if(run.drones, [](const auto& d) { return d.live == 0; });
  if (dead != run.drones.end()) {
    *dead = drone;
  } else if (run.drones.size() < MAX_DRONES) {
    run.drones.push_back(drone);
  }
}

// The point `distance` from the fighter's eye along its view.
glm::vec3 along_view(const simulation::Fighter& fighter, float distance) {
  const float cp = std::cos(fighter.pitch);
  // Yaw 0 looks along -z and positive pitch looks up; the factor cp keeps the vector at unit
  // length.
  const glm::vec3 forward{-std::sin(fighter.yaw) * cp, std::sin(fighter.pitch), -std::cos(fighter.yaw) * cp};
  return simulation::eye_point(fighter) + distance * forward;
}

}  // namespace

std::vector<glm::vec3> measure_headroom(std::vector<glm::vec3> points, const world::Arena& arena) {
  for (glm::vec3& p : points) p = warmup::hover_over(arena, p, LOWEST_HOVER);
  return points;
}

Simulation start(Run& run, const world::Arena& arena, MapId map) {
  std::vector<glm::vec3> candidates = arena.starts[1];
  if (candidates.empty()) candidates.push_back(arena.side_spawns[1]);
  // Carried across the reset, so a hold set before the start stays in force.
  const std::uint8_t hold = run.hold;
  run = Run{};
  run.hold = hold;
  run.anchors = measure_headroom(std::move(candidates), arena);
  run.forest = map == MapId::LanternWilds ? 1 : 0;
  run.spawn_timer = run.forest != 0 ? FIRST_SPAWN_FOREST : FIRST_SPAWN;
  run.active = 1;

  Simulation sim = Simulation::create(arena, false, map, false);
  sim.payload = false;
  sim.cargo = simulation::Cargo{};
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = ROUND_CLOCK;
  sim.scores = {0, 0};
  for (auto& d : sim.drones) d.active = false;
  if (!rival_parked(sim)) warmup::park_rival(sim);
  return sim;
}

std::vector<warmup::Event> step(Run& run, Simulation& sim, const world::Arena& arena, float dt) {
  std::vector<warmup::Event> events;
  if (run.active == 0) return events;
  if (sim.fighters[0].health == 0) {
    // Records the time once; later steps with a dead player leave it alone.
    if (run.over == 0) {
      run.over = 1;
      run.final_time = run.clock;
    }
    sim.phase = simulation::MatchPhase::MatchOver;
    sim.scores = {0, 0};
    return events;
  }
  if (!rival_parked(sim)) warmup::park_rival(sim);
  sim.scores = {0, 0};
  sim.payload = false;
  if (sim.phase == simulation::MatchPhase::Active) sim.timer = ROUND_CLOCK;
  for (auto& d : sim.drones) d.active = false;
  // A hold stops the clock, the spawns and the drones, while the rival, scores and round timer
  // above are still kept in order.
  if (run.hold != 0) return events;

  bool gated = false;
  if (run.forest != 0) {
    const glm::vec3 player = sim.fighters[0].feet;
    for (auto& d : run.drones) {
      // Dropping distant drones makes room for spawns near the player and counts no kill.
      if (d.live != 0 && glm::length(d.position - player) > FOREST_DROP_DISTANCE) d.live = 0;
    }
    const std::uint64_t live = count_live(run);
    // Four live drones fill the forest, and live_count then reads 6, the same full mark as on
    // other maps.
    run.live_count = live >= FOREST_CROWD ? MAX_DRONES : live;
    gated = live >= FOREST_CROWD;
  } else {
    run.live_count = count_live(run);
    gated = run.live_count >= MAX_DRONES;
  }
  run.clock += dt;

  // A full swarm stops the spawn timer rather than letting it run below zero; once there is room
  // it continues from where it stood.
  if (!gated) {
    run.spawn_timer -= dt;
    if (run.spawn_timer <= 0.0f) {
      spawn(run, arena, sim);
      events.push_back(warmup::Event{warmup::NEW_WAVE, glm::vec3(0.0f), 0});
    }
  }
  for (auto& d : run.drones) {
    if (d.live != 0) warmup::fly_and_fire(d, SWARM, run.clock, run.shot_counter, sim, arena, dt, events);
  }
  return events;
}

std::vector<warmup::Event> shot_hits(Run& run, Simulation& sim) {
  if (run.active == 0 || run.over != 0) return {};
  return warmup::shots_against(run.drones, sim, HIT_RADIUS_SQUARED, &run.kills);
}

void clear(Run& run) {
  // Unlike start, this drops hold as well.
  run = Run{};
  std::vector<warmup::Drone>().swap(run.drones);
  std::vector<glm::vec3>().swap(run.anchors);
}

void place_check_drone(Run& run, const simulation::Fighter& fighter) {
  const glm::vec3 at = along_view(fighter, CHECK_DISTANCE);
  // The drone's centre lies at the very end of the ray check_shot will use, provided the fighter
  // neither moves nor turns in between. The hold set below keeps step from flying it away.
  run.drones = {warmup::Drone{at, 0.0f, at, 0.0f, CHECK_DRONE_COOLDOWN, 1}};
  run.active = 1;
  run.over = 0;
  run.hold = 1;
}

std::vector<warmup::Event> check_shot(Run& run, Simulation& sim) {
  const simulation::Fighter& f = sim.fighters[0];
  // The step's own events were shown with it; the straight shot is tested alone and leaves them as they were.
  std::vector<simulation::SimEvent> stepped = std::move(sim.events);
  sim.events = {simulation::event::Shot{false, false, false, simulation::eye_point(f), along_view(f, CHECK_DISTANCE), 0}};
  // The shot enters the drone's sphere at about 13.55 of its 14. The kill and the change to
  // fighter 0's last_shot_to remain; just the event list is put back.
  std::vector<warmup::Event> hits = shot_hits(run, sim);
  sim.events = std::move(stepped);
  return hits;
}

}  // namespace survival
