#pragma once

// The first-person knife: a tree under the gun camera (root, blade holder, four procedural parts or one
// knife model), posed from the local fighter's draw and throw timers and carried by the held-weapon
// motion, swapped to the model of the kind the hand holds.

#include <cstdint>
#include <optional>

#include "base/math/transform.h"
#include "client/knife/knife.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

namespace knife {

inline constexpr float THROW_SECONDS = 0.55f;      // "tc" right after a throw
inline constexpr float HELD_MODEL_SCALE = 1.45f;   // the held knife against the world knife
inline constexpr std::uint8_t NO_KIND_SHOWN = 255;

// Markers and state of the held knife tree.
struct HeldKnife {};
struct HeldBlade {};
struct HeldBladeState {
  std::optional<ecs::Entity> scene;     // the knife model scene attached now
  std::uint8_t shown = NO_KIND_SHOWN;   // its kind
};
struct HeldDirkPart {};

struct HeldPose {
  math::Transform knife;  // the root, in the gun camera's space
  math::Transform blade;  // the blade holder, in the root's space
  bool blade_shown = true;
};

// Throw weights of a throw with "tc" left (all zero when it is not above 0).
struct ThrowWeights {
  float wind = 0.0f, whip = 0.0f, release = 0.0f;
};
ThrowWeights throw_weights(float throw_left);
// The blade shows outside a throw, in its first tenth and from 0.55 of it on.
bool blade_shown(float throw_left);
// The held pose from the draw timer "dw" and the throw timer "tc".
HeldPose held_pose(float draw_left, float throw_left);
// The rest pose of the held knife root.
math::Transform rest_pose();
// The serial whose kind the hand shows: "ks" in the first tenth of a throw, "ks" + 1 (saturating) otherwise.
std::uint64_t held_serial(const simulation::Fighter& fighter);

// Adds the three held materials and four held boxes and spawns the held knife tree, hidden at the rest
// pose, under the gun camera.
void spawn_held_knife(ecs::Commands& commands, engine::Assets& assets, ecs::Entity gun_camera);

// Per frame, after the rifle's motion: shows the held knife while the local fighter is alive with the knife
// out and neither view flag hides it, placed at the held-weapon motion times the held pose; the blade holder
// takes the blade pose every frame.
void animate_held(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::OptRes<HeldMotion> motion,
                  ecs::Query<math::Transform, engine::Visibility, ecs::With<HeldKnife>, ecs::Without<HeldBlade>> roots,
                  ecs::Query<math::Transform, engine::Visibility, ecs::With<HeldBlade>, ecs::Without<HeldKnife>> blades);

// Per frame: asks for the held kind's model and the next throw's, and swaps the model under the blade holder
// once the held kind's scene is asked for (the procedural parts then hide for good).
void sync_held_scene(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view,
                     ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptResMut<KnifeAssets> knives,
                     ecs::Query<ecs::Entity, HeldBladeState, ecs::With<HeldBlade>> blades,
                     ecs::Query<engine::Visibility, ecs::With<HeldDirkPart>> parts);

}  // namespace knife
