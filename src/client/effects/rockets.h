#pragma once

// The drones' rockets in flight: a small model with a flickering flame, and a trail of fire and smoke
// puffs laid by the pyro emitters behind it. One visual per listed rocket, made when it is first listed
// and removed when it is gone or play stops; the explosion at the end arrives as a pyro::Burst.

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/effects/effects.h"
#include "client/effects/flights.h"
#include "client/pyro/pyro.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"

namespace effects {

// On a rocket visual's root: the rocket it shows (owner, shot), the trail's puff pairs so far, and
// where the trail was last laid up to.
struct RocketVisual {
  std::uint64_t owner = 0;
  std::uint64_t shot = 0;
  std::uint64_t puffs = 0;
  glm::vec3 last_puff{0.0f};
  bool operator==(const RocketVisual&) const = default;
};

// On a visual's flame: the shot word of its rocket, the phase of the flicker.
struct RocketFlame {
  std::uint64_t shot = 0;
};

// A rocket as shown: its identity, position and velocity.
struct ShownRocket {
  std::uint64_t owner = 0;
  std::uint64_t shot = 0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
};

inline constexpr float PUFF_SPACING = 0.3f;      // m of flight a puff pair
inline constexpr float PUFF_BEHIND = 0.32f;      // m behind the rocket's centre
inline constexpr std::uint32_t MOST_PUFFS = 12;  // pairs a rocket a frame
inline constexpr float TRAIL_JUMP = 6.0f;        // m in a frame: the rocket jumped, no trail

// The root's rotation: the model's +Z turned onto the velocity (identity for none).
glm::quat rocket_rotation(glm::vec3 velocity);
// The flame's scale at time `t` (s) for a rocket of `shot`.
glm::vec3 flame_scale(float t, std::uint64_t shot);
// Lays the trail from the visual's last puff to `position` (see PUFF_SPACING, MOST_PUFFS, TRAIL_JUMP).
void lay_trail(ecs::Commands& commands, const pyro::PyroAssets& assets, RocketVisual& visual, glm::vec3 position,
               glm::vec3 velocity);
// The model under a new root: body, nose, band, nozzle, four fins, glow and flame.
void spawn_rocket_parts(ecs::ChildBuilder& parts, const EffectAssets& assets, std::uint64_t shot);

// The listed rockets: the simulation's live ones, then the duel's visual flights (when there are any).
std::vector<ShownRocket> listed_rockets(const simulation::Simulation& sim, const DuelFlights* flights);

// Update (after effects::animate, before effects::hud): the rocket visuals of the frame.
void rockets(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::Res<view::ViewState> view,
             ecs::Res<ecs::Time> time, ecs::Res<EffectAssets> assets, ecs::OptRes<pyro::PyroAssets> pyro_assets,
             ecs::OptRes<DuelFlights> flights, ecs::Query<ecs::Entity, RocketVisual, math::Transform, ecs::Without<RocketFlame>> visuals,
             ecs::Query<const RocketFlame, math::Transform, ecs::Without<RocketVisual>> flames);

}  // namespace effects
