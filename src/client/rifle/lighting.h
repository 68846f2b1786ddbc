#pragma once

// The first-person layer's lights (its sun and its two rims) turn with the held rifle, so the rifle and
// the arms keep the light they have at rest through every motion: a reload rolls the rifle well over,
// and a light fixed to the view would then flood a whole flank and wash out the rifle's own finish.

#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace rifle {

// One weapon-layer light as the follow last saw it: the turn the scene's look gave it and the turn the
// follow wrote over it.
struct FollowedLight {
  ecs::Entity light;
  glm::quat base{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat written{1.0f, 0.0f, 0.0f, 0.0f};
};
using FollowedLights = std::vector<FollowedLight>;

// The turn a light of rest turn `base` takes for the held rifle's motion.
glm::quat held_light_turn(const HeldMotion& held, const glm::quat& base);

// Every frame after the motion and the scene's looks: each directional light of the weapon layer alone
// takes the turn of its base by the held motion; a turn another system wrote since becomes the new base.
void follow_rims(ecs::Res<HeldMotion> held, ecs::Local<FollowedLights> followed,
                 ecs::Query<ecs::Entity, math::Transform, const engine::RenderLayers, ecs::With<engine::DirectionalLight>> lights);

}  // namespace rifle
