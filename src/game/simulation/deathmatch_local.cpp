// The online client's own deathmatch player: the same weapon rules as the room, so that its rifle and
// knife answer at once; hits and frags wait for the room's snapshot.

#include <cmath>

#include "game/simulation/deathmatch.h"
#include "game/simulation/geometry.h"
#include "game/world/arena.h"

namespace simulation::deathmatch {

namespace {

// Just under a quarter turn (about 1.571), so the clamped view stops short of straight up or down.
constexpr float PITCH_LIMIT = 1.55f;

}  // namespace

// Velocity takes gravity before the position moves. A blocked step returns false with the position
// still at its start, while a knife that is too old or out of bounds has already moved when false
// comes back.
bool advance_throw(Knife& knife, const world::Arena& arena, float dt) {
  knife.age += dt;
  knife.velocity.y -= KNIFE_GRAVITY * dt;
  const glm::vec3 p0 = knife.position;
  const glm::vec3 p1 = p0 + knife.velocity * dt;
  const float L = distance(p0, p1);
  if (arena.ray_cast(p0, (p1 - p0) / std::fmax(L, 1e-4f), L, true)) return false;
  knife.position = p1;
  return knife.age <= KNIFE_LIFE && p1.y >= -1.0f && std::fabs(p1.x) <= arena.hx + 5.0f &&
         std::fabs(p1.z) <= arena.hz + 5.0f;
}

std::optional<ShotRay> step_local_player(Fighter& f, std::size_t slot, const FighterInput& input,
                                         const world::Arena& arena, MatchPhase phase, std::uint64_t tick, float dt,
                                         std::vector<Knife>& knives, std::vector<SimEvent>& events) {
  const auto index = static_cast<std::uint8_t>(slot);
  // The warm-up still lets a living player swap and look around, but returns before any weapon
  // tick or shot.
  if (phase == MatchPhase::Warmup) {
    f.swap_timer = decay(f.swap_timer, dt);
    if (input.swap == 1 && f.health > 0) toggle_knife(f, index, events);
    f.yaw = input.yaw;
    f.pitch = clampf(input.pitch, -PITCH_LIMIT, PITCH_LIMIT);
    return std::nullopt;
  }
  if (phase != MatchPhase::Active || f.health == 0) return std::nullopt;
  // Timers advance before the fire check, so a bolt or reload that ends in this tick no longer
  // holds the shot back.
  tick_weapon(f, index, input, arena, dt, events);
  if (input.fire != 1) return std::nullopt;
  if (!f.knife_out) {
    if (f.health == 0 || f.swap_timer > 0.0f || f.bolt_timer > 0.0f || f.reload_timer > 0.0f || f.magazine == 0) {
      return std::nullopt;
    }
    return fire_shot(f, tick, slot);
  }
  if (std::optional<Knife> knife = throw_knife(f, slot)) {
    // A new knife flies its first step at once and is kept if it survives, yet the throw event
    // goes out either way.
    if (advance_throw(*knife, arena, dt)) knives.push_back(*knife);
    events.emplace_back(event::KnifeThrown{index});
  }
  return std::nullopt;
}

}  // namespace simulation::deathmatch
