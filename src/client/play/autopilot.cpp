#include "client/play/autopilot.h"

#include <cmath>
#include <tuple>

#include "client/deathmatch_play/views.h"

namespace play {

namespace {

std::pair<float, float> look_toward(glm::vec3 eye, glm::vec3 point) {
  const glm::vec3 d = point - eye;
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  // A view looks along -Z turned by yaw about +Y: yaw = atan2(-x, -z).
  return {std::atan2(-d.x, -d.z), std::atan2(d.y, flat)};
}

}  // namespace

std::pair<float, float> look_at(const simulation::Fighter& from, const simulation::Fighter& to) {
  return look_toward(simulation::eye_point(from), simulation::chest_point(to));
}

bool drone_run(const Controls& controls) { return controls.warmup.active != 0 || controls.survival.active != 0; }

std::optional<glm::vec3> nearest_range_drone(const Controls& controls, const world::Arena& arena, glm::vec3 from) {
  const std::vector<warmup::Drone>* drones = nullptr;
  if (controls.warmup.active != 0) drones = &controls.warmup.drones;
  else if (controls.survival.active != 0 && controls.survival.over == 0) drones = &controls.survival.drones;
  if (!drones) return std::nullopt;
  std::optional<glm::vec3> best;
  for (const warmup::Drone& d : *drones) {
    if (d.live == 0 || !arena.line_of_sight(from, d.position)) continue;
    if (!best || glm::distance(d.position, from) < glm::distance(*best, from)) best = d.position;
  }
  return best;
}

void steer(CaptureAutopilot& pilot, const simulation::Fighter& me, const simulation::Fighter& rival,
           const world::Arena& arena, simulation::FighterInput& input, float dt) {
  const auto [yaw, pitch] = look_at(me, rival);
  input.yaw = yaw;
  input.pitch = pitch;
  input.move_forward = 0.0f;
  input.move_right = 0.0f;
  if (me.health == 0 || rival.health == 0) return;
  // A rival out of sight in a room is a frozen copy: keep looking until the room shows it.
  if (!rival.hidden && arena.line_of_sight(simulation::eye_point(me), simulation::chest_point(rival))) return;
  step_aside(pilot, input, dt);
}

void step_aside(CaptureAutopilot& pilot, simulation::FighterInput& input, float dt) {
  pilot.walked += dt;
  // A wall on this side: try the other way for a while.
  if (pilot.walked > AUTOPILOT_TURN_AFTER) {
    pilot.walked = -AUTOPILOT_TURN_AFTER;
    pilot.side = -pilot.side;
  }
  input.move_right = pilot.side;
}

bool drones_up(const Controls& controls) {
  const std::vector<warmup::Drone>& drones = controls.warmup.active != 0 ? controls.warmup.drones : controls.survival.drones;
  for (const warmup::Drone& d : drones)
    if (d.live != 0) return true;
  return false;
}

void drive_capture_autopilot(ecs::ResMut<CaptureAutopilot> pilot, ecs::Res<simulation::Simulation> sim,
                             ecs::Res<world::Arena> arena, ecs::Res<ViewState> view, ecs::ResMut<Controls> controls,
                             ecs::Res<ecs::Time> time) {
  if (view->menu_open || controls.get().watch()) return;
  if (const LocalDeathmatch* match = controls.get().deathmatch()) {
    // The mirrored duel's side 1 is the last frag's rival kept out of sight (or nobody, far below).
    const std::optional<simulation::Fighter> rival = nearest_other_fighter(*match, sim->fighters[0].feet);
    if (rival) steer(pilot.bypass(), sim->fighters[0], *rival, *arena, controls->frame_input, time->delta_secs());
    return;
  }
  const std::size_t seat = view->seat == 1 ? 1 : 0;
  const simulation::Fighter& me = sim->fighters[seat];
  if (drone_run(controls.get())) {
    // The drones are the play: the view stays as the run placed it until one is in sight, stepping
    // aside while drones are up but hidden. (The rival is parked far overhead, out of the run.)
    const glm::vec3 eye = simulation::eye_point(me);
    simulation::FighterInput& input = controls->frame_input;
    input.move_forward = 0.0f;
    input.move_right = 0.0f;
    if (const std::optional<glm::vec3> drone = nearest_range_drone(controls.get(), *arena, eye))
      std::tie(input.yaw, input.pitch) = look_toward(eye, *drone);
    else if (me.health != 0 && drones_up(controls.get()))
      step_aside(pilot.bypass(), input, time->delta_secs());  // out from behind the cover the drones hide behind
    return;
  }
  steer(pilot.bypass(), sim->fighters[seat], sim->fighters[1 - seat], *arena, controls->frame_input, time->delta_secs());
}

std::optional<simulation::Fighter> nearest_other_fighter(const LocalDeathmatch& match, glm::vec3 from) {
  std::optional<simulation::Fighter> best;
  for (const std::optional<simulation::Fighter>& view : deathmatch_play::crowd_views(match)) {
    if (!view || view->hidden || view->health == 0) continue;
    if (!best || glm::distance(view->feet, from) < glm::distance(best->feet, from)) best = view;
  }
  return best;
}

}  // namespace play
