/*
 * Moves the drawn shuttle car to the centre computed from the simulation's tick, skipping the
 * write when it already stands there.
 */
#include "client/play/shuttle_drive.h"

#include "game/maps/shuttle.h"

namespace play {

void drive_shuttle_car(ecs::Res<simulation::Simulation> sim, ecs::Query<math::Transform, ecs::With<maps::ShuttleCar>> cars) {
  const glm::vec3 centre = maps::shuttle_car_centre(sim->tick, !sim->fixed_spawns);
  cars.each([&](ecs::Mut<math::Transform> at) {
    if (at.get().translation != centre) at->translation = centre;
  });
}

}  // namespace play
