/*
 * Runs a scripted sequence of stills over the live game and turns the result into a report and an
 * exit status. Each frame count advances the clock, direct stages the current row of STILLS and
 * sends its event, and capture records the row's still after the transforms have settled. All
 * three share PyroCheck: ready_at opens the sequence, next_at is the frame of the current row's
 * event, still is the row and fired tells whether its event went out. Once the rows are through,
 * or the scene was not ready in time, direct calls finish until the report is written.
 */
#include "client/pyro_check/pyro_check.h"

#include <cmath>

#include "base/anim_check/look.h"
#include "base/fatal/fatal.h"
#include "base/math/transform.h"
#include "client/actors/animate.h"
#include "client/cargo/cargo.h"
#include "client/check_frame/frame.h"
#include "client/play/camera.h"
#include "client/play/input.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/pyro/pyro.h"
#include "client/view/records.h"
#include "client/wreck/kit.h"
#include "client/wreck/scatter.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace pyro_check {

namespace {

using report_json::Array;
using report_json::Object;
using report_json::Value;

constexpr float FOV_SQUEEZE = 0.75f;  // the 4:3 view's height over its width
// Zero-based bounds of the Down rows in STILLS, kept by hand: a row inserted before or among them
// moves these too.
constexpr std::size_t FIRST_DOWN_ROW = 3;
constexpr std::size_t LAST_DOWN_ROW = 8;
// Added to the row index, so the clangs of rows 1 and 2 get seeds 8 and 9. The Down rows share one
// seed instead, so their stills show moments of the same explosion.
constexpr std::uint64_t CLANG_SEED_BASE = 7;
constexpr std::uint64_t DOWN_SEED = 11;
constexpr std::uint64_t ROCKET_SEED = 5;
constexpr std::uint64_t FLIGHT_ID_BASE = 900;
constexpr std::uint8_t WRECK_SKIN = 0;  // razor
constexpr float DOWN_SCALE = 1.0f;
constexpr std::uint64_t ROCKET_SIDE = 1;
constexpr std::size_t DRONE_A = 0, DRONE_B = 1;
constexpr std::uint16_t FULL_HEALTH = 100;
constexpr float PHASE_TIMER = 90.0f;
constexpr float IDLE_COOLDOWN = 99.0f;  // drone B never acts
constexpr std::uint8_t DRONE_STANCE = 1;
constexpr std::uint8_t SCOPE_UP = 1;
constexpr float PI = 3.14159265f;
constexpr std::string_view REVIEW =
    "Compare with concept art/Drone and texture update: drone damage 1 (clang), damage 2-3 (fireball), destroyed (wreck).";

// Null when the record is not an object or lacks the key. The pointer reaches into the record and
// lives no longer than it.
const Value* member(const Value& record, std::string_view key) {
  const auto* object = std::get_if<Object>(&record.v);
  if (!object) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

bool text_is(const Value* v, std::string_view want) {
  const auto* s = v ? std::get_if<std::string>(&v->v) : nullptr;
  return s && *s == want;
}

// A non-negative JSON integer of at least `least`.
bool integer_at_least(const Value* v, std::uint64_t least) {
  if (!v) return false;
  if (const auto* u = std::get_if<std::uint64_t>(&v->v)) return *u >= least;
  // The sign is tested before the cast: -1 would otherwise turn into 2^64 - 1 and pass any
  // minimum.
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return *i >= 0 && static_cast<std::uint64_t>(*i) >= least;
  return false;
}

// Replaces the whole input of the frame, so keys and mouse movement collected earlier in the frame
// do not disturb the staged view.
void reset_controls(Controls& controls, float yaw) {
  simulation::FighterInput& in = controls.frame_input;
  in = simulation::FighterInput{};
  in.yaw = yaw;
  in.drone_mode = DRONE_STANCE;
}

// Reads first and takes mutable access only where a value must change, because direct calls this
// on every frame from the set-up on.
void take_offline(ecs::World& world) {
  if (world.resource<view::ViewState>().menu_open) world.resource_mut<view::ViewState>()->menu_open = false;
  if (world.resource<Settings>().practice) world.resource_mut<Settings>()->practice = false;
}

bool scene_ready(ecs::World& world) {
  const wreck::WreckKit& kit = world.resource<wreck::WreckKit>();
  return kit.models[WRECK_SKIN].has_value() && world.query<const cargo::DroneRotor>().count() >= READY_ROTORS;
}

// Repeated on each frame of a row, from its event to its clearing, so that whatever the simulation
// moved or changed in between is put back. The edits go through bypass and are announced by one
// set_changed at the end.
void stage_row(ecs::World& world, const PyroCheck& check, const StillRow& row) {
  const ViewRow& v = view_row(row.view);
  ecs::Mut<simulation::Simulation> sim_mut = world.resource_mut<simulation::Simulation>();
  simulation::Simulation& sim = sim_mut.bypass();
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = PHASE_TIMER;
  simulation::Fighter& local = sim.fighters[0];
  local.health = FULL_HEALTH;
  // The fighter is stood under the camera: an eye height of 2.3 puts the feet at 0.7.
  local.feet = v.eye - glm::vec3(0.0f, EYE_ABOVE_FEET, 0.0f);
  local.scope = row.view == PyroView::ScopedView ? SCOPE_UP : 0;
  sim.fighters[1].health = FULL_HEALTH;
  sim.fighters[1].feet = FAR_FIGHTER_AT;
  sim.drones[DRONE_A].active = false;
  simulation::Drone& b = sim.drones[DRONE_B];
  b.cooldowns.fill(IDLE_COOLDOWN);
  b.position = DRONE_AT;
  b.velocity = glm::vec3(0.0f);
  b.yaw = drone_yaw(v.eye);
  b.stun = 0.0f;
  b.stagger = 0.0f;
  b.order = simulation::DroneOrder::Guard;
  // In the event frame fired is still false here, because fire_event runs after this, so a Down
  // row's burst finds the drone standing. From the next frame on it is inactive, until the event
  // frame of the following row brings it back.
  b.active = !(down_row(check.still) && check.fired);
  sim_mut.set_changed();
}

// Must follow stage_row, which sets the yaw read here. A Flight row has no burst and gets a single
// rocket instead; a None row sends nothing but is marked as fired all the same.
void fire_event(ecs::World& world, PyroCheck& check, const StillRow& row) {
  const float yaw = world.resource<simulation::Simulation>().drones[DRONE_B].yaw;
  if (std::optional<pyro::Burst> burst = burst_of(check.still, yaw)) world.resource_mut<ecs::Events<pyro::Burst>>()->send(*burst);
  if (row.event == PyroEvent::Flight) {
    simulation::Simulation& sim = *world.resource_mut<simulation::Simulation>();
    sim.rockets.clear();
    simulation::Rocket rocket;
    rocket.owner = ROCKET_SIDE;
    rocket.serial = FLIGHT_ID_BASE + check.still;
    rocket.position = ROCKET_FLIGHT_AT;
    rocket.velocity = ROCKET_FLIGHT_VELOCITY;
    sim.rockets.push_back(rocket);
  }
  check.fired = true;
}

void place_cameras(ecs::World& world, const ViewRow& v) {
  const math::Transform at{v.eye, anim_check::look_along(v.target - v.eye), glm::vec3(1.0f)};
  const float fov = vertical_fov(v.half_angle);
  world.query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>>().each(
      [&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
        transform.set_if_neq(at);
        // Compared through get and written only on a difference, so an unchanged camera is not
        // marked as changed. Exact comparison is enough, since the same half-angle yields the same
        // value each frame.
        if (const auto* p = std::get_if<render::Perspective>(&camera.get().camera.projection); p && p->fov_y != fov)
          std::get<render::Perspective>(camera->camera.projection).fov_y = fov;
      });
  world.query<engine::Camera, ecs::With<view::GunCamera>>().each([](ecs::Mut<engine::Camera> camera) {
    if (camera.get().camera.active) camera->camera.active = false;
  });
}

template <class C>
void despawn_all(ecs::World& world) {
  // Entities are gathered first because despawning inside the query would alter what it walks
  // over. The alive test covers an entity that went already as the descendant of an earlier one.
  std::vector<ecs::Entity> gone;
  world.query<ecs::Entity, ecs::With<C>>().each([&](ecs::Entity e) { gone.push_back(e); });
  for (const ecs::Entity e : gone)
    if (world.alive(e)) world.despawn_recursive(e);
}

// Two frames after a row's still: no rockets, sprites, sparks, flares or wreck pieces are left.
void clear_row(ecs::World& world, PyroCheck& check) {
  world.resource_mut<simulation::Simulation>()->rockets.clear();
  despawn_all<pyro::Particle>(world);
  despawn_all<pyro::Shard>(world);
  despawn_all<pyro::Flare>(world);
  despawn_all<wreck::Piece>(world);
  ++check.still;
  // Counted from the clearing frame; until then direct returns early and stages nothing.
  check.next_at = check.frame + NEXT_EVENT_AFTER_CLEAR;
  check.fired = false;
}

}  // namespace

// Indexed by the enum's value, so EVENT_NAMES has to keep the order of PyroEvent; view_row relies
// on the same for VIEWS.
std::string_view event_name(PyroEvent event) { return EVENT_NAMES[static_cast<std::size_t>(event)]; }

const ViewRow& view_row(PyroView view) { return VIEWS[static_cast<std::size_t>(view)]; }

// Scales the tangent, not the angle: a half-angle of 45 degrees has tangent 1, which gives 2
// atan(0.75), about 73.7 degrees.
float vertical_fov(float half_angle) { return 2.0f * std::atan(FOV_SQUEEZE * std::tan(half_angle)); }

bool down_row(std::size_t row) { return row >= FIRST_DOWN_ROW && row <= LAST_DOWN_ROW; }

float drone_yaw(glm::vec3 eye) { return std::atan2(-(eye.x - DRONE_AT.x), -(eye.z - DRONE_AT.z)); }

std::optional<pyro::Burst> burst_of(std::size_t still, float yaw) {
  const StillRow& row = STILLS[still];
  const ViewRow& v = view_row(row.view);
  switch (row.event) {
    case PyroEvent::Clang: return pyro::Burst{pyro::Burst::HullHit{CLANG_AT, v.eye, DRONE_AT, still + CLANG_SEED_BASE}};
    case PyroEvent::Down: {
      // A turn about the vertical axis by the yaw plus half a turn. The quaternion takes half the
      // angle: yaw 0 gives w near 0 and y = 1.
      const float a = yaw + PI;
      const glm::quat turn(std::cos(0.5f * a), 0.0f, std::sin(0.5f * a), 0.0f);  // w, x, y, z
      return pyro::Burst{pyro::Burst::DroneDown{WRECK_SKIN, DRONE_AT, glm::vec3(0.0f), DOWN_SCALE, DOWN_SEED, turn}};
    }
    case PyroEvent::Rocket: return pyro::Burst{pyro::Burst::Blast{ROCKET_BLAST_AT, ROCKET_SEED}};
    case PyroEvent::None:
    case PyroEvent::Flight: return std::nullopt;
  }
  return std::nullopt;
}

// Works out ahead the frames that direct and capture reach step by step, so the two must use the
// same constants. With ready = 100, row 0 has its event at 130, its still at 150 and its clearing
// at 152, and row 1 starts at 172.
std::array<RowFrames, STILL_COUNT> schedule(std::uint32_t ready) {
  std::array<RowFrames, STILL_COUNT> out{};
  std::uint32_t event = ready + FIRST_EVENT_AFTER_READY;
  for (std::size_t i = 0; i < STILL_COUNT; ++i) {
    const std::uint32_t still = event + STILLS[i].frames_after;
    out[i] = RowFrames{event, still, still + CLEARED_AFTER_STILL};
    event = out[i].cleared + NEXT_EVENT_AFTER_CLEAR;
  }
  return out;
}

// The checks below read "file", "event", "particles" and "wreck_pieces" back by name, so a renamed
// key has to change there too.
Value capture_record(const StillRow& row, std::uint64_t particles, std::uint64_t pieces) {
  Object o;
  o["file"] = row.file;
  o["event"] = event_name(row.event);
  o["frames_after_event"] = row.frames_after;
  o["particles"] = particles;
  o["wreck_pieces"] = pieces;
  return o;
}

// Only None rows are exempt; a Flight row needs a sprite as well, though it sends no burst. A
// record without an event is held to the same minimum. No records at all count as true, which
// report makes up for by checking their number.
bool bursts_drew(std::span<const Value> captures) {
  for (const Value& c : captures)
    if (!text_is(member(c, "event"), event_name(PyroEvent::None)) && !integer_at_least(member(c, "particles"), 1)) return false;
  return true;
}

// Looks at Down rows alone: 9 pieces pass and 8 fail, while a clang with none is fine.
bool wrecks_drew(std::span<const Value> captures) {
  for (const Value& c : captures)
    if (text_is(member(c, "event"), event_name(PyroEvent::Down)) && !integer_at_least(member(c, "wreck_pieces"), MIN_WRECK_PIECES))
      return false;
  return true;
}

std::vector<std::string> capture_files(std::span<const Value> captures) {
  std::vector<std::string> files;
  for (const Value& c : captures) {
    const Value* file = member(c, "file");
    const auto* name = file ? std::get_if<std::string>(&file->v) : nullptr;
    // A record without a file name names no still: the folder itself, never a regular file.
    files.push_back(name && !name->empty() ? *name : std::string("."));
  }
  return files;
}

Value report(const PyroCheck& check, bool files_complete, std::string renderer) {
  const bool bursts = bursts_drew(check.captures);
  const bool wrecks = wrecks_drew(check.captures);
  Object o;
  // The size test matters after a time-out or a cut-short run, when the rules over the records can
  // hold for want of records.
  o["all_passed"] = !check.timed_out && wrecks && check.captures.size() == STILL_COUNT && bursts && files_complete;
  o["timed_out"] = check.timed_out;
  o["captures"] = Array(check.captures.begin(), check.captures.end());
  o["files_complete"] = files_complete;
  o["bursts_drew"] = bursts;
  o["wrecks_drew"] = wrecks;
  o["renderer"] = std::move(renderer);
  o["visual_review_required"] = REVIEW;
  return o;
}

void install(ecs::App& app, const std::vector<std::string>& args) {
  // Without the option there is no folder and the app is left as it was.
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  if (!dir) return;
  if (!app.world().has_resource<Settings>()) fatal::end("--pyro-check is installed after the settings");
  Settings& settings = app.world().resource_mut<Settings>().bypass();
  settings.map = MapId::Courtyard;
  settings.practice = false;
  settings.connect.reset();
  settings.deathmatch_connect.reset();
  settings.hunt_connect.reset();
  PyroCheck check;
  check.dir = *dir;
  app.insert_resource(std::move(check));
  app.add_systems(ecs::PreUpdate, ecs::systems(count).after(&play::collect_input));
  // Coming after presentation lets the staged cameras have the last word. Coming before ignite
  // lets a burst be turned into sprites in the frame it is sent, which the frame counts in STILLS
  // build on.
  app.add_systems(ecs::Update, ecs::systems(direct)
                                   .after(&play::presentation)
                                   .before(&actors::animate)
                                   .before(&cargo::animate)
                                   .before(&pyro::ignite)
                                   .before(&wreck::prepare));
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void count(ecs::ResMut<PyroCheck> check) { ++check->frame; }

void direct(ecs::World& world) {
  PyroCheck& check = world.resource_mut<PyroCheck>().bypass();
  if (check.frame < SET_UP_FRAME || check.done) return;
  // Equality is enough to do this once, as the clock moves by one per frame. The match is replaced
  // by a fresh one, with practice off and already in its active phase.
  if (check.frame == SET_UP_FRAME) {
    const world::Arena arena = world.resource<world::Arena>();
    simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::Courtyard);
    sim.phase = simulation::MatchPhase::Active;
    sim.timer = PHASE_TIMER;
    world.insert_resource(std::move(sim));
    reset_controls(*world.resource_mut<Controls>(), 0.0f);
  }
  take_offline(world);
  world.resource_mut<wreck::WreckKit>()->wanted[WRECK_SKIN] = true;
  // Readiness is latched: once ready_at is set the scene is not asked again, and the first event
  // follows 30 frames later.
  if (!check.ready_at && scene_ready(world)) {
    check.ready_at = check.frame;
    check.next_at = check.frame + FIRST_EVENT_AFTER_READY;
  }
  if (!check.ready_at) {
    if (check.frame >= READY_DEADLINE) {
      check.timed_out = true;
      // With timed_out set, finish does not wait for files and reports in this same frame.
      finish(world);
    }
    return;
  }
  if (check.still >= STILL_COUNT) {
    finish(world);
    return;
  }
  if (check.frame < check.next_at) return;
  const StillRow& row = STILLS[check.still];
  const ViewRow& v = view_row(row.view);
  // 0 in the event frame. The test above keeps the unsigned difference from wrapping.
  const std::uint32_t n = check.frame - check.next_at;
  stage_row(world, check, row);
  if (!check.fired) fire_event(world, check, row);
  reset_controls(*world.resource_mut<Controls>(), std::atan2(-(v.target.x - v.eye.x), -(v.target.z - v.eye.z)));
  place_cameras(world, v);
  // By now still and next_at belong to the next row after this call, so it comes last.
  if (n >= row.frames_after + CLEARED_AFTER_STILL) clear_row(world, check);
}

void capture(ecs::World& world) {
  PyroCheck& check = world.resource_mut<PyroCheck>().bypass();
  if (!check.ready_at || check.done || check.still >= STILL_COUNT || check.frame < check.next_at) return;
  const StillRow& row = STILLS[check.still];
  // Equality gives one still per row; direct clears the row two frames later, so the scene is
  // still standing here.
  if (check.frame - check.next_at != row.frames_after) return;
  // The pilot sprite has a PilotLight and no Particle, so it does not help an empty burst to pass.
  const std::uint64_t particles = world.query<const pyro::Particle>().count();
  const std::uint64_t pieces = world.query<const wreck::Piece>().count();
  check.captures.push_back(capture_record(row, particles, pieces));
  // The old still of an earlier run goes first, so that only this run's still can count as on disk.
  check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), check.dir, row.file, OPTION, check.taken);
}

void finish(ecs::World& world) {
  PyroCheck& check = world.resource_mut<PyroCheck>().bypass();
  if (check.done) return;
  // Set on the first call only, so the disk wait runs from the first attempt although direct calls
  // again each frame.
  if (!check.wait_from) check.wait_from = check.frame;
  const bool on_disk = check_frame::stills_on_disk(check.dir, capture_files(check.captures));
  // Gives up after 300 frames; the report is then written with files_complete false, and the run
  // fails.
  if (!on_disk && check.frame < *check.wait_from + DISK_WAIT_FRAMES && !check.timed_out) return;
  const engine::Adapter* adapter = world.get_resource<engine::Adapter>();
  const render::AdapterInfo info = adapter && adapter->info ? *adapter->info : render::AdapterInfo{};
  const Value out = report(check, on_disk, check_frame::renderer_text(info));
  check_frame::write_report(check.dir, out, OPTION);
  check.done = true;
  // Read back from the report itself, so the exit status cannot disagree with the written verdict.
  const bool passed = std::get<bool>(std::get<Object>(out.v).at("all_passed").v);
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

}  // namespace pyro_check
