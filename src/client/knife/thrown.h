#pragma once

// The simulation's knives in the world: one visual per knife in flight (it leaves the thrower's hand,
// tumbles and settles onto the simulated path) and one per knife stuck in the arena, each identified by
// (owner, serial): owner 0 and 1 the duel fighters, 2 and above crowd entry owner - 2.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/knife/knife.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

namespace knife {

inline constexpr float FRAME_TIME_CAP = 0.05f;   // the longest frame time the follow counts
inline constexpr float FOLLOW_RATE = 30.0f;      // per second
inline constexpr float SHOWN_FROM_AGE = 0.055f;  // a knife hides until it leaves the hand
inline constexpr float LAUNCH_OFFSET_UNTIL = 0.105f;
inline constexpr float LAUNCH_BLEND = 0.12f;
inline constexpr float SNAP_DISTANCE = 2.0f;
inline constexpr float TUMBLE_RATE = 18.0f;      // radians a second about the knife's own x axis
inline constexpr float STUCK_ROLL_PER_SERIAL = 0.7f;
inline constexpr float STUCK_GUARD_SHORT = 0.09f;  // the guard short of the hit point
// A knife flies along its thrower's line of sight, so stuck along its flight it would face the thrower
// end on, a dot: it stands this much steeper than it flew (never past straight down), in profile to them.
inline constexpr float STUCK_STEEPER = 0.6f;
// The direction a knife that flew along unit `dir` stands in when stuck.
glm::vec3 stuck_direction(glm::vec3 dir);

struct KnifeInFlight {
  std::optional<glm::vec3> launch_offset;  // set when the visual is first shown
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
  glm::vec3 shown_at{0.0f};
};
struct StuckKnife {
  std::uint64_t owner = 0;
  std::uint64_t serial = 0;
};

// The (owner, serial) of the visuals a frame found, kept between frames so the lists keep their memory.
struct KnifeKey {
  std::uint64_t owner = 0, serial = 0;
  bool operator==(const KnifeKey&) const = default;
};
struct ShownKnives {
  std::vector<KnifeKey> flying, stuck;
};

// The frame time the follow uses: a broken one counts 0, a long one the cap.
float follow_dt(float frame_seconds);
// The flying knife's turn: along its velocity (-z with +y up when it has none), tumbling with age.
glm::quat flight_rotation(glm::vec3 velocity, float age);
// The stuck knife's placement: along the hit direction, rolled by serial, the guard short of the point.
math::Transform stuck_placement(const simulation::KnifeMark& mark);
// Where the thrower's hand is, when the thrower can be found.
std::optional<glm::vec3> thrower_hand(std::uint64_t owner, const simulation::Simulation& sim, const view::Crowd* crowd);
// The shown target of a knife at `age` with its launch offset: at the hand when first shown, on the
// simulated path from 0.175 on.
glm::vec3 flight_target(glm::vec3 position, glm::vec3 launch_offset, float age);

// The fallback body of a knife without a model: blade, guard and grip boxes as its children.
void animate_children(ecs::ChildBuilder& children, const KnifeAssets& assets);

// Per frame: mirrors the simulation's knives in flight and knife marks, spawning, moving and removing
// their visuals. Without `KnifeAssets` it does nothing; without embedded files every visual is procedural.
void animate(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::OptRes<view::Crowd> crowd, ecs::Res<ViewState> view,
             ecs::Res<ecs::Time> time, ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptResMut<KnifeAssets> knives,
             ecs::Query<ecs::Entity, KnifeInFlight, math::Transform, engine::Visibility, ecs::Without<StuckKnife>> flying,
             ecs::Query<ecs::Entity, const StuckKnife, engine::Visibility, ecs::Without<KnifeInFlight>> stuck,
             ecs::Local<ShownKnives> seen);

}  // namespace knife
