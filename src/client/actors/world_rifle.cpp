#include "client/actors/world_rifle.h"

#include <array>

namespace actors::world_rifle {

bool put_away(const poses::FigurePose& pose) { return pose.hands_released > AWAY_ABOVE; }

void follow(ecs::Query<const Actor, const ActorPose> actors, ecs::Query<const ActorPart, engine::Visibility> parts) {
  std::array<bool, ACTOR_SLOTS> away{};
  actors.each([&](const Actor& a, const ActorPose& p) {
    if (a.slot < ACTOR_SLOTS) away[a.slot] = put_away(p.pose);
  });
  parts.each([&](const ActorPart& part, ecs::Mut<engine::Visibility> visible) {
    if (part.actor >= ACTOR_SLOTS || part.kind < model::RifleBody || part.kind > model::SlingC) return;
    visible.set_if_neq(away[part.actor] ? engine::Visibility::Hidden : engine::Visibility::Inherited);
  });
}

}  // namespace actors::world_rifle
