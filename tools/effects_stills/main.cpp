// effects_stills DIR: draws the gameplay effects headless, each row of the table below on its own small
// stage (a grey floor, a wall, the day light), through the game's spawners and effects::animate, and
// writes DIR/<row>.png some moments after the effect was spawned. Set SDL_VIDEODRIVER=offscreen where
// there is no display.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "client/effects/effects.h"
#include "client/effects/rockets.h"
#include "client/pyro/pyro.h"
#include "engine/ecs/app.h"
#include "engine/ecs/command_queue.h"
#include "engine/ui_layout/still.h"
#include "rows.h"

namespace {

constexpr glm::uvec2 SIZE{960, 540};
constexpr auto FRAME = std::chrono::nanoseconds(8'333'333);  // 120 frames a second
constexpr float FRAME_SECONDS = 1.0f / 120.0f;
constexpr float FOV = 0.87f;
const glm::vec3 EYE(0.0f, 1.6f, 0.0f);
constexpr float AMBIENT = 350.0f;
constexpr std::uint8_t COURTYARD = 0, SWITCHYARD = 1;

// One still's stage: the world, the effect assets, the arena and the box surfaces the shots meet.
struct Stage {
  ecs::App app;
  effects::EffectAssets assets;
  world::Arena arena;
  std::vector<glm::mat4> boxes;

  ecs::World& world() { return app.world(); }

  // A drawn box that is also a collider and a box surface.
  void box(glm::vec3 centre, glm::vec3 size, glm::vec3 srgb, bool pass_through = false) {
    engine::Assets& a = *world().resource_mut<engine::Assets>();
    render::StandardMaterial m;
    m.base_color = render::srgb(srgb.r, srgb.g, srgb.b);
    m.perceptual_roughness = 0.8f;
    const math::Transform at{centre, glm::quat(1, 0, 0, 0), size};
    world().spawn(engine::mesh3d(a.meshes.add(render::cube(1.0f)), a.materials.add(m)), at, ecs::GlobalTransform{math::to_matrix(at)});
    arena.boxes.push_back({centre - size * 0.5f, centre + size * 0.5f, pass_through});
    boxes.push_back(math::to_matrix(at));
  }
  void camera(glm::vec3 eye, glm::vec3 target) {
    render::Camera c;
    c.projection = render::Perspective{FOV, 0.02f, 200.0f};
    const math::Transform at = math::looking_at(eye, target);
    world().spawn(engine::Camera{c}, at, ecs::GlobalTransform{math::to_matrix(at)});
  }
  // Spawns through a command queue, as the game's systems do.
  template <class F>
  void spawn(F&& f) {
    ecs::CommandQueue queue;
    ecs::Commands commands(world(), queue);
    f(commands);
    queue.apply(world());
  }
  void shot(glm::vec3 from, glm::vec3 to, std::uint8_t map, bool surface_flag, std::uint64_t seed, bool body_hit = false) {
    spawn([&](ecs::Commands& c) {
      effects::spawn_shot_effects(c, assets, arena, boxes,
                                  effects::ShotEffect{from, to, body_hit, false, seed, surface_flag, map, EYE});
    });
  }
  void run(float seconds) {
    for (float t = 0.0f; t < seconds; t += FRAME_SECONDS) app.update();
  }
};

// The wall in front of the viewer, 3 m off.
void wall(Stage& s) { s.box({0, 1.5f, -3.2f}, {6, 3, 0.4f}, {0.30f, 0.31f, 0.32f}); }

void impact_metal(Stage& s) {
  wall(s);
  s.camera(EYE, {0, 1.2f, -3});
  s.shot({0.6f, 1.55f, 0.5f}, {0, 1.2f, -2.9f}, COURTYARD, false, 7);
}
void impact_dust(Stage& s) {
  wall(s);
  s.camera(EYE, {0, 1.2f, -3});
  s.shot({0.6f, 1.55f, 0.5f}, {0, 1.2f, -2.9f}, COURTYARD, true, 8);
}
void impact_rust_floor(Stage& s) {
  wall(s);
  s.camera(EYE, {0, 0, -2.5f});
  s.shot({0.3f, 1.6f, 0.5f}, {0, 0, -2.5f}, SWITCHYARD, false, 11);
}
void impact_marks(Stage& s) {
  wall(s);
  s.camera({0, 1.3f, -1.6f}, {0, 1.3f, -3});
  for (int i = 0; i < 6; ++i) {
    const float a = 2.39996f * static_cast<float>(i);
    const glm::vec3 end(0.35f * std::cos(a), 1.3f + 0.25f * std::sin(a), -2.95f);
    s.shot(EYE, end, i % 2 == 0 ? COURTYARD : SWITCHYARD, i % 3 == 0, 20 + static_cast<std::uint64_t>(i));
  }
}
void impact_cover(Stage& s) {
  wall(s);
  s.box({0, 1.0f, -1.8f}, {1.6f, 2.0f, 0.04f}, {0.55f, 0.45f, 0.32f}, true);
  s.camera({1.4f, 1.7f, -0.6f}, {0, 1.1f, -2.2f});
  s.shot({0.1f, 1.3f, 0.5f}, {0, 1.2f, -2.9f}, COURTYARD, false, 5);
}
// The flash disc faces along the view: the rival sees it, the shooter's own eye its culled back and
// the sparks drifting past.
void muzzle_flash(Stage& s) {
  s.camera(EYE + glm::vec3(0.6f, 0.1f, -2.5f), EYE + glm::vec3(0, 0, -0.4f));
  s.spawn([&](ecs::Commands& c) { effects::spawn_muzzle_flash(c, s.assets, EYE, {0, -0.02f, -1}, 90210); });
}
void muzzle_flash_own(Stage& s) {
  wall(s);
  s.camera(EYE, EYE + glm::vec3(0, -0.02f, -1));
  s.spawn([&](ecs::Commands& c) { effects::spawn_muzzle_flash(c, s.assets, EYE, {0, -0.02f, -1}, 90210); });
}
void body_hit_burst(Stage& s) {
  wall(s);
  s.camera(EYE, {0, 1.4f, -2});
  s.spawn([&](ecs::Commands& c) { effects::spawn_burst(c, s.assets, {0, 1.4f, -1.6f}, {0, 0, -1}, 3, 1.0f); });
}
void spark_spray(Stage& s) {
  wall(s);
  s.camera(EYE, {0, 1.4f, -2});
  s.spawn([&](ecs::Commands& c) { effects::spawn_spray(c, s.assets, {0, 1.4f, -2.0f}, 4, 0.5f); });
}

// ---- pyro: the bursts of each preset and a rocket's trail, over the floor in front of the wall.

void burst(Stage& s, pyro::Burst b) { s.world().resource_mut<ecs::Events<pyro::Burst>>().bypass().send(b); }
void pyro_view(Stage& s) {
  wall(s);
  s.camera({0, 1.4f, 2.2f}, {0, 1.0f, -1.2f});
}
void pyro_drone_down(Stage& s) {
  pyro_view(s);
  burst(s, pyro::Burst{pyro::Burst::DroneDown{0, {0, 1.2f, -1.2f}, {0, 0, 0}, 1.0f, 11}});
}
void pyro_drone_down_large(Stage& s) {
  pyro_view(s);
  burst(s, pyro::Burst{pyro::Burst::DroneDown{3, {0, 1.2f, -1.2f}, {1.5f, 0, 0}, 1.3f, 12}});
}
void pyro_blast(Stage& s) {
  pyro_view(s);
  burst(s, pyro::Burst{pyro::Burst::Blast{{0, 0.3f, -1.2f}, 5}});
}
void pyro_hull_hit(Stage& s) {
  wall(s);
  s.camera({0.3f, 1.4f, 0.2f}, {0, 1.2f, -1.2f});
  burst(s, pyro::Burst{pyro::Burst::HullHit{{0, 1.2f, -0.95f}, {0.6f, 1.5f, 0.5f}, {0, 1.2f, -1.2f}, 9}});
}
// The kill-cam's burst: no velocity, a quarter of the size, no shards.
void pyro_killcam(Stage& s) {
  wall(s);
  s.camera({0.2f, 1.4f, 0.4f}, {0, 1.1f, -1.2f});
  s.spawn([&](ecs::Commands& c) {
    pyro::spawn_burst(c, s.world().resource<pyro::PyroAssets>(), {0, 1.1f, -1.2f}, {0, 0, 0}, 0.25f, 0.0f, 77, false);
  });
}
// A rocket crossing the view from the left, nose down a little, for 0.7 s.
void move_rockets(ecs::Res<ecs::Time> time, ecs::ResMut<simulation::Simulation> sim) {
  for (simulation::Rocket& r : sim->rockets) r.position += r.velocity * time->delta_secs();
}
void pyro_rocket_trail(Stage& s) {
  wall(s);
  s.camera({0, 1.5f, 2.5f}, {0.5f, 1.3f, -1.5f});
  simulation::Simulation sim;
  sim.phase = simulation::MatchPhase::Active;
  simulation::Rocket r;
  r.owner = 1;
  r.serial = 2;
  r.position = {-6.0f, 2.2f, -1.5f};
  r.velocity = {12.0f, -1.2f, 0.0f};
  sim.rockets.push_back(r);
  s.world().insert_resource(std::move(sim));
  s.world().insert_resource(s.assets);
  s.app.add_systems(ecs::Update, ecs::systems(move_rockets, effects::rockets).chain());
}

// The stills: file name, stage, seconds after the spawn.
struct Row {
  const char* name;
  void (*stage)(Stage&);
  float after;
};
constexpr Row ROWS[] = {
    {"impact-metal", impact_metal, 0.03f},
    {"impact-dust", impact_dust, 0.25f},
    {"impact-rust-floor", impact_rust_floor, 0.04f},
    {"impact-marks", impact_marks, 1.0f},
    {"impact-cover", impact_cover, 0.05f},
    {"muzzle-flash", muzzle_flash, 0.02f},
    {"muzzle-flash-own", muzzle_flash_own, 0.04f},
    {"body-hit-burst", body_hit_burst, 0.03f},
    {"body-hit-burst-late", body_hit_burst, 0.2f},
    {"spark-spray", spark_spray, 0.06f},
    {"pyro-drone-down", pyro_drone_down, 0.12f},
    {"pyro-drone-down-late", pyro_drone_down, 0.9f},
    {"pyro-drone-down-large", pyro_drone_down_large, 0.2f},
    {"pyro-blast", pyro_blast, 0.15f},
    {"pyro-hull-hit", pyro_hull_hit, 0.05f},
    {"pyro-killcam", pyro_killcam, 0.1f},
    {"pyro-rocket-trail", pyro_rocket_trail, 0.7f},
};

bool still(ui_layout::StillRig& rig, const Row& row, const std::filesystem::path& dir) {
  Stage s;
  s.world().insert_resource(engine::Assets{});
  s.world().insert_resource(view::ViewState{});
  s.app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(FRAME));
  s.app.add_systems(ecs::Update, effects::animate);
  engine::Assets& a = *s.world().resource_mut<engine::Assets>();
  s.assets = effects::make_assets(a.meshes, a.materials);
  ui_layout::light_still_day(s.world(), false);
  // Dimmer than the figure stills' day, so that the glowing pieces read against the wall.
  s.world().insert_resource(engine::AmbientLight{render::kWhite, AMBIENT});
  s.world().insert_resource(engine::ClearColor{render::srgb(0.16f, 0.19f, 0.22f)});
  ui_layout::spawn_still_ground(s.world(), {0, -0.05f, -10}, {40, 0.1f, 40});
  // The pyro sprites, with the shader registered once on the rig's renderer; their assets are made
  // by the first update, before any row's burst is lit.
  static const render::ExtensionId pyro_shader = render::register_material_extension(rig.renderer, pyro::shader_desc());
  s.world().insert_resource(pyro::PyroShader{pyro_shader});
  s.app.add_plugins(pyro::PyroPlugin{});
  s.app.update();
  row.stage(s);
  s.run(row.after);
  return ui_layout::write_world_still(rig, s.world(), SIZE, dir / (std::string(row.name) + ".png"), "effects_stills");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: effects_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "effects_stills");
  if (!rig) return 1;
  int failures = 0;
  for (const Row& row : ROWS) failures += still(*rig, row, dir) ? 0 : 1;
  failures += effects_stills::write_net_rows(*rig, dir);
  return failures == 0 ? 0 : 1;
}
