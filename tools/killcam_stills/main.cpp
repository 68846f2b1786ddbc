// killcam_stills DIR: draws the kill-cam and the spectator camera headless through the game's systems
// (the kit, actors::animate, actors::killcam::drive, the effects, actors::spectate::drive) and writes
// DIR/killcam-lead-in.png (through the killer's eyes at the victim), DIR/killcam-flight.png (the tracer
// closing on the victim's head), DIR/killcam-aftermath.png (the camera swung round the falling body) and
// DIR/spectate.png (the chase camera over a followed deathmatch player's shoulder). Set
// SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/animate.h"
#include "client/actors/killcam.h"
#include "client/actors/model.h"
#include "client/actors/spectate.h"
#include "client/actors/world_knife.h"
#include "client/actors/world_rifle.h"
#include "client/effects/effects.h"
#include "client/knife/held.h"
#include "engine/ui_layout/still.h"

namespace {

// Plays two staged scenes through the game's actor, camera and effect systems and saves pictures
// at chosen moments. build() makes the same two-fighter world for both. killcam() lets the victim
// strafe, kills him, and then follows the replay's own clock from still to still; spectate() hides
// the two fighters, fills a crowd and adds a system that drives the chase camera. Each has its own
// app and shares only the render rig, and failed stills are summed into the exit code.
constexpr glm::uvec2 SIZE{960, 720};
constexpr glm::vec3 VICTIM_AT(0.0f);
constexpr glm::vec3 KILLER_AT(2.0f, 0.0f, -18.0f);
// The time step given to the spectator camera on each update.
constexpr float FRAME = 1.0f / 60.0f;

// Order matters here: the glTF plugin is added after Assets, and the knife's files go into the
// EmbeddedFiles resource, which has to exist by then. Both scenes start from this state and change
// it afterwards.
void build(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  knife::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  simulation::Simulation sim;
  sim.fighters[0].feet = VICTIM_AT;  // the local fighter
  sim.fighters[0].yaw = 0.3f;
  sim.fighters[1].feet = KILLER_AT;
  // Half a turn from yaw 0, plus about atan(2 / 18) = 0.11, the slant of the line between the two
  // fighters.
  sim.fighters[1].yaw = 3.14159265f + 0.11f;
  sim.phase = simulation::MatchPhase::Active;
  app.insert_resource(std::move(sim));
  app.insert_resource(view::ViewState{});
  app.insert_resource(world::Arena{});
  app.insert_resource(actors::RemoteMotion{});
  app.insert_resource(actors::Crowd{});
  app.init_resource<actors::death::DeathReactions>();
  actors::killcam::Killcam replay;
  replay.enabled = true;
  app.insert_resource(std::move(replay));
  app.init_resource<actors::spectate::SpectateCam>();
  app.insert_resource(effects::Requests{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  // Runs in the first update, ahead of the Update systems, so the soldier and knife assets exist
  // when the crowd is spawned.
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    actors::build_soldier_kit(commands, *assets);
    knife::build_assets(commands, *assets);
  });
  // Chained so that a system sees the same frame's results from those before it: knife and rifle
  // follow bodies that are already animated, and effects are spawned before they are animated. The
  // whole chain precedes spawn_scenes, so that scene roots added here can be picked up without
  // waiting a frame.
  app.add_systems(ecs::Update, ecs::systems(actors::spawn_crowd, actors::animate, actors::world_knife::follow, actors::world_rifle::follow,
                                            actors::killcam::drive, effects::spawn_requested, effects::animate)
                                   .chain()
                                   .before(&gltf::spawn_scenes));
  ecs::World& w = app.world();
  engine::Assets& assets = *w.resource_mut<engine::Assets>();
  w.insert_resource(effects::make_assets(assets.meshes, assets.materials));
  ui_layout::light_still_day(w, true);
  ui_layout::spawn_still_ground(w, glm::vec3(0.0f, -0.05f, -8.0f), glm::vec3(40.0f, 0.1f, 50.0f));
  render::Camera c;
  c.projection = render::Perspective{0.87f, 0.05f, 120.0f};
  // glm::quat takes w first, so this is the identity: the camera looks along -z, towards the
  // killer's end.
  const math::Transform at{glm::vec3(0.0f, 1.7f, 3.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
  w.spawn(view::WorldCamera{}, engine::Camera{c}, at, ecs::GlobalTransform{math::to_matrix(at)});
}

// Makes `frames` updates, then keeps updating until no SceneRoot is still waiting for its scene.
// The extra updates also advance game time, so the total can exceed `frames`. After 30 s of real
// time it stops waiting and returns normally.
void run(ecs::App& app, int frames) {
  for (int i = 0; i < frames; ++i) app.update();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until &&
         app.world().query<const gltf::SceneRoot, ecs::Without<gltf::SceneSpawned>>().count() != 0) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool write(ui_layout::StillRig& rig, ecs::World& world, const std::filesystem::path& path) {
  return ui_layout::write_world_still(rig, world, SIZE, path, "killcam_stills");
}

// Looks the resource up on each call, so loops that test it see the clock as the last update left
// it.
const actors::killcam::Killcam& replay(ecs::App& app) { return app.world().resource<actors::killcam::Killcam>(); }

// Runs the replay until its clock reaches `t`.
void replay_until(ecs::App& app, float t) {
  while (replay(app).armed() && replay(app).time < t) app.update();
}

int killcam(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  ecs::App app;
  build(app);
  simulation::Simulation& sim = *app.world().resource_mut<simulation::Simulation>();
  // 60 updates, 0.01 m further each time, so the victim ends at x = -0.59. This gives the replay a
  // moving victim before the shot.
  for (int i = 0; i < 60; ++i) {
    app.world().resource_mut<simulation::Simulation>()->fighters[0].feet.x = -0.01f * static_cast<float>(i);  // strafing
    app.update();
  }
  // Waits for the models before the kill, so loading time does not fall inside the replay.
  run(app, 1);
  // The whole end of the round is set between two updates, so the systems meet the death, the
  // finished round and the death reaction in the same frame.
  sim.fighters[1].scope = 1;  // the killer looked through its low zoom
  sim.fighters[0].health = 0;
  sim.phase = simulation::MatchPhase::RoundOver;
  sim.timer = 2.5f;
  // 1.55 m above the killer's feet; the shot ends 1.62 m above the victim's, at the spot the
  // strafing left him.
  const glm::vec3 from = KILLER_AT + glm::vec3(0.0f, 1.55f, 0.0f);
  app.world().resource_mut<actors::death::DeathReactions>()->fighters[0] =
      actors::death::shot_death(from, sim.fighters[0].feet + glm::vec3(0.0f, 1.62f, 0.0f), sim.fighters[0].feet, true);
  app.update();
  // The update above is the replay's chance to arm. Going on without it would dereference an empty
  // phase below.
  if (!replay(app).armed()) {
    std::fprintf(stderr, "killcam_stills: the replay was not armed\n");
    return 1;
  }
  const actors::killcam::Replay r = *actors::killcam::replay_phase(replay(app));
  int failures = 0;
  // Halfway between WAIT and t1. The clock only runs forward in replay_until, so the stills have
  // to be taken in order of time.
  replay_until(app, actors::killcam::WAIT + 0.5f * (r.t1 - actors::killcam::WAIT));
  failures += write(rig, app.world(), dir / "killcam-lead-in.png") ? 0 : 1;
  // Halfway from t1 to t2, while the bullet is under way.
  replay_until(app, r.t1 + 0.5f * (r.t2 - r.t1));
  failures += write(rig, app.world(), dir / "killcam-flight.png") ? 0 : 1;
  // Six tenths of the way from t3 to t4, inside the aftermath and clear of both its ends.
  replay_until(app, r.t3 + 0.6f * (r.t4 - r.t3));
  failures += write(rig, app.world(), dir / "killcam-aftermath.png") ? 0 : 1;
  return failures;
}

// The spectator: the local fighter is down and follows the first crowd player, who walks and aims.
void follow_first(ecs::Res<actors::Crowd> crowd, ecs::Res<actors::killcam::Killcam> killcam, ecs::Res<world::Arena> arena,
                  ecs::ResMut<actors::spectate::SpectateCam> cam,
                  ecs::Query<math::Transform, ecs::With<view::WorldCamera>> cameras) {
  actors::spectate::Following following;
  following.spectating = true;
  // The crowd may be empty or its first slot vacant; `usable` then stays unset and drive is still
  // called, with nobody to follow.
  if (!crowd->fighters.empty() && crowd->fighters[0]) {
    const simulation::Fighter& f = *crowd->fighters[0];
    following.usable = actors::spectate::FollowedView{f.feet, f.yaw, f.pitch, f.crouched};
  }
  cameras.each([&](ecs::Mut<math::Transform> at) {
    // drive may return no shot, in which case the camera stays where it is. set_if_neq writes the
    // transform only when it differs.
    if (const auto shot = actors::spectate::drive(*cam, following, *killcam, false, *arena, FRAME, at.get()))
      at.set_if_neq(math::Transform{shot->camera, shot->rotation, glm::vec3(1.0f)});
  });
}

int spectate(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  ecs::App app;
  build(app);
  // Placed after animate, so the camera follows once the crowd has been posed for the frame.
  app.add_systems(ecs::Update, ecs::systems(follow_first).after(&actors::animate));
  simulation::Simulation& sim = *app.world().resource_mut<simulation::Simulation>();
  sim.fighters[1].hidden = true;  // a deathmatch: only the crowd is drawn
  sim.fighters[0].hidden = true;
  actors::Crowd& c = *app.world().resource_mut<actors::Crowd>();
  const glm::vec3 spots[] = {{0.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, -9.0f}, {4.0f, 0.0f, -12.0f}, {1.0f, 0.0f, -16.0f}};
  for (const glm::vec3& spot : spots) {
    simulation::Fighter f;
    f.feet = spot;
    // The followed player, at the origin, looks down the scene at yaw 0.25. The others are turned
    // about half a turn, varied by their x: at x = -3 the yaw is pi - 0.6, at x = 4 it is pi +
    // 0.8.
    f.yaw = spot == spots[0] ? 0.25f : 3.14159265f + 0.2f * spot.x;
    f.pitch = -0.05f;
    c.fighters.push_back(f);
  }
  // At least 120 updates, about 2 s at FRAME, for the chase camera to settle behind the player
  // before the still.
  run(app, 120);
  return write(rig, app.world(), dir / "spectate.png") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: killcam_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "killcam_stills");
  if (!rig) return 1;
  // Both scenes run even if one fails, as + does not short-circuit.
  const int failures = killcam(*rig, dir) + spectate(*rig, dir);
  return failures == 0 ? 0 : 1;
}
