#include "client/play/autopilot.h"

#include <cmath>

namespace play {

std::pair<float, float> look_at(const simulation::Fighter& from, const simulation::Fighter& to) {
  const glm::vec3 d = simulation::chest_point(to) - simulation::eye_point(from);
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  // A view looks along -Z turned by yaw about +Y: yaw = atan2(-x, -z).
  return {std::atan2(-d.x, -d.z), std::atan2(d.y, flat)};
}

void steer(CaptureAutopilot& pilot, const simulation::Simulation& sim, const world::Arena& arena, std::size_t seat,
           simulation::FighterInput& input, float dt) {
  const simulation::Fighter& me = sim.fighters[seat];
  const simulation::Fighter& rival = sim.fighters[1 - seat];
  const auto [yaw, pitch] = look_at(me, rival);
  input.yaw = yaw;
  input.pitch = pitch;
  input.move_forward = 0.0f;
  input.move_right = 0.0f;
  if (me.health == 0 || rival.health == 0) return;
  // A rival out of sight in a room is a frozen copy: keep looking until the room shows it.
  if (!rival.hidden && arena.line_of_sight(simulation::eye_point(me), simulation::chest_point(rival))) return;
  pilot.walked += dt;
  // A wall on this side: try the other way for a while.
  if (pilot.walked > AUTOPILOT_TURN_AFTER) {
    pilot.walked = -AUTOPILOT_TURN_AFTER;
    pilot.side = -pilot.side;
  }
  input.move_right = pilot.side;
}

void drive_capture_autopilot(ecs::ResMut<CaptureAutopilot> pilot, ecs::Res<simulation::Simulation> sim,
                             ecs::Res<world::Arena> arena, ecs::Res<ViewState> view, ecs::ResMut<Controls> controls,
                             ecs::Res<ecs::Time> time) {
  if (view->menu_open || controls.get().watch) return;
  steer(pilot.bypass(), *sim, *arena, view->seat == 1 ? 1 : 0, controls->frame_input, time->delta_secs());
}

}  // namespace play
