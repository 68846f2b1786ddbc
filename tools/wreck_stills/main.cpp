// wreck_stills DIR: throws a drone's wreck headless, each row of the table below on its own stage (a grey
// ground, a dim evening light), through the game's wreck chain and the pyro sprites it burns with, and
// writes DIR/<row>.png that many seconds after the drone went down. Set SDL_VIDEODRIVER=offscreen where
// there is no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "client/cargo/cargo.h"
#include "client/pyro/pyro.h"
#include "client/wreck/kit.h"
#include "client/wreck/plugin.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 SIZE{960, 540};
constexpr auto FRAME = std::chrono::nanoseconds(8'333'333);  // 120 frames a second
constexpr float FRAME_SECONDS = 1.0f / 120.0f;
constexpr float AMBIENT = 250.0f;
constexpr auto KIT_WAIT = std::chrono::seconds(20);

// The stills: file name, drone skin, the burst's place and seed, the camera, seconds after the burst.
struct Row {
  const char* name;
  std::uint8_t skin;
  glm::vec3 at;
  std::uint64_t seed;
  glm::vec3 eye;
  glm::vec3 target;
  float after;
};
constexpr Row ROWS[] = {
    {"wreck-razor-flying", 0, {0.0f, 1.6f, 0.0f}, 11, {2.2f, 1.5f, 3.4f}, {0.0f, 1.0f, 0.0f}, 0.3f},
    {"wreck-razor-burning", 0, {0.0f, 1.6f, 0.0f}, 11, {1.6f, 1.1f, 2.4f}, {0.0f, 0.2f, 0.0f}, 1.6f},
    {"wreck-saber-burning", 1, {0.0f, 1.2f, 0.0f}, 29, {1.6f, 1.1f, 2.4f}, {0.0f, 0.2f, 0.0f}, 2.5f},
    {"wreck-lumen-lying", 2, {0.0f, 1.4f, 0.0f}, 3, {1.3f, 0.9f, 2.0f}, {0.0f, 0.1f, 0.0f}, 5.0f},
    {"wreck-wraith-smouldering", 3, {0.0f, 1.4f, 0.0f}, 8, {1.3f, 0.9f, 2.0f}, {0.0f, 0.1f, 0.0f}, 9.0f},
    {"wreck-razor-sinking", 0, {0.0f, 1.6f, 0.0f}, 11, {1.3f, 0.9f, 2.0f}, {0.0f, 0.1f, 0.0f}, 13.9f},
};

void camera(ecs::World& w, glm::vec3 eye, glm::vec3 target) { ui_layout::spawn_still_camera(w, eye, target, 0.75f); }

bool still(ui_layout::StillRig& rig, render::ExtensionId sprites, const Row& row, const std::filesystem::path& dir) {
  ecs::App app;
  ecs::World& w = app.world();
  w.insert_resource(engine::Assets{});
  w.insert_resource(view::ViewState{});
  w.insert_resource(pyro::PyroShader{sprites});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(FRAME));
  app.add_plugins(gltf::GltfPlugin{}, pyro::PyroPlugin{}, wreck::WreckPlugin{});
  cargo::embed_drone_models(w.resource_mut<gltf::EmbeddedFiles>().bypass());
  ui_layout::light_still_day(w, true);
  w.insert_resource(engine::AmbientLight{render::kWhite, AMBIENT});
  w.insert_resource(engine::ClearColor{render::srgb(0.10f, 0.12f, 0.15f)});
  ui_layout::spawn_still_ground(w, {0.0f, -0.05f, 0.0f}, {30.0f, 0.1f, 30.0f});
  camera(w, row.eye, row.target);
  // The kit is cut before the drone goes down, as it is once a run's first wreck of the skin has been.
  w.resource_mut<wreck::WreckKit>().bypass().wanted[row.skin] = true;
  const auto until = std::chrono::steady_clock::now() + KIT_WAIT;
  while (!w.resource<wreck::WreckKit>().models[row.skin]) {
    if (std::chrono::steady_clock::now() > until) {
      std::fprintf(stderr, "wreck_stills: %s: the wreck kit was not built\n", row.name);
      return false;
    }
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pyro::Burst::DroneDown down;
  down.model = row.skin;
  down.position = row.at;
  down.velocity = glm::vec3(0.6f, 0.0f, -0.3f);
  down.seed = row.seed;
  down.rotation = glm::angleAxis(0.6f, glm::vec3(0.0f, 1.0f, 0.0f));
  w.resource_mut<ecs::Events<pyro::Burst>>().bypass().send(pyro::Burst{down});
  for (float t = 0.0f; t < row.after; t += FRAME_SECONDS) app.update();
  return ui_layout::write_world_still(rig, w, SIZE, dir / (std::string(row.name) + ".png"), "wreck_stills");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wreck_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "wreck_stills");
  if (!rig) return 1;
  const render::ExtensionId sprites = render::register_material_extension(rig->renderer, pyro::shader_desc());
  int failures = 0;
  for (const Row& row : ROWS) failures += still(*rig, sprites, row, dir) ? 0 : 1;
  return failures == 0 ? 0 : 1;
}
