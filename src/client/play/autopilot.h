#pragma once

#include <optional>

#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "game/world/arena.h"

// The capture run's stand-in for the player's hands: in a duel (offline or in a room) it steps the local fighter out of
// cover until the rival is in sight and keeps the view on the rival, so the stills show the match; in a deathmatch
// or hunt the rival is the nearest other fighter on show; in the warm-up range or a survival run it stands and
// watches the nearest live drone.
namespace play {

struct CaptureAutopilot {
  float side = 1.0f;      // the way it strafes: +1 right, -1 left
  float walked = 0.0f;    // seconds strafed this way
};

inline constexpr float AUTOPILOT_TURN_AFTER = 2.5f;

// The look at the rival's chest from the local eye (yaw, pitch).
std::pair<float, float> look_at(const simulation::Fighter& from, const simulation::Fighter& to);

// One frame: writes the local fighter's movement and look at `rival` into the frame input.
void steer(CaptureAutopilot& pilot, const simulation::Fighter& me, const simulation::Fighter& rival,
           const world::Arena& arena, simulation::FighterInput& input, float dt);

// In a deathmatch or hunt: the nearest other fighter that is shown and alive, none without one.
std::optional<simulation::Fighter> nearest_other_fighter(const LocalDeathmatch& match, glm::vec3 from);

// One frame of walking sideways, turning back after a while: out from behind cover.
void step_aside(CaptureAutopilot& pilot, simulation::FighterInput& input, float dt);
// Some drone of the range or the survival run is live.
bool drones_up(const Controls& controls);
// A warm-up range or a survival run is set up: its drones are what the capture run films.
bool drone_run(const Controls& controls);
// In the warm-up range or a survival run still going: the nearest live drone in sight from `from`, none
// without one.
std::optional<glm::vec3> nearest_range_drone(const Controls& controls, const world::Arena& arena, glm::vec3 from);

// Pre-update system, after input collection; runs only while the resource exists.
void drive_capture_autopilot(ecs::ResMut<CaptureAutopilot> pilot, ecs::Res<simulation::Simulation> sim,
                             ecs::Res<world::Arena> arena, ecs::Res<ViewState> view, ecs::ResMut<Controls> controls,
                             ecs::Res<ecs::Time> time);

}  // namespace play
