/*
 * Turns the weapon layer's directional lights with the held rifle, remembering for each light the
 * rotation it had before this code turned it.
 */
#include "client/rifle/lighting.h"

#include <algorithm>

namespace rifle {

glm::quat held_light_turn(const HeldMotion& held, const glm::quat& base) {
  return glm::normalize(held.transform.rotation * base);
}

void follow_rims(ecs::Res<HeldMotion> held, ecs::Local<FollowedLights> followed,
                 ecs::Query<ecs::Entity, math::Transform, const engine::RenderLayers, ecs::With<engine::DirectionalLight>> lights) {
  FollowedLights& seen = *followed;
  lights.each([&](ecs::Entity e, ecs::Mut<math::Transform> at, const engine::RenderLayers& layers) {
    if (layers.mask != view::WEAPON_LAYER) return;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const FollowedLight& f) { return f.light == e; });
    if (it == seen.end()) {
      seen.push_back(FollowedLight{e, at.read().rotation, at.read().rotation});
      it = std::prev(seen.end());
    } else if (at.read().rotation != it->written) {
      it->base = at.read().rotation;  // the look turned it anew
    }
    const glm::quat turn = held_light_turn(*held, it->base);
    it->written = turn;
    if (at.read().rotation != turn) at->rotation = turn;
  });
}

}  // namespace rifle
