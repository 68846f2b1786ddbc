// drone_stills DIR: draws drones headless through the game's drone systems (cargo::animate, spin_rotors,
// mip_drones, animate_warmup, animate_survival, animate_beacons) and writes
//   DIR/drones-razor-saber.png, DIR/drones-lumen-wraith.png: two skins each as the two match drones, the
//     left one disabled (bare blades under a faint blur, dimmed lights), the right one at full power
//     (blurred rotors) with the beacon over it;
//   DIR/drones-saber-razor.png, DIR/drones-wraith-lumen.png: the same skins the other way round;
//   DIR/drones-warmup.png: three practice drones of the warm-up range with their beacons;
//   DIR/drones-survival.png: two swarm drones of a survival run;
//   DIR/drones-survival-close.png: one swarm drone close up, three quarters from the front, between beacon flashes.
// Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "client/actors/body.h"
#include "client/cargo/cargo.h"
#include "client/view/records.h"
#include "client/skins/skins.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 SIZE{960, 600};
constexpr float PI = 3.14159265f;
// A clock at which the beacon over match drone 1 (and warm-up target 0) is lit.
constexpr float BEACON_CLOCK = 3.5f;

void build(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  cargo::install(app);
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) { cargo::build_assets(commands, *assets); });
  app.add_systems(ecs::Update, ecs::systems(cargo::animate, cargo::spin_rotors, cargo::mip_drones, cargo::animate_warmup,
                                            cargo::animate_survival, cargo::animate_beacons, actors::body::finish_mips)
                                   .chain()
                                   .before(&gltf::spawn_scenes));
  ui_layout::stage_figure_still(app.world());
}

void camera(ecs::World& w, glm::vec3 eye, glm::vec3 target) { ui_layout::spawn_still_camera(w, eye, target, 0.6f); }

// Until every scene asked for is spawned, the side materials exist and no mip job is left (at most
// 30 s), then a few frames for the scenes' preparation.
void run(ecs::App& app) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto waiting = [&] {
    const cargo::CargoAssets* c = app.world().get_resource<cargo::CargoAssets>();
    return app.world().query<const gltf::SceneRoot, ecs::Without<gltf::SceneSpawned>>().count() +
               app.world().query<const view_gpu::BodyMips>().count() + (c && c->side_materials ? 0 : 1) != 0;
  };
  for (int i = 0; i < 3 || (std::chrono::steady_clock::now() < until && waiting()); ++i) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int i = 0; i < 6; ++i) app.update();
}

bool write(ui_layout::StillRig& rig, ecs::World& world, const std::filesystem::path& path) {
  return ui_layout::write_world_still(rig, world, SIZE, path, "drone_stills");
}

int pair(ui_layout::StillRig& rig, const std::filesystem::path& dir, cargo::DroneSkin left, cargo::DroneSkin right) {
  ecs::App app;
  build(app);
  app.world().insert_resource(skins::PresentedDroneSkins{true, {left, right}});
  simulation::Simulation& sim = *app.world().resource_mut<simulation::Simulation>();
  sim.phase = simulation::MatchPhase::Active;
  sim.elapsed = BEACON_CLOCK;
  for (std::size_t i = 0; i < 2; ++i) {
    simulation::Drone& d = sim.drones[i];
    d.active = true;
    d.position = glm::vec3(i == 0 ? -0.36f : 0.36f, 1.0f, 0.0f);
    d.yaw = PI - 0.5f;  // the nose three quarters toward the camera
  }
  sim.drones[0].stun = 1.0f;
  camera(app.world(), glm::vec3(0.25f, 1.62f, 1.35f), glm::vec3(0.0f, 1.02f, 0.0f));
  run(app);
  const std::string name = "drones-" + std::string(cargo::drone_skin_name(left)) + "-" + std::string(cargo::drone_skin_name(right)) + ".png";
  return write(rig, app.world(), dir / name) ? 0 : 1;
}

int range(ui_layout::StillRig& rig, const std::filesystem::path& dir, bool survival) {
  ecs::App app;
  build(app);
  view::RangeDrones& r = *app.world().resource_mut<view::RangeDrones>();
  std::vector<view::TargetDrone> targets;
  for (int k = 0; k < 3; ++k) targets.push_back({glm::vec3(-1.1f + 1.1f * k, 1.2f + 0.15f * k, -0.4f * k), PI - 0.3f + 0.3f * k, true});
  if (survival) {
    targets[1].live = false;
    r.survival_active = true;
    r.survival_clock = 0.1f;
    r.survival = targets;
  } else {
    r.warmup_active = true;
    r.warmup_clock = 0.1f;
    r.warmup = targets;
  }
  camera(app.world(), glm::vec3(0.4f, 2.2f, 3.4f), glm::vec3(0.0f, 1.15f, -0.4f));
  run(app);
  return write(rig, app.world(), dir / (survival ? "drones-survival.png" : "drones-warmup.png")) ? 0 : 1;
}

// A clock of the survival run at which the beacon over swarm drone 0 is dark.
constexpr float DARK_BEACON_CLOCK = 3.0f;

int survival_close(ui_layout::StillRig& rig, const std::filesystem::path& dir) {
  ecs::App app;
  build(app);
  view::RangeDrones& r = *app.world().resource_mut<view::RangeDrones>();
  r.survival_active = true;
  r.survival_clock = DARK_BEACON_CLOCK;
  r.survival = {{glm::vec3(0.0f, 1.2f, 0.0f), PI - 0.6f, true}};
  camera(app.world(), glm::vec3(0.12f, 1.42f, 0.72f), glm::vec3(0.0f, 1.17f, 0.0f));
  run(app);
  return write(rig, app.world(), dir / "drones-survival-close.png") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drone_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "drone_stills");
  if (!rig) return 1;
  using cargo::DroneSkin;
  int failures = 0;
  failures += pair(*rig, dir, DroneSkin::Razor, DroneSkin::Saber);
  failures += pair(*rig, dir, DroneSkin::Lumen, DroneSkin::Wraith);
  failures += pair(*rig, dir, DroneSkin::Saber, DroneSkin::Razor);
  failures += pair(*rig, dir, DroneSkin::Wraith, DroneSkin::Lumen);
  failures += range(*rig, dir, false);
  failures += range(*rig, dir, true);
  failures += survival_close(*rig, dir);
  return failures == 0 ? 0 : 1;
}
