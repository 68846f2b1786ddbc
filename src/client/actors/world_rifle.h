#pragma once

// The rifle every figure carries, as the figure's own rifle pieces: put away (hidden) while the figure's
// hands have let go of it, shown otherwise. A fallen figure keeps the rifle as it held it at death.

#include "client/actors/actor.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace actors::world_rifle {

inline constexpr float AWAY_ABOVE = 0.5f;  // of the pose's hands-released weight

bool put_away(const poses::FigurePose& pose);

// Every frame, after `actors::animate`: the rifle pieces (parts 34 .. 43) of each figure hidden while its
// rifle is put away; body parts are left alone.
void follow(ecs::Query<const Actor, const ActorPose> actors, ecs::Query<const ActorPart, engine::Visibility> parts);

}  // namespace actors::world_rifle
