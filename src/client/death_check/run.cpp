/*
 * Stages a scripted run of kills frame by frame, films each fall and ends the program with a
 * verdict. A frame passes through four systems: direct advances the frame counter and sets up the
 * duel, observe_shot records what the simulation fired, frame_camera fixes the view, and capture
 * takes stills once transforms are final. They share the DeathCheck resource, whose frame number
 * decides what each step does. Its per-case fields are reset when a case is staged, while captures
 * and shots pile up over the whole run for the report.
 */
#include "client/death_check/death_check.h"

#include <cmath>
#include <system_error>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/anim_check/look.h"
#include "base/fatal/fatal.h"
#include "client/actors/actor.h"
#include "client/actors/animate.h"
#include "client/check_frame/frame.h"
#include "client/play/input.h"
#include "client/play/camera.h"
#include "client/play/session.h"
#include "client/play/tick.h"
#include "client/preferences/run_settings.h"
#include "game/actors/death.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace death_check {

namespace {

using report_json::Object;
using simulation::Fighter;

Fighter placed_fighter(glm::vec3 feet, float yaw, bool scoped, bool crouched) {
  Fighter f{};
  f.grounded = false;  // every field the case does not set is zero
  f.feet = feet;
  f.yaw = yaw;
  f.pitch = 0.0f;
  f.health = simulation::SPAWN_HEALTH;
  f.reserve = simulation::SPAWN_RESERVE;
  f.magazine = simulation::SPAWN_MAGAZINE;
  f.scope = scoped ? 1 : 0;
  f.crouched = crouched;
  return f;
}

// The case's duel, both fighters placed, the match live; the client's state that goes with it.
void stage_case(ecs::World& world, const Case& c) {
  // Runs on case frame 0, before pin_rival in the same frame. Replacing the simulation and the
  // reactions whole keeps a body, a score or a timer from one case out of the next.
  const world::Arena& arena = world.resource<world::Arena>();
  simulation::Simulation sim = simulation::Simulation::create(arena, false, static_cast<MapId>(0));
  sim.fighters[0] = placed_fighter(SHOOTER_FEET, SHOOTER_YAW, true, false);
  sim.fighters[1] = placed_fighter(RIVAL_FEET, RIVAL_YAW, false, c.crouched);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = PHASE_SECONDS;
  world.insert_resource(std::move(sim));
  world.insert_resource(actors::death::DeathReactions{});
  world.resource_mut<Settings>()->practice = true;
  auto view = world.resource_mut<view::ViewState>();
  view->seat = 0;
  view->menu_open = false;
  auto controls = world.resource_mut<Controls>();
  // The session is started only if an offline duel is not already running, so later cases carry on
  // in the same one.
  if (play::session_kind(*controls) != play::SessionKind::OfflineDuel) play::start_session(*controls, play::OfflineDuelSession{});
  // A fresh input clears the fire press of the previous case; the aim set here is what the
  // gameplay shot uses at the kill frame.
  simulation::FighterInput input;
  input.yaw = SHOOTER_YAW;
  input.pitch = SHOOTER_PITCH;
  input.drone_mode = 1;
  controls->frame_input = input;
  auto check = world.resource_mut<DeathCheck>();
  check->settled_pose.clear();
  // Captures and shots are left alone here, because the report judges them over all cases
  // together.
  check->taken = {};
  check->victim_dead = false;
  check->respawned = false;
}

// The cosmetic reaction fixture: the reaction the tick writes for a rifle kill, then the round over.
void write_kill(ecs::World& world, const Case& c) {
  // This path goes round the simulation's damage code, so reaction, health, phase, winner, score
  // and timer must all be set here to agree with each other.
  actors::death::FighterDeath death;
  death.reaction = actors::death::ReactionRecord{0, 0.0f, c.direction, std::uint8_t(c.headshot ? 1 : 0), actors::death::NO_SECOND};
  world.resource_mut<actors::death::DeathReactions>()->fighters[1] = death;
  auto sim = world.resource_mut<simulation::Simulation>();
  sim->fighters[1].health = 0;
  sim->phase = simulation::MatchPhase::RoundOver;
  sim->winner = 0;
  // The round is the shooter's, as after a real kill: the banner's score counts it.
  sim->scores[0] = simulation::support::saturating_increment(sim->scores[0]);
  sim->timer = ROUND_OVER_SECONDS;
}

// The rival kept on its spot while it lives; whether it died and came back.
void pin_rival(ecs::World& world, const Case& c) {
  // Has two latches: health 0 sets victim_dead, and the first living frame after that sets
  // respawned. As direct calls this before the kill, victim_dead turns true no earlier than the
  // frame after it, case frame 21.
  auto check = world.resource_mut<DeathCheck>();
  Fighter& rival = world.resource_mut<simulation::Simulation>()->fighters[1];
  if (rival.health == 0) {
    check->victim_dead = true;
    return;
  }
  rival.feet = RIVAL_FEET;
  rival.yaw = RIVAL_YAW;
  // Only the first life crouches. The rival that comes back must stand, since a crouch would
  // shorten the body that the respawn still measures.
  rival.crouched = c.crouched && !check->victim_dead;
  if (check->victim_dead) check->respawned = true;
}

// The rival's figure: its fall, and its drawn parts in child order.
struct Rival {
  Fall fall;
  std::vector<PartSample> parts;
  std::uint64_t visible = 0;
};

// Normalising the three columns takes the scale out, as quat_cast expects a pure rotation. A
// column of length zero would turn into NaN here.
glm::quat rotation_of(const glm::mat4& m) {
  const glm::mat3 axes(glm::normalize(glm::vec3(m[0])), glm::normalize(glm::vec3(m[1])), glm::normalize(glm::vec3(m[2])));
  return glm::quat_cast(axes);
}

// Gives none while no actor holds slot 1; the stage then stays untaken and is tried again in the
// next frame.
std::optional<Rival> find_rival(ecs::World& world) {
  std::optional<Rival> found;
  world.query<ecs::Entity, const actors::Actor, const actors::ActorPose>().each(
      [&](ecs::Entity e, const actors::Actor& actor, const actors::ActorPose& pose) {
        if (actor.slot != 1 || found) return;
        Rival r;
        // Without a ragdoll the fall keeps its defaults, which means that no death reaction is
        // running.
        if (pose.ragdoll) {
          r.fall = Fall{true, pose.ragdoll->time, pose.ragdoll->fall.frames.size(), pose.ragdoll->head_hit != 0};
        }
        if (const auto* children = world.get<ecs::Children>(e)) {
          for (const ecs::Entity child : children->list) {
            const auto* global = world.get<ecs::GlobalTransform>(child);
            // Children without a mesh or a global transform are not body parts to measure. The
            // child order is kept because pose_unchanged compares the parts in order.
            if (!global || !world.has<engine::Mesh3d>(child)) continue;
            r.parts.push_back(PartSample{child, global->translation(), rotation_of(global->matrix)});
            const auto* seen = world.get<engine::ViewVisibility>(child);
            if (seen && seen->visible) ++r.visible;
          }
        }
        found = std::move(r);
      });
  return found;
}

void take_still(ecs::World& world, DeathCheck& check, const std::string& name, std::vector<std::string>& taken) {
  check_frame::queue_check_shot(*world.resource_mut<engine::Screenshots>(), check.dir, name, OPTION, taken);
}

// One stage still of the current case, when one is due.
void stage_still(ecs::World& world, const CaseFrame& at) {
  // The taken flags limit each stage to one still per case, although due_stage may name the same
  // stage for many frames.
  const std::optional<Rival> rival = find_rival(world);
  if (!rival) return;
  DeathCheck& check = *world.resource_mut<DeathCheck>();
  const std::optional<Stage> stage = due_stage(at.frame, rival->fall, check.respawned);
  if (!stage || check.taken[static_cast<std::size_t>(*stage)]) return;
  Capture c;
  c.case_index = at.index;
  c.stage = *stage;
  c.fall = rival->fall;
  c.health = world.resource<simulation::Simulation>().fighters[1].health;
  c.measure = measure(rival->parts, rival->visible);
  // Only the held still is compared with the settled pose, so the settled one has to come first in
  // the same case. Other stages count as unchanged.
  c.pose_unchanged = *stage != Stage::Held || pose_unchanged(rival->parts, check.settled_pose);
  check.taken[static_cast<std::size_t>(*stage)] = true;
  if (*stage == Stage::Settled) check.settled_pose = rival->parts;
  check.captures.push_back(capture_record(c));
  // This list is thrown away: the report reads the still names back from the capture records,
  // while clip frames keep their own list in clip_files.
  std::vector<std::string> names;
  take_still(world, check, still_name(at.index, *stage), names);
}

// Checks the stills that were recorded, not how many there should be: with no captures and no clip
// it is true. The missing records are caught by all_passed.
bool files_on_disk(const DeathCheck& check) {
  if (check.clip && !check_frame::stills_on_disk(check.dir, check.clip_files)) return false;
  for (const std::optional<std::string>& file : record_files(check.captures))
    if (!file || !check_frame::stills_on_disk(check.dir, {*file})) return false;
  return true;
}

// Called in each frame from 1180 on, and returns without effect until the files are there or frame
// 1420 is reached. At that deadline the report is written with files_complete false, and the run
// fails.
void report(ecs::World& world) {
  DeathCheck& check = *world.resource_mut<DeathCheck>();
  const bool complete = files_on_disk(check);
  if (!report_due(check.frame, complete)) return;
  const bool headshot = simulated_headshot(check.shots);
  const bool passed = all_passed(complete, headshot, check.captures);
  const engine::Adapter* adapter = world.get_resource<engine::Adapter>();
  Object o;
  o["all_passed"] = passed;
  o["captures"] = check.captures;
  o["expected_captures"] = EXPECTED_CAPTURES;
  o["files_complete"] = complete;
  o["renderer"] = check_frame::renderer_text(adapter && adapter->info ? *adapter->info : render::AdapterInfo{});
  o["shots"] = check.shots;
  o["simulated_headshot"] = headshot;
  o["visual_review_required"] = REVIEW_NOTE;
  check_frame::write_report(check.dir, o, OPTION);
  // The exit code carries the verdict, 0 for passed and 1 for failed, and is sent after the report
  // is written.
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
  // Stops capture from writing a second report if more frames run before the program ends.
  check.reported = true;
}

}  // namespace

// Without an output directory for the option nothing is installed, and the program runs as usual.
void install(ecs::App& app, const std::vector<std::string>& args) {
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  if (!dir) return;
  DeathCheck check;
  check.dir = *dir;
  // The search starts at 1 to pass over the program's own name.
  for (std::size_t i = 1; i < args.size(); ++i) check.clip = check.clip || args[i] == CLIP_OPTION;
  if (check.clip) {
    std::error_code error;
    std::filesystem::create_directories(*dir / CLIP_DIR, error);
    // A directory that already exists is no error for create_directories, so a run can be repeated
    // into the same place.
    if (error) fatal::end(CLIP_DIR_MESSAGE, error.message());
  }
  app.insert_resource(std::move(check));
  // Running after collect_input makes the aim and fire press written by direct the later word on
  // this frame's input.
  app.add_systems(ecs::PreUpdate, ecs::systems(direct).after(&play::collect_input));
  app.add_systems(ecs::FixedUpdate, ecs::systems(observe_shot).after(&play::tick));
  // The camera system also corrects the rival's crouch, so it must come before animate poses the
  // figure from it.
  app.add_systems(ecs::Update, ecs::systems(frame_camera).after(&play::presentation).before(&actors::animate));
  // Parts are measured from global transforms, which are those of this frame only after
  // propagation.
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void direct(ecs::World& world) {
  // The counter goes up before it is used, and the other systems read the same value later in the
  // frame. Frame 340, for example, is frame 20 of the second case: 340 - 120 = 220, which is 200 +
  // 20.
  std::uint32_t& frame = world.resource_mut<DeathCheck>()->frame;
  ++frame;
  const std::optional<CaseFrame> at = case_frame(frame);
  if (!at) return;
  const Case& c = CASES[at->index];
  if (at->frame == 0) stage_case(world, c);
  pin_rival(world, c);
  if (at->frame != KILL_FRAME) return;
  if (c.gameplay) world.resource_mut<Controls>()->frame_input.fire = 1;
  else write_kill(world, c);
}

void observe_shot(ecs::Res<simulation::Simulation> sim, ecs::ResMut<DeathCheck> check) {
  for (const simulation::SimEvent& event : sim->events) {
    const auto* shot = std::get_if<simulation::event::Shot>(&event);
    if (!shot) continue;
    // The clamp only keeps the victim lookup 1 - player inside the two fighters; the record below
    // carries the shooter as fired.
    const std::uint8_t player = shot->shooter < 2 ? shot->shooter : 0;
    // A shot that struck a drone is no hit on the rival, and a headshot counts only together with
    // a hit.
    const bool hit = shot->dealt_damage && !shot->struck_drone;
    const bool dead = sim->fighters[1 - player].health == 0;
    check->shots.push_back(shot_record(Shot{shot->shooter, hit, shot->headshot && hit, dead, shot->from, shot->to}));
  }
}

void frame_camera(ecs::Res<DeathCheck> check, ecs::ResMut<simulation::Simulation> sim,
                  ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> world_cameras,
                  ecs::Query<engine::Camera, ecs::With<view::GunCamera>> gun_cameras) {
  const std::optional<CaseFrame> at = case_frame(check->frame);
  if (at && !check->victim_dead && sim.get().fighters[1].health != 0) {
    const bool crouched = CASES[at->index].crouched;
    // Puts the case's posture back after the simulation has ticked, and only while the rival is
    // alive, so a falling body is not touched. The write is skipped when nothing differs.
    if (sim.get().fighters[1].crouched != crouched) sim->fighters[1].crouched = crouched;
  }
  const math::Transform placed{CAMERA_AT, anim_check::look_along(CAMERA_ALONG), glm::vec3(1.0f)};
  world_cameras.each([&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
    transform.set_if_neq(placed);
    if (const auto* p = std::get_if<render::Perspective>(&camera.get().camera.projection); p && p->fov_y != CAMERA_FOV)
      std::get<render::Perspective>(camera->camera.projection).fov_y = CAMERA_FOV;
  });
  // The gun cameras are switched off so that the first-person weapon is not drawn into the stills.
  gun_cameras.each([&](ecs::Mut<engine::Camera> camera) {
    if (camera.get().camera.active) camera->camera.active = false;
  });
}

void capture(ecs::World& world) {
  const std::uint32_t frame = world.resource<DeathCheck>().frame;
  if (frame < FIRST_CASE_FRAME || world.resource<DeathCheck>().reported) return;
  if (frame >= CASES_END) {
    if (frame >= REPORT_FRAME) report(world);
    return;
  }
  // The checks above leave only frames 120 to 1119, all of which belong to a case, so the optional
  // holds a value.
  const CaseFrame at = *case_frame(frame);
  DeathCheck& check = *world.resource_mut<DeathCheck>();
  // Case frames 10 to 105 become clip frames 000 to 095; the kill at case frame 20 is therefore
  // clip frame 010.
  if (check.clip && at.index == 0 && at.frame >= CLIP_FIRST && at.frame < CLIP_FIRST + CLIP_FRAMES)
    take_still(world, check, clip_name(at.frame - CLIP_FIRST), check.clip_files);
  stage_still(world, at);
}

}  // namespace death_check
