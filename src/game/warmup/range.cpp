/*
 * Runs a practice range of drone waves and supplies the hover, flight, firing and hit tests that
 * another swarm can share. step flies the live drones or, when none is left, counts down to
 * next_wave; targets_hit, called once the shots are recorded, downs drones and starts that pause.
 * After the player's death step waits, then restart replaces the simulation and begins again at
 * wave one. The scatter of rockets is computed from the shot counter, so equal states give equal
 * rockets.
 */
#include "game/warmup/range.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/simulation/body.h"
#include "game/world/arena.h"

namespace warmup {

namespace {

using simulation::Fighter;
using simulation::Simulation;

constexpr std::size_t WAVE_SIZE = 4;
constexpr float AROUND_SPAWN = 4.0f;
constexpr float PULL_SHARE = 0.4f;
constexpr float PULL_MARGIN = 1.0f;
constexpr float BOX_CLEARANCE = 0.835f;
constexpr float LOWEST_HOVER = 1.1f;
constexpr float FALLBACK_RISE = 2.0f;
constexpr float WAVE_PAUSE = 2.0f;
constexpr float RESTART_AFTER = 2.2f;
constexpr float HIT_RADIUS_SQUARED = 0.40322497f;  // 0.635 m
constexpr float ROCKET_SPEED = 26.0f;
constexpr float ROCKET_START = 0.5f;
constexpr float PATTERN_MARGIN = 0.6f;
constexpr glm::vec3 PARKED{0.0f, 400.0f, 0.0f};
constexpr float ROUND_CLOCK = 90.0f;

float len(glm::vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Hashes the shot number n and the stream k to 0..9999. A separate k for each use gives one rocket
// several draws without any stored generator state.
std::uint64_t draw(std::uint64_t n, std::uint64_t k) {
  return std::rotl(n * 0x5851F42D4C957F2DULL + k * 0x14057B7EF767814FULL, 29) % 10000;
}

float unit_draw(std::uint64_t n, std::uint64_t k) { return static_cast<float>(draw(n, k)) / 10000.0f; }

glm::vec3 aim_point(const Fighter& f) { return f.feet + glm::vec3(0.0f, simulation::chest_height(f.crouched), 0.0f); }

}  // namespace

bool near_any_box(const world::Arena& arena, glm::vec3 p, float margin) {
  // The box grows by the margin on each axis and its boundary counts as near. At a corner this
  // reaches farther than the margin itself.
  return std::ranges::any_of(arena.boxes, [&](const world::ColliderBox& b) {
    return p.x >= b.min.x - margin && p.x <= b.max.x + margin && p.y >= b.min.y - margin && p.y <= b.max.y + margin &&
           p.z >= b.min.z - margin && p.z <= b.max.z + margin;
  });
}

glm::vec3 hover_over(const world::Arena& arena, glm::vec3 point, float lowest) {
  constexpr float FLOOR_STEP = 0.6f;
  constexpr float BASE_RISE = 0.5f;
  constexpr float PROBE = 12.0f;
  constexpr float HIGHEST = 2.7f;
  const float floor = arena.floor_height(point + glm::vec3(0.0f, 0.3f, 0.0f), FLOOR_STEP);
  // Over a hole the query finds no floor (minus infinity): the point's own height stands in, so the
  // hover stays a finite point instead of NaN.
  const float base = (std::isfinite(floor) ? floor : point.y) + BASE_RISE;
  const glm::vec3 from{point.x, base, point.z};
  const auto up = arena.ray_cast(from, glm::vec3(0.0f, 1.0f, 0.0f), PROBE, true);
  // Hangs 1 below the ceiling within the limits: a ceiling 3 above the base gives a rise of 2, and
  // none within the probe gives 2.7. The caller's lowest must not exceed 2.7, as std::clamp needs
  // ordered bounds.
  const float rise = up ? std::clamp(*up - 1.0f, lowest, HIGHEST) : HIGHEST;
  return {point.x, base + rise, point.z};
}

void park_rival(Simulation& sim) {
  // Replaces the whole fighter, so damage, motion and weapon state from earlier steps go with it.
  sim.fighters[1] = Fighter{};
  sim.fighters[1].feet = PARKED;
}

void fly_and_fire(Drone& drone, const SwarmTuning& tuning, float clock, std::uint64_t& shot_counter, Simulation& sim,
                  const world::Arena& arena, float dt, std::vector<Event>& events) {
  const float m = drone.phase + clock * tuning.pattern_rate / 3.0f;
  // The offset swings by up to 3, 0.6 and 1.8 at unequal rates, so the drone weaves instead of
  // circling. It follows from phase and clock alone, not from the previous position.
  const glm::vec3 o{3.0f * std::cos(m), 0.6f * std::sin(1.3f * m), 1.8f * std::sin(0.8f * m)};
  const float l = std::fmax(len(o), 0.0001f);
  const glm::vec3 u = o / l;
  const auto hit = arena.ray_cast(drone.anchor, u, l, true);
  // Stops 0.6 short of whatever stands between the anchor and the offset; an obstacle nearer than
  // that leaves the target on the anchor.
  const float reach = hit ? std::fmax(*hit - PATTERN_MARGIN, 0.0f) : l;
  const glm::vec3 target = drone.anchor + u * reach;
  glm::vec3 step = target - drone.position;
  const float step_length = len(step);
  const float limit = tuning.max_speed * dt;
  // Caps the move, not the target, so a drone left behind by its pattern catches up over several
  // steps.
  if (step_length > limit) step *= limit / step_length;
  drone.position += step;

  const Fighter& player = sim.fighters[0];
  const glm::vec3 aim = aim_point(player);
  drone.yaw = std::atan2(drone.position.x - aim.x, drone.position.z - aim.z);
  drone.cooldown -= dt;
  // The cooldown stays at or below zero while the player is out of range, behind cover or in
  // smoke, so the first step with a clear view fires.
  if (drone.cooldown > 0.0f) return;

  const glm::vec3 to_aim = aim - drone.position;
  const float distance = len(to_aim);
  if (distance > tuning.fire_range) return;
  // The distance test avoids dividing by nearly zero when the drone is on top of its aim.
  if (distance >= 1e-4f && arena.ray_cast(drone.position, to_aim / distance, distance, true)) return;
  if (simulation::line_through_smoke(sim.marks, drone.position, aim)) return;

  // Raised for fired rockets alone, so n serves both as the key of the draws and as the rocket's
  // number above serial_base.
  shot_counter += 1;
  const std::uint64_t n = shot_counter;
  // Centring the draws on zero moves the aim by up to half the jitter sideways and 0.3 of it up or
  // down.
  glm::vec3 jittered = aim + glm::vec3((unit_draw(n, 1) - 0.5f) * tuning.jitter,
                                       (unit_draw(n, 2) - 0.5f) * (tuning.jitter * 0.6f),
                                       (unit_draw(n, 3) - 0.5f) * tuning.jitter);
  const float d = len(jittered - drone.position);
  // Raises the aim by the square of the flight time in seconds: a target 13 away takes 0.5 s and
  // gains 0.25, one 26 away gains 1.
  jittered.y += (d / ROCKET_SPEED) * (d / ROCKET_SPEED);
  const glm::vec3 delta = jittered - drone.position;
  const float dl = len(delta);
  const glm::vec3 direction = dl > 0.0f && std::isfinite(dl) ? delta / dl : glm::vec3(0.0f);
  sim.rockets.push_back(simulation::Rocket{1, n + tuning.serial_base, drone.position + direction * ROCKET_START,
                                           direction * ROCKET_SPEED, 0.0f, false, 0});
  drone.cooldown = unit_draw(n, 4) * tuning.cooldown_spread + tuning.cooldown_base;
  events.push_back(Event{DRONE_FIRED, drone.position, 0});
}

std::vector<Event> shots_against(std::vector<Drone>& drones, Simulation& sim, float radius_squared,
                                 std::uint32_t* kills) {
  std::vector<Event> out;
  for (auto& e : sim.events) {
    auto* shot = std::get_if<simulation::event::Shot>(&e);
    if (shot == nullptr || shot->shooter != 0) continue;
    const glm::vec3 d = shot->to - shot->from;
    const float m = len(d);
    const glm::vec3 dir = d / std::fmax(m, 0.0001f);
    int best = -1;
    float best_t = 0.0f;
    for (std::size_t i = 0; i < drones.size(); ++i) {
      if (drones[i].live == 0) continue;
      const glm::vec3 oc = shot->from - drones[i].position;
      // Solves for where the ray enters and leaves the sphere; a bare graze counts. Straight at a
      // centre 10 away with radius 0.635, b is -10 and root 0.635, so the entry lies at 9.365.
      const float b = glm::dot(dir, oc);
      const float disc = b * b - (glm::dot(oc, oc) - radius_squared);
      if (disc < 0.0f) continue;
      const float root = std::sqrt(disc);
      const float t1 = -b - root;
      const float t2 = root - b;
      if (t1 < 0.0f && t2 < 0.0f) continue;
      // A shot starting inside the sphere has its entry behind it, so the exit is used. A drone
      // past the shot's own end is not hit.
      const float t = t1 >= 0.0f ? t1 : t2;
      if (t > m) continue;
      if (best < 0 || t < best_t) {
        best = static_cast<int>(i);
        best_t = t;
      }
    }
    if (best < 0) continue;
    // One shot downs at most the nearest drone, and the cleared live flag keeps later shots in the
    // list from hitting it again. Cutting the shot back to the hit point makes its recorded end
    // agree with the drone.
    Drone& hit = drones[static_cast<std::size_t>(best)];
    hit.live = 0;
    shot->to = shot->from + dir * best_t;
    shot->struck_drone = true;
    sim.fighters[0].last_shot_to = shot->to;
    if (kills != nullptr && *kills != UINT32_MAX) *kills += 1;
    out.push_back(Event{DRONE_DOWN, hit.position, 0});
  }
  return out;
}

// best_wave is left alone, so the record outlives a death. The wave must be zero before next_wave,
// which raises it to 1.
Simulation restart(Range& range, const world::Arena& arena, MapId map) {
  range.drones.clear();
  range.shot_counter = 0;
  range.wave = 0;
  range.pause = 0.0f;
  range.death_timer = 0.0f;
  range.clock = 0.0f;
  range.active = 1;
  next_wave(range, arena);
  Simulation sim = Simulation::create(arena, false, map, false);
  sim.payload = false;
  for (auto& d : sim.drones) d.active = false;
  sim.cargo = simulation::Cargo{};
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = ROUND_CLOCK;
  park_rival(sim);
  return sim;
}

void next_wave(Range& range, const world::Arena& arena) {
  range.wave += 1;
  range.best_wave = std::max(range.best_wave, range.wave);

  std::vector<glm::vec3> candidates = arena.starts[1];
  const glm::vec3 spawn = arena.side_spawns[1];
  const std::array<glm::vec3, 4> around{glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
  for (std::size_t i = 0; i < around.size() && candidates.size() < WAVE_SIZE; ++i) {
    // A side is used when a ray 1 above the spawn runs the full 4 without meeting anything.
    if (!arena.ray_cast(spawn + glm::vec3(0.0f, 1.0f, 0.0f), around[i], AROUND_SPAWN, true)) {
      candidates.push_back(spawn + around[i] * AROUND_SPAWN);
    }
  }
  if (candidates.empty()) candidates.push_back(spawn);

  const glm::vec3 player_spawn = arena.side_spawns[0];
  std::vector<glm::vec3> placements;
  for (const glm::vec3& p : candidates) {
    placements.push_back(p);
    const glm::vec3 toward = player_spawn - p;
    const float full = len(toward);
    const glm::vec3 dir = full > 0.0f ? toward / full : glm::vec3(0.0f);
    // The second place lies 40 percent of the way to the player's spawn: 50 apart gives 20, but an
    // obstacle at 12 stops it at 11.
    const float reach = PULL_SHARE * full;
    const auto hit = arena.ray_cast(p + glm::vec3(0.0f, 1.0f, 0.0f), dir, reach, true);
    placements.push_back(p + dir * (hit ? std::fmax(*hit - PULL_MARGIN, 0.0f) : reach));
  }
  std::vector<glm::vec3> points;
  for (const glm::vec3& p : placements) {
    const glm::vec3 hover = hover_over(arena, p, LOWEST_HOVER);
    if (!near_any_box(arena, hover, BOX_CLEARANCE)) points.push_back(hover);
  }
  // Keeps the list from being empty when boxes rule out all places; the remainder below would
  // otherwise divide by zero.
  if (points.empty()) points.push_back(spawn + glm::vec3(0.0f, FALLBACK_RISE, 0.0f));

  range.drones.clear();
  for (std::size_t i = 0; i < WAVE_SIZE; ++i) {
    // Points are taken in order, so with two or more candidates and none filtered out, the wave
    // uses the first two and their pulled copies. When drones share a point their phases differ,
    // and the first waits are staggered: 4, 5.6, 7.2 and 8.8 s.
    const glm::vec3 at = points[i % points.size()];
    const float fi = static_cast<float>(i);
    range.drones.push_back(Drone{at, 0.0f, at, 1.7f * fi + 0.9f * static_cast<float>(range.wave), 4.0f + 1.6f * fi, 1});
  }
}

std::vector<Event> step(Range& range, Simulation& sim, const world::Arena& arena, float dt) {
  std::vector<Event> events;
  if (range.active == 0) return events;
  range.clock += dt;
  // Parking in each active step undoes whatever happened to the rival since the last one.
  park_rival(sim);
  sim.scores = {0, 0};
  if (sim.phase == simulation::MatchPhase::Active) sim.timer = ROUND_CLOCK;

  if (sim.fighters[0].health > 0) {
    if (live_drones(range) > 0) {
      for (Drone& d : range.drones) {
        if (d.live != 0) fly_and_fire(d, RANGE_SWARM, range.clock, range.shot_counter, sim, arena, dt, events);
      }
    } else {
      range.pause -= dt;
      if (range.pause <= 0.0f) {
        // The new drones first fly in the next step, as this branch does not move them.
        next_wave(range, arena);
        events.push_back(Event{NEW_WAVE, glm::vec3(0.0f), range.wave});
      }
    }
    return events;
  }
  // The drones stand still during this wait, since the flight above runs for a living player
  // alone.
  range.death_timer += dt;
  if (range.death_timer >= RESTART_AFTER) {
    // The map is read before the assignment discards the old simulation, so references into its
    // lists do not survive this step.
    sim = restart(range, arena, sim.map);
    events.push_back(Event{RESTARTED, glm::vec3(0.0f), 0});
  }
  return events;
}

std::vector<Event> targets_hit(Range& range, Simulation& sim) {
  auto events = shots_against(range.drones, sim, HIT_RADIUS_SQUARED, nullptr);
  // The pause is set by the call that downs the last drone. Setting it whenever none is live would
  // refill it each time, and the next wave would not come.
  if (!events.empty() && live_drones(range) == 0) range.pause = WAVE_PAUSE;
  return events;
}

void clear(Range& range) {
  const std::uint32_t best = range.best_wave;
  range = Range{};
  range.best_wave = best;
}

std::size_t live_drones(const Range& range) {
  return static_cast<std::size_t>(std::ranges::count_if(range.drones, [](const Drone& d) { return d.live != 0; }));
}

// active is tested too, because a cleared range has no live drones either.
bool between_waves(const Range& range) { return range.active != 0 && live_drones(range) == 0; }

}  // namespace warmup
