#pragma once

// The rifleman's weapon state: bolt, reload, scope, knife swap, steadiness and the shot ray. The duel,
// two-against-two and deathmatch steps and the client's prediction all call these, so that client and
// server compute the same shots from the same numbers.

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"

namespace simulation {

inline constexpr float BOLT_CYCLE_SECONDS = 1.455f;
inline constexpr float BOLT_CLOSING_AT = 0.9f;
inline constexpr float RELOAD_SECONDS = 3.7f;
inline constexpr float KNIFE_DRAW_SECONDS = 0.25f;
inline constexpr float KNIFE_HOLSTER_SECONDS = 0.55f;
inline constexpr float THROW_COOLDOWN_SECONDS = 0.55f;
inline constexpr float FIRE_HOLD_WINDOW = 0.125f;
inline constexpr float KNIFE_SPEED = 45.0f;
inline constexpr float KNIFE_START_OFFSET = 0.4f;
inline constexpr std::uint8_t MAGAZINE_SIZE = 5;

struct ShotRay {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f};
};

// Draws the knife or puts it away: the swap timer runs, the scope drops and a reload is abandoned.
void toggle_knife(Fighter& fighter, std::uint8_t index, std::vector<SimEvent>& events);

// The unit view direction of the fighter's yaw and pitch.
glm::vec3 view_forward(const Fighter& fighter);

// The ends of a fighter's newest shot as a snapshot shows it: the ends the fighter carries, else from its
// eye to the rival's chest on a hit, or along its view to what the arena stops within `range`.
std::pair<glm::vec3, glm::vec3> shown_shot_ends(const Fighter& shooter, const Fighter& rival, bool hit,
                                                const world::Arena& arena, float range);

// The ends of a shot that `in` fires from `shooter` this step when it certainly strikes the scenery within
// `impact_range` and misses the rival and the rival's drone: the shooter walks the step (level) and then
// looks along `in`, and the eight rays around the rim of the spread end within 0.3 of the centre ray's end
// (each ray reaching `range`). None for an input that scopes or reloads, or near a hidden or live rival or
// drone.
std::optional<std::pair<glm::vec3, glm::vec3>> predicted_trace(const Fighter& shooter, const FighterInput& in,
                                                               const Fighter& rival, const Drone& rival_drone,
                                                               const world::Arena& arena, float range, float impact_range);

// The gate of a local shot shown ahead of the room's word: 1 fired (a round spent, the bolt worked, the
// scope lowered until the bolt is back, `now` kept in `recent`), 0 refused (a shot of `recent` not yet
// `max_age` old, which forgets the older ones; no health, the round not live, the knife out, a swap, bolt
// or reload running, or an empty magazine with rounds in reserve), 2 dry (magazine and reserve empty).
int local_fire_gate(Fighter& f, MatchPhase phase, std::deque<float>& recent, float now, float max_age);

// One tick of look, weapon timers, swap, bolt, reload, scope, walking and footsteps. `index` goes into the
// events (0 or 1 in a duel, the slot in the deathmatch).
void tick_weapon(Fighter& fighter, std::uint8_t index, const FighterInput& input, const world::Arena& arena, float dt,
                 std::vector<SimEvent>& events);

// The spread the next shot would have, and its part without sway, airborne and settling penalties.
std::pair<float, float> shot_spread(const Fighter& fighter);

// Fires one round without checking readiness: the ray with its spread, and the spent round.
ShotRay fire_shot(Fighter& fighter, std::uint64_t tick, std::uint64_t index);

// Throws the drawn knife when the fighter may; the caller adds it to its list and records the throw.
std::optional<Knife> throw_knife(Fighter& fighter, std::uint64_t index);

// The trigger rule: whether the rifle fires this tick. Updates `fire_hold`; a pull at most 0.125 s early is
// held and fires in the first tick the rifle is ready.
bool trigger_fires(const Fighter& fighter, bool fire_pressed, float& fire_hold, float dt);

}  // namespace simulation
