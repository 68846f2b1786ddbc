/*
 * Plays a scripted duel inside the running client, one script step a frame, and records stills of
 * it. Each frame direct advances the shared frame count in KnifeCheck and writes the script's
 * inputs, and capture later reads the same count, so a still and its entry belong to the same
 * script time. On frames with no still due, capture checks whether the run can end, then writes
 * the report and sends the exit event once.
 */
#include "client/knife_check/run.h"

#include "client/check_frame/frame.h"
#include "client/knife_check/script.h"
#include "client/play/input.h"
#include "client/play/records.h"
#include "client/play/session.h"
#include "client/preferences/run_settings.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace knife_check {

namespace {

// Script time 0: a fresh duel on the player's map, the rival left to the script, the controls at rest.
void set_up(ecs::World& world) {
  Settings& settings = *world.resource_mut<Settings>();
  const world::Arena arena = world.resource<world::Arena>();
  simulation::Simulation sim = simulation::Simulation::create(arena, true, settings.map, false);
  sim.fighters[0].pitch = START_PITCH;
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = PHASE_SECONDS;
  // Read before the simulation is moved into the world; the controls get this yaw and the same
  // pitch, so the first input does not turn the fighter.
  const float yaw = sim.fighters[0].yaw;
  world.insert_resource(std::move(sim));
  settings.practice = true;
  ViewState& view = *world.resource_mut<ViewState>();
  view.seat = 0;
  view.menu_open = false;
  Controls& controls = *world.resource_mut<Controls>();
  if (play::session_kind(controls) != play::SessionKind::OfflineDuel) play::start_session(controls, play::OfflineDuelSession{});
  simulation::FighterInput& in = controls.frame_input;
  in.move_right = in.move_forward = 0.0f;
  in.yaw = yaw;
  in.pitch = START_PITCH;
  in.drone_mode = OBJECTIVE_STANCE;
  in.crouch = in.walk = in.jump = in.fire = in.scope = in.reload = in.swap = 0;
}

// Runs on every frame from RIVAL_FROM, so any drift or velocity the simulation gave the rival is
// overwritten, and its place follows the local fighter.
void place_rival(simulation::Simulation& sim, std::uint32_t d) {
  const RivalPlace place = rival_place(sim.fighters[0], d);
  simulation::Fighter& rival = sim.fighters[1];
  rival.feet = place.feet;
  rival.velocity = glm::vec3(0.0f);
  rival.yaw = place.yaw;
  rival.pitch = 0.0f;
  if (rival.health == 0) rival.health = 1;
  rival.knife_out = true;
  rival.swap_timer = 0.0f;
  for (const std::uint32_t throw_at : RIVAL_THROWS)
    if (d == throw_at) {
      // Only the cooldown and the throw count change, as after a throw; no knife is added to the
      // simulation here.
      rival.throw_cooldown = RIVAL_THROW_CYCLE;
      ++rival.knives_thrown;
    }
}

void press(simulation::FighterInput& in, const Step& step) {
  switch (step.input) {
    case Input::Knife: in.swap = 1; break;
    case Input::Fire: in.fire = 1; break;
    case Input::Pitch: in.pitch = step.pitch; break;
  }
}

void report_when_done(ecs::World& world, KnifeCheck& check) {
  const bool on_disk = check_frame::stills_on_disk(check.dir, check.files);
  // Waits for REPORT_FROM in any case, then for the files, but no longer than GIVE_UP_AT. Giving
  // up leaves on_disk false, so that report fails.
  if (check.frame < REPORT_FROM || (!on_disk && check.frame < GIVE_UP_AT)) return;
  check.reported = true;
  const bool ok = passed(on_disk, check.files, check.states);
  report_json::Object report;
  report["passed"] = ok;
  report["files"] = report_json::Array(check.files.begin(), check.files.end());
  report["states"] = check.states;
  check_frame::write_report(check.dir, report, OPTION);
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(ok ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

}  // namespace

void install(ecs::App& app, const std::vector<std::string>& args) {
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  if (!dir) return;
  KnifeCheck check;
  check.dir = *dir;
  app.insert_resource(std::move(check));
  // Running after collect_input lets the script's values replace what the player's devices gave
  // that frame.
  app.add_systems(ecs::PreUpdate, ecs::systems(direct).after(&play::collect_input));
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void direct(ecs::World& world) {
  KnifeCheck& check = world.resource_mut<KnifeCheck>().write();
  ++check.frame;
  if (check.frame < SCRIPT_START) return;
  const std::uint32_t d = check.frame - SCRIPT_START;
  // Comes before the steps, because it puts the controls at rest and would wipe out inputs due on
  // the same frame.
  if (d == 0) set_up(world);
  if (d >= RIVAL_FROM) place_rival(*world.resource_mut<simulation::Simulation>(), d);
  Controls& controls = *world.resource_mut<Controls>();
  for (const Step& step : steps_at(d)) press(controls.frame_input, step);
}

void capture(ecs::World& world) {
  KnifeCheck& check = world.resource_mut<KnifeCheck>().write();
  if (check.reported) return;
  // The count is unsigned, so before SCRIPT_START the subtraction would wrap to a huge script
  // time.
  const Still* still = check.frame >= SCRIPT_START ? still_at(check.frame - SCRIPT_START) : nullptr;
  if (!still) {
    report_when_done(world, check);
    return;
  }
  const std::string file = std::string(still->name) + ".png";
  // Taken in the frame the shot is queued, so the entry describes the simulation state the still
  // shows.
  check.states.push_back(still_entry(file, world.resource<simulation::Simulation>()));
  check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().write(), check.dir, file, OPTION, check.files);
}

}  // namespace knife_check
