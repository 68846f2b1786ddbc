/*
 * Drives the check inside the running game: `count` numbers the frames, `direct` stages the world
 * for the current one, and `capture` measures it and requests the still once transforms are
 * propagated. They share the `DroneCheck` resource, whose `ready_at` divides loading from shooting
 * and whose `wait_from` starts the wait for the files. After the last shot both `direct` and
 * `capture` call `finish` each frame until it writes the report and sends the exit; `done` then
 * turns them into no-ops.
 */
#include "client/drone_check/run.h"

#include <chrono>
#include <cstdlib>

#include "base/anim_check/look.h"
#include "base/fatal/fatal.h"
#include "client/actors/animate.h"
#include "client/cargo/cargo.h"
#include "client/check_frame/frame.h"
#include "client/play/camera.h"
#include "client/play/input.h"
#include "client/skins/presenters.h"
#include "client/play/records.h"
#include "client/play/session.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"
#include "client/skins/skins.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace drone_check {

namespace {

constexpr std::uint8_t OBJECTIVE_STANCE = 1;

std::string scene_of(std::size_t skin) { return gltf::scene_path(cargo::model_path(skin), 0); }

// Polls with a zero wait, so the frame is not held up by a parse still running. A parse that ended
// without a scene never counts, and the run then ends by the time-out.
bool parsed(const std::shared_future<gltf::Parsed>& parse) {
  return parse.valid() && parse.wait_for(std::chrono::seconds(0)) == std::future_status::ready && parse.get().scene != nullptr;
}

void release_buttons(simulation::FighterInput& in) {
  in.crouch = in.walk = in.jump = in.fire = in.scope = in.reload = in.swap = 0;
}

// Written only when open, so that what watches the view state sees no change every frame.
void close_menu(ecs::World& world) {
  if (world.resource<ViewState>().menu_open) world.resource_mut<ViewState>()->menu_open = false;
}

// The controls of the local offline match, standing still and looking along `yaw`.
void hold_controls(ecs::World& world, float yaw) {
  simulation::FighterInput& in = world.resource_mut<Controls>()->frame_input;
  in.move_right = in.move_forward = 0.0f;
  in.yaw = yaw;
  in.pitch = 0.0f;
  in.drone_mode = OBJECTIVE_STANCE;
  release_buttons(in);
  close_menu(world);
}

simulation::Fighter fresh_fighter(glm::vec3 feet, float yaw) {
  simulation::Fighter f;
  f.feet = feet;
  f.yaw = yaw;
  return f;
}

// The fresh offline match on the valley map, live, with both fighters far from where the drones pose.
void set_up(ecs::World& world) {
  simulation::Simulation sim = simulation::Simulation::create(world.resource<world::Arena>(), false, MapId::Valley);
  // The match is put straight into its active phase with a full clock, so no earlier phase has to
  // be played through.
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = LIVE_ROUND_SECONDS;
  sim.elapsed = MATCH_CLOCK;
  sim.fighters[0] = fresh_fighter(FIGHTER_A_FEET, 0.0f);
  sim.fighters[1] = fresh_fighter(FIGHTER_B_FEET, FIGHTER_B_YAW);
  world.insert_resource(std::move(sim));
  Controls& controls = *world.resource_mut<Controls>();
  // An offline duel already under way is kept; any other kind of session is replaced by one.
  if (play::session_kind(controls) != play::SessionKind::OfflineDuel) play::start_session(controls, play::OfflineDuelSession{});
  controls.match_started = true;
  controls.in_play = true;
  hold_controls(world, 0.0f);
}

// The four model files' parses, asked for once; each scene's assets held once its parse is in.
void load_models(ecs::World& world, DroneCheck& check) {
  gltf::SceneLoader& loader = world.resource_mut<gltf::SceneLoader>().bypass();
  const gltf::EmbeddedFiles& files = world.resource<gltf::EmbeddedFiles>();
  // Requests are repeated each frame until there is one parse per skin; from then on the list is
  // left alone.
  if (check.model_handles.size() != cargo::DRONE_SKIN_COUNT) {
    check.model_handles.clear();
    for (std::size_t skin = 0; skin < cargo::DRONE_SKIN_COUNT; ++skin)
      if (const std::shared_future<gltf::Parsed>* job = gltf::request_scene(loader, files, scene_of(skin))) check.model_handles.push_back(*job);
    check.scene_handles.assign(cargo::DRONE_SKIN_COUNT, nullptr);
  }
  engine::Assets& assets = world.resource_mut<engine::Assets>().bypass();
  for (std::size_t skin = 0; skin < check.model_handles.size(); ++skin) {
    // Skips scenes already held and parses still running, so the `get` below does not block and
    // each scene is taken once.
    if (check.scene_handles[skin] || !parsed(check.model_handles[skin])) continue;
    check.scene_handles[skin] = gltf::hold_scene_assets(assets, *check.model_handles[skin].get().scene, loader.assets[scene_of(skin)]);
  }
}

// Loaded files are not enough: the visuals must have been spawned from them too. Drones and rotors
// are tested for equality, so a surplus also keeps the run waiting, while bindings need only reach
// their minimum.
bool drones_ready(ecs::World& world, const DroneCheck& check) {
  if (check.model_handles.size() != cargo::DRONE_SKIN_COUNT) return false;
  for (std::size_t skin = 0; skin < cargo::DRONE_SKIN_COUNT; ++skin)
    if (!parsed(check.model_handles[skin]) || !check.scene_handles[skin]) return false;
  return world.query<const cargo::DroneVisual>().count() == EXPECTED_DRONES &&
         world.query<const cargo::DroneRotor>().count() == EXPECTED_ROTORS &&
         world.query<const cargo::DroneMaterialBinding>().count() >= LEAST_BINDINGS;
}

// Sets pose, timers and order outright, so that no shot inherits them from the one before.
void pose_drone(simulation::Drone& d, glm::vec3 position, float yaw, float emp) {
  d.cooldowns = {};
  d.stun = emp;
  d.stagger = d.exposed = d.spawn_protection = 0.0f;
  d.position = position;
  d.yaw = yaw;
  d.velocity = glm::vec3(0.0f);
  d.order = simulation::DroneOrder::Guard;
  d.active = true;
  d.hidden = false;
}

void stage(ecs::World& world, const DroneCheck& check, const ShotAt& at) {
  const Shot& shot = SHOTS[at.shot];
  simulation::Simulation& sim = *world.resource_mut<simulation::Simulation>();
  // Phase and clocks are put back on every staged frame, so the round does not run out during the
  // sequence and `elapsed` reads the same in each still.
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = LIVE_ROUND_SECONDS;
  sim.elapsed = MATCH_CLOCK;
  sim.fighters[0].feet = FIGHTER_A_FEET;
  sim.fighters[1].feet = FIGHTER_B_FEET;
  for (simulation::Fighter& f : sim.fighters) {
    f.health = simulation::SPAWN_HEALTH;
    f.scope = 0;
  }
  // Only drone A ever gets an EMP time; drone B is always posed with 0.
  pose_drone(sim.drones[0], shot.drone_a, shot.yaw_a, emp_timer(at.shot, at.within));
  pose_drone(sim.drones[1], shot.drone_b, shot.yaw_b, 0.0f);
  if (world.has_resource<skins::PresentedDroneSkins>()) {
    // Copied first so that only the pair changes and the resource's other contents stay;
    // `set_if_neq` then skips the write when the pair is already right.
    skins::PresentedDroneSkins want = world.resource<skins::PresentedDroneSkins>();
    want.pair = shown_skins(shot, check.model);
    world.resource_mut<skins::PresentedDroneSkins>().set_if_neq(want);
  }
  hold_controls(world, shot.yaw_a);
  // The view direction runs from the camera to the target, so a shot's two points must not
  // coincide.
  const math::Transform place{shot.camera, anim_check::look_along(shot.target - shot.camera), glm::vec3(1.0f)};
  world.query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>>().each([&](ecs::Mut<math::Transform> t, ecs::Mut<engine::Camera> c) {
    t.set_if_neq(place);
    // A camera whose projection is not a perspective is left as it is. The value is read through
    // `get` and written only when it differs.
    if (const auto* p = std::get_if<render::Perspective>(&c.get().camera.projection); p && p->fov_y != shot.fov_y)
      std::get<render::Perspective>(c->camera.projection).fov_y = shot.fov_y;
  });
  // The weapon's camera is switched off so that it adds nothing to the stills; nothing here turns
  // it on again.
  world.query<engine::Camera, ecs::With<view::GunCamera>>().each([](ecs::Mut<engine::Camera> c) {
    if (c.get().camera.active) c->camera.active = false;
  });
}

// Whether a descendant of `root` with a mesh was drawn in the frame.
bool drawn_below(ecs::World& world, ecs::Entity root) {
  std::vector<ecs::Entity> pending;
  if (const ecs::Children* children = world.get<ecs::Children>(root)) pending = children->list;
  // Walks the tree with its own list and stops at the first drawn mesh. Children are followed even
  // when their parent has no mesh or was not drawn; the root itself is not tested.
  while (!pending.empty()) {
    const ecs::Entity e = pending.back();
    pending.pop_back();
    const engine::ViewVisibility* seen = world.get<engine::ViewVisibility>(e);
    if (world.has<engine::Mesh3d>(e) && seen && seen->visible) return true;
    if (const ecs::Children* children = world.get<ecs::Children>(e))
      pending.insert(pending.end(), children->list.begin(), children->list.end());
  }
  return false;
}

Seen measure(ecs::World& world) {
  Seen seen;
  const std::vector<ecs::Entity> drones = world.query<ecs::Entity, ecs::With<cargo::DroneVisual>>().entities();
  seen.drone_entities = drones.size();
  for (const ecs::Entity d : drones) seen.visible_drones += drawn_below(world, d) ? 1 : 0;
  seen.rotors = world.query<const cargo::DroneRotor>().count();
  seen.blur_discs = world.query<const cargo::RotorBlur>().count();
  world.query<const cargo::DroneAirframe>().each([&](const cargo::DroneAirframe& a) {
    // A number past the last skin is clamped to a valid one: with four skins, 7 is recorded as 3.
    seen.airframes.push_back(static_cast<DroneSkin>(std::min<std::uint8_t>(a.skin, cargo::DRONE_SKIN_COUNT - 1)));
  });
  return seen;
}

// The shot frame of this frame: none before the settling ends.
std::optional<std::uint32_t> shot_frame(const DroneCheck& check) {
  // Ready at frame 200, the settling lasts through 223 and frame 224 is sequence frame 0. The test
  // also keeps the unsigned subtraction below from wrapping.
  if (!check.ready_at || check.frame < *check.ready_at + SETTLE_FRAMES) return std::nullopt;
  return check.frame - (*check.ready_at + SETTLE_FRAMES);
}

}  // namespace

void install(ecs::App& app, const std::vector<std::string>& args) {
  std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  if (!dir) return;
  // The settings must exist already because they are overridden below.
  if (!app.world().has_resource<Settings>()) fatal::end("--drone-check is installed after the settings");
  // The drones stand where the shots put them, unsmoothed.
  app.world().remove_resource<cargo::PresentedDrones>();
  Settings& settings = app.world().resource_mut<Settings>().bypass();
  settings.map = MapId::Valley;
  settings.practice = false;
  // With practice off and all three connections cleared, the settings leave only the local offline
  // match.
  settings.connect.reset();
  settings.deathmatch_connect.reset();
  settings.hunt_connect.reset();
  DroneCheck check;
  check.dir = std::move(*dir);
  check.model = forced_model(std::getenv(std::string(MODEL_VARIABLE).c_str()));
  app.insert_resource(std::move(check));
  app.add_systems(ecs::PreUpdate, ecs::systems(count).after(&play::collect_input));
  // Runs after the systems that present the match and the offline skins, so that its own camera
  // and skins are the ones that stay, and before the animation, which then works from the staged
  // drones.
  app.add_systems(ecs::Update, ecs::systems(direct)
                                   .after(&play::presentation)
                                   .after(&skins::present_offline_drones)
                                   .before(&cargo::animate)
                                   .before(&actors::animate));
  // Waits for the propagation so that the transforms staged in this frame have reached the drones'
  // child nodes.
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

// Counts before the update stage, so `direct` and `capture` see the same number within a frame.
void count(ecs::ResMut<DroneCheck> check) { ++check.bypass().frame; }

void direct(ecs::World& world) {
  DroneCheck& check = world.resource_mut<DroneCheck>().bypass();
  if (check.frame < SET_UP_FRAME || check.done) return;
  // The counter rises by one a frame, so this equality holds exactly once.
  if (check.frame == SET_UP_FRAME) set_up(world);
  load_models(world, check);
  close_menu(world);
  world.resource_mut<Settings>().bypass().practice = false;
  // Readiness is recorded once and not withdrawn if the counts change later. It is tested before
  // the deadline, so drones that become ready at frame 690 itself still count.
  if (!check.ready_at && drones_ready(world, check)) check.ready_at = check.frame;
  if (!check.ready_at && check.frame >= LOAD_DEADLINE) {
    check.timed_out = true;
    check.timeout_reason = std::string(TIMEOUT_REASON);
    // With `timed_out` set, `finish` reports in this same call without waiting for files.
    finish(world);
    return;
  }
  const std::optional<std::uint32_t> s = shot_frame(check);
  if (!s) return;
  const std::optional<ShotAt> at = shot_at(*s);
  if (!at) {
    finish(world);
    return;
  }
  stage(world, check, *at);
}

void capture(ecs::World& world) {
  DroneCheck& check = world.resource_mut<DroneCheck>().bypass();
  if (check.frame < SET_UP_FRAME || check.done || check.timed_out) return;
  const std::optional<std::uint32_t> s = shot_frame(check);
  if (!s) return;
  const std::optional<ShotAt> at = shot_at(*s);
  if (!at) {
    finish(world);
    return;
  }
  const Shot& shot = SHOTS[at->shot];
  // One still per shot, on its chosen frame: the first shot's is taken at sequence frame 30, which
  // leaves the pose time to settle.
  if (at->within != shot.capture_at || check.taken[at->shot]) return;
  const skins::PresentedDroneSkins* presented = world.get_resource<skins::PresentedDroneSkins>();
  // The record is judged against the skins presented at this moment, not against the shot table.
  const std::array<DroneSkin, 2> on_show{skins::presented_drone_skin(presented, 0), skins::presented_drone_skin(presented, 1)};
  check.taken[at->shot] = true;
  // Measured in the frame whose still is requested just below, so the record and the picture
  // describe the same moment.
  check.captures.push_back(capture_record(shot, measure(world), on_show));
  check_frame::queue_check_shot(*world.resource_mut<engine::Screenshots>(), check.dir, shot.file, OPTION, check.stills);
}

void finish(ecs::World& world) {
  DroneCheck& check = world.resource_mut<DroneCheck>().bypass();
  if (check.done) return;
  // Only the first call sets the start. The wait is measured in frames from there, so being called
  // twice in a frame does not shorten it.
  if (!check.wait_from) check.wait_from = check.frame;
  bool all_named = true;
  const std::vector<std::string> files = record_files(check.captures, all_named);
  // A record without a file name keeps this false, so the run waits until the deadline and then
  // reports the files as incomplete.
  const bool on_disk = all_named && check_frame::stills_on_disk(check.dir, files);
  const Finish step = finish_step(check.frame, *check.wait_from, check.timed_out, on_disk);
  if (step.step == FinishStep::Wait) return;
  const engine::Adapter* adapter = world.get_resource<engine::Adapter>();
  // Without adapter details the renderer text is made from a default value, so the report is still
  // written.
  const render::AdapterInfo info = adapter && adapter->info ? *adapter->info : render::AdapterInfo{};
  const report_json::Value value = report(check, step.files_complete, check_frame::renderer_text(info));
  check_frame::write_report(check.dir, value, OPTION);
  check.done = true;
  // The exit status comes from the same verdict as the report's `all_pass`: success when it holds,
  // otherwise error 1.
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(all_pass(check, step.files_complete) ? ecs::AppExit::success()
                                                                                              : ecs::AppExit::error(1));
}

}  // namespace drone_check
