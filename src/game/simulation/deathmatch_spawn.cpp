// Where a deathmatch player appears: a start away from everyone's sight and from the nearest rival,
// facing a way that is not straight into a wall.

#include <cmath>

#include "base/fatal/fatal.h"
#include "game/simulation/deathmatch.h"
#include "game/simulation/geometry.h"
#include "game/simulation/helpers.h"
#include "game/world/arena.h"

namespace simulation::deathmatch {

namespace {

constexpr float SPAWN_EYE = 1.65f;
constexpr float SPAWN_LOW = 1.0f;
constexpr float OCCUPIED_RADIUS = 1.5f;
constexpr float FACING_LOOK = 4.0f;
constexpr int FACING_STEPS = 36;
constexpr std::uint64_t SLOT_SPREAD = 0x9e3779b97f4a7c15ULL;
constexpr float NEAR_ZERO = 1e-4f;

// The segment is clear of the arena (thin cover blocks), or too short to test.
bool segment_clear(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  const float L = distance(from, to);
  if (L < NEAR_ZERO) return true;
  // Any hit answers (the blocking test treats thin cover as solid), so no nearest point is searched for.
  return !arena.ray_blocked(from, (to - from) / L, L);
}

bool start_seen_from(const world::Arena& arena, glm::vec3 watcher, glm::vec3 start) {
  const glm::vec3 eye = watcher + glm::vec3(0.0f, SPAWN_EYE, 0.0f);
  return segment_clear(arena, eye, start + glm::vec3(0.0f, SPAWN_EYE, 0.0f)) ||
         segment_clear(arena, eye, start + glm::vec3(0.0f, SPAWN_LOW, 0.0f));
}

bool facing_clear(const world::Arena& arena, glm::vec3 start, float yaw) {
  const glm::vec3 ahead{-std::sin(yaw), 0.0f, -std::cos(yaw)};
  return !arena.ray_cast(start + glm::vec3(0.0f, SPAWN_EYE, 0.0f), ahead, FACING_LOOK, true) &&
         !arena.ray_cast(start + glm::vec3(0.0f, SPAWN_LOW, 0.0f), ahead, FACING_LOOK, true);
}

std::size_t choose_start(const DeathmatchSim& sim, const world::Arena& arena, std::size_t slot) {
  std::vector<glm::vec3> others;
  for (std::size_t s = 0; s < sim.players.size(); ++s) {
    if (s != slot && sim.players[s] && sim.players[s]->fighter.health > 0) others.push_back(sim.players[s]->fighter.feet);
  }
  const std::size_t n = sim.starts.size();
  if (n == 0) fatal::end("pick_spawn needs at least one start");
  const std::size_t offset = static_cast<std::size_t>(((slot * SLOT_SPREAD) ^ sim.tick) % n);
  if (others.empty()) return offset;

  std::optional<std::size_t> best;
  std::size_t best_watchers = 0;
  float best_nearest = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t index = (offset + i) % n;
    const glm::vec3 start = sim.starts[index];
    bool occupied = false;
    float nearest = std::numeric_limits<float>::infinity();
    std::size_t watchers = 0;
    for (const glm::vec3 other : others) {
      const float d = distance(start, other);
      occupied = occupied || d < OCCUPIED_RADIUS;
      nearest = std::fmin(nearest, d);
    }
    if (occupied) continue;
    // The sight rays are the cost of a respawn: stop counting watchers once this start can no longer win
    // (it needs fewer watchers than the best, or as many when its nearest rival is farther).
    const bool wins_ties = !best || nearest > best_nearest;
    bool beaten = false;
    for (const glm::vec3 other : others) {
      watchers += start_seen_from(arena, other, start) ? 1 : 0;
      if (best && (wins_ties ? watchers > best_watchers : watchers >= best_watchers)) {
        beaten = true;
        break;
      }
    }
    if (beaten) continue;
    if (!best || watchers < best_watchers || (watchers == best_watchers && nearest > best_nearest)) {
      best = index;
      best_watchers = watchers;
      best_nearest = nearest;
    }
  }
  return best.value_or(offset);
}

}  // namespace

float spawn_facing(const world::Arena& arena, glm::vec3 start) {
  const float centre = std::atan2(start.x, start.z);
  if (facing_clear(arena, start, centre)) return centre;
  for (int k = 1; k <= FACING_STEPS; ++k) {
    const auto [left, right] = fan_angles({1.0f, -1.0f}, centre, static_cast<float>(k));
    if (facing_clear(arena, start, left)) return left;
    if (facing_clear(arena, start, right)) return right;
  }
  return centre;
}

void pick_spawn(DeathmatchSim& sim, const world::Arena& arena, std::size_t slot) {
  const glm::vec3 start = sim.starts[choose_start(sim, arena, slot)];
  if (!sim.taken(slot)) return;
  DeathmatchPlayer& p = *sim.players[slot];
  const Fighter& old = p.fighter;
  Fighter fresh;
  fresh.shots = old.shots;
  fresh.hits_taken = old.hits_taken;
  fresh.knives_thrown = old.knives_thrown;
  fresh.knife_hits_taken = old.knife_hits_taken;
  fresh.blast_hits_taken = old.blast_hits_taken;
  fresh.feet = start;
  fresh.yaw = spawn_facing(arena, start);
  p.fighter = fresh;
  p.killed_by.reset();
  p.respawn_timer = 0.0f;
  p.fire_hold = 0.0f;
  p.spawn_protection = sim.phase == MatchPhase::Active ? SPAWN_PROTECTION_SECONDS : 0.0f;
}

}  // namespace simulation::deathmatch
