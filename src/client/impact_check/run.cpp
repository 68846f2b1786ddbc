/*
 * Drives a two-phase staged duel from a frame counter and ends the app with a pass or fail status.
 * In each frame direct advances the counter and stages or fires, observe_shot collects the shots
 * of the fixed steps, and capture counts particles, queues stills and finally writes the report.
 * The three share the ImpactCheck resource, and their order matters: capture relies on the counter
 * direct has already advanced. Phase 1 reuses the target that phase 0 stored.
 */
#include "client/impact_check/run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "client/check_frame/frame.h"
#include "client/effects/effects.h"
#include "client/impact_check/impact.h"
#include "client/play/input.h"
#include "client/play/records.h"
#include "client/play/session.h"
#include "client/play/tick.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"
#include "game/simulation/geometry.h"
#include "game/world/arena.h"

namespace impact_check {

namespace {

using report_json::Object;
using report_json::Value;

constexpr float MIN_AIM_LENGTH = 0.001f;
constexpr std::uint32_t STAGE_FRAME = 0;
constexpr int NO_SPOT_STATUS = 2;

Value vector_value(glm::vec3 v) { return report_json::Array{Value(v.x), Value(v.y), Value(v.z)}; }

// JSON has no NaN or infinity, so such a range becomes null.
Value finite_or_null(float x) { return std::isfinite(x) ? Value(x) : Value(); }

glm::vec3 eye_of(const simulation::Fighter& f) {
  return f.feet + glm::vec3(0.0f, f.crouched ? CROUCHED_EYE : STANDING_EYE, 0.0f);
}

// The phase's duel: the shooter at its fixed spawn aiming at the phase's point, the rival on the spot.
void stage_phase(ecs::World& world, std::uint32_t phase) {
  const world::Arena& arena = world.resource<world::Arena>();
  auto settings = world.resource_mut<Settings>();
  // Each phase starts from a new simulation, so damage and spent rounds from the miss do not carry
  // over into the hit.
  simulation::Simulation sim = simulation::Simulation::create(arena, true, settings->map);
  const glm::vec3 s = sim.fighters[0].feet;
  // Holds the spot found in phase 0; the search below replaces it only in that phase, so both
  // shots are aimed around the same place.
  glm::vec3 p = world.resource<ImpactCheck>().target;
  if (phase == 0) {
    const std::optional<glm::vec3> spot = find_spot(arena, s);
    if (!spot) {
      // _Exit need not flush the stdio buffers and runs no destructors, so both streams are
      // flushed by hand before it.
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", NO_SPOT_MESSAGE);
      std::fflush(stderr);
      std::_Exit(NO_SPOT_STATUS);
    }
    p = *spot;
  }
  simulation::Fighter rival{};
  rival.grounded = false;  // every field the phase does not set is zero
  rival.feet = p;
  rival.yaw = simulation::yaw_toward(s.x - p.x, s.z - p.z);
  rival.health = simulation::SPAWN_HEALTH;
  rival.reserve = simulation::SPAWN_RESERVE;
  rival.magazine = simulation::SPAWN_MAGAZINE;
  sim.fighters[1] = rival;
  // The miss aims at the ground beside the rival, the hit 1.2 above its feet.
  const glm::vec3 aim = phase == 0 ? miss_point(s, p) : p + glm::vec3(0.0f, CHEST_HEIGHT, 0.0f);
  simulation::Fighter& shooter = sim.fighters[0];
  // Needs the shooter's final stance, since eye_of lowers the eye for a crouched fighter.
  const Look look = look_at(eye_of(shooter), aim);
  shooter.yaw = look.yaw;
  shooter.pitch = look.pitch;
  // Raises an unscoped shooter to 1 and leaves a higher value as it is.
  shooter.scope = std::max<std::uint8_t>(shooter.scope, 1);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = PHASE_SECONDS;
  world.insert_resource(std::move(sim));
  settings->practice = true;
  auto view = world.resource_mut<view::ViewState>();
  view->menu_open = false;
  view->seat = 0;
  auto controls = world.resource_mut<Controls>();
  if (play::session_kind(*controls) != play::SessionKind::OfflineDuel) play::start_session(*controls, play::OfflineDuelSession{});
  // The input repeats the yaw and pitch just given to the fighter, so the two agree on the aim.
  // Its fire field is left alone here and set by direct at phase frame 50.
  simulation::FighterInput input;
  input.yaw = look.yaw;
  input.pitch = look.pitch;
  input.drone_mode = 1;
  controls->frame_input = input;
  auto check = world.resource_mut<ImpactCheck>();
  check->shooter = s;
  // Stores the ground spot rather than the aim point, because phase 1 places the rival from it and
  // the report measures its range to it.
  check->target = p;
}

void take_still(ecs::World& world, ImpactCheck& check, std::uint32_t phase, std::uint32_t still) {
  check_frame::queue_check_shot(*world.resource_mut<engine::Screenshots>(), check.dir, still_name(phase, still), OPTION,
                                check.files);
}

// Called from capture in each frame from 360 on until the report is written. Stills complete by
// frame 400 still wait for 420; if one is missing at 660, the report is written with "passed"
// false.
void report(ecs::World& world) {
  ImpactCheck& check = *world.resource_mut<ImpactCheck>();
  const bool on_disk = check_frame::stills_on_disk(check.dir, check.files);
  if (!report_due(check.frame, on_disk)) return;
  const bool ok = on_disk && passed(check.shots, check.particles);
  report_json::Array files(check.files.begin(), check.files.end());
  report_json::Array particles(check.particles.begin(), check.particles.end());
  Object o;
  o["files"] = std::move(files);
  o["particles"] = std::move(particles);
  o["passed"] = ok;
  o["range"] = finite_or_null(glm::distance(check.shooter, check.target));
  o["shooter"] = vector_value(check.shooter);
  o["shots"] = check.shots;
  o["target"] = vector_value(check.target);
  check_frame::write_report(check.dir, o, OPTION);
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(ok ? ecs::AppExit::success() : ecs::AppExit::error(1));
  // Stops capture from writing a second report if more frames run before the app exits.
  check.reported = true;
}

}  // namespace

// Frame 120 gives phase 0, frame 0; frame 239 gives phase 0, frame 119; frame 290 gives phase 1,
// frame 50. Frames 119 and 360 give none.
std::optional<PhaseFrame> phase_frame(std::uint32_t frame) {
  if (frame < FIRST_PHASE_FRAME || frame >= PHASES_END) return std::nullopt;
  const std::uint32_t q = frame - FIRST_PHASE_FRAME;
  return PhaseFrame{q / PHASE_FRAMES, q % PHASE_FRAMES};
}

bool report_due(std::uint32_t frame, bool stills_on_disk) {
  return stills_on_disk ? frame >= REPORT_FRAME : frame >= DEADLINE_FRAME;
}

Look look_at(glm::vec3 eye, glm::vec3 point) {
  const glm::vec3 d = point - eye;
  // The lower bound keeps the division defined when eye and point coincide; the pitch is then
  // asin(0) = 0.
  const float length = std::max(glm::length(d), MIN_AIM_LENGTH);
  // Rounding could push the ratio just past 1, where asin returns NaN, hence the clamp. An eye at
  // 1.6256 looking at a chest at 1.2 from 70 m away gets a pitch of about -0.006 radians.
  return Look{simulation::yaw_toward(d.x, d.z), std::asin(std::clamp(d.y / length, -1.0f, 1.0f))};
}

Value shot_record(const simulation::event::Shot& shot, const simulation::Fighter& shooter) {
  Object o;
  o["player"] = std::uint64_t{shot.shooter};
  // Damage done to a drone does not count as a hit, so passed accepts only a shot that hurt a
  // fighter.
  o["hit"] = shot.dealt_damage && !shot.struck_drone;
  o["end"] = vector_value(shot.to);
  o["range"] = finite_or_null(glm::distance(eye_of(shooter), shot.to));
  return o;
}

void install(ecs::App& app, const std::vector<std::string>& args) {
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  // Without a folder no resource or system is added, so a normal run pays nothing for the check.
  if (!dir) return;
  ImpactCheck check;
  check.dir = *dir;
  app.insert_resource(std::move(check));
  // Running after collect_input lets the staged aim and the fire press overwrite what that system
  // wrote in the same frame.
  app.add_systems(ecs::PreUpdate, ecs::systems(direct).after(&play::collect_input));
  app.add_systems(ecs::FixedUpdate, ecs::systems(observe_shot).after(&play::tick));
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void direct(ecs::World& world) {
  std::uint32_t& frame = world.resource_mut<ImpactCheck>()->frame;
  // Counted before use, so the first update is frame 1 and capture sees the same number later in
  // the frame.
  ++frame;
  const std::optional<PhaseFrame> at = phase_frame(frame);
  if (!at) return;
  if (at->frame == FIRE_FRAME) world.resource_mut<Controls>()->frame_input.fire = 1;
  else if (at->frame == STAGE_FRAME) stage_phase(world, at->phase);
}

void observe_shot(ecs::Res<simulation::Simulation> sim, ecs::ResMut<ImpactCheck> check) {
  for (const simulation::SimEvent& event : sim->events) {
    const auto* shot = std::get_if<simulation::event::Shot>(&event);
    if (!shot) continue;
    // A shooter index past 1 borrows fighter 0's eye for the range, which keeps the array access
    // in bounds; the record still carries the original index.
    check->shots.push_back(shot_record(*shot, sim->fighters[shot->shooter < 2 ? shot->shooter : 0]));
  }
}

void capture(ecs::World& world) {
  const ImpactCheck& seen = world.resource<ImpactCheck>();
  if (seen.frame < FIRST_PHASE_FRAME || seen.reported) return;
  // From here on the frame lies in 120..359, so phase_frame has a value to dereference.
  if (seen.frame >= PHASES_END) return report(world);
  const PhaseFrame at = *phase_frame(seen.frame);
  // Before phase frame 50 the unsigned subtraction wraps to a huge number that is not in the
  // table. At frame 53 the difference is 3, found at index 1, which becomes still 2.
  const std::uint32_t* after = std::find(std::begin(FRAMES_AFTER_SHOT), std::end(FRAMES_AFTER_SHOT), at.frame - FIRE_FRAME);
  const bool aim = at.frame == AIM_FRAME;
  if (!aim && (at.frame <= FIRE_FRAME || after == std::end(FRAMES_AFTER_SHOT))) return;
  ImpactCheck& check = *world.resource_mut<ImpactCheck>();
  // Taken once per phase, one frame after the shot, so particles[0] belongs to the miss and
  // particles[1] to the hit.
  if (at.frame == FIRE_FRAME + FRAMES_AFTER_SHOT[0]) {
    std::uint64_t count = 0;
    world.query<const effects::Particle>().each([&](const effects::Particle&) { ++count; });
    check.particles.push_back(count);
  }
  take_still(world, check, at.phase, aim ? 0 : std::uint32_t(after - std::begin(FRAMES_AFTER_SHOT)) + 1);
}

}  // namespace impact_check
