#pragma once

#include "base/math/transform.h"
#include "client/maps/shuttle.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"

namespace play {

// Update: places night_shuttle's drawn car where its collider stands for the simulation's tick (at
// rest while spawns are fixed), so the carriage and the collider move together. Only the translation
// is written, and only when it differs.
void drive_shuttle_car(ecs::Res<simulation::Simulation> sim, ecs::Query<math::Transform, ecs::With<maps::ShuttleCar>> cars);

}  // namespace play
