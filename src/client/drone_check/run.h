#pragma once

#include <string>
#include <vector>

#include "client/drone_check/drone.h"
#include "engine/ecs/ecs.h"

// The drone check's systems: the frame count, the staging of each shot, the stills with their records,
// and the report that ends the run.
namespace drone_check {

// With "--drone-check DIR": the folder, the valley map offline, the forced skin, the check clock and the
// three systems. `Settings` must be in place.
void install(ecs::App& app, const std::vector<std::string>& args);

// Pre-update, after the input collection: one more frame.
void count(ecs::ResMut<DroneCheck> check);

// Update, after the presentation and the drone skins' presenter, before the drones and actors are drawn:
// the fresh match at the set-up, the drone models' loading and readiness, then both drones, their skins
// and the world camera as the shot of the frame places them.
void direct(ecs::World& world);

// Post-update, after the transforms: the still and record of each shot's capture frame, then the finish.
void capture(ecs::World& world);

// Once the shots are over (or the models never came): waits for the stills, writes the report and ends
// the run with its verdict.
void finish(ecs::World& world);

}  // namespace drone_check
