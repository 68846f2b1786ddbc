// map_stills DIR [SLUG EX EY EZ TX TY TZ]: builds each layout map's scene in both themes, views it from the
// map's overview camera under the game's sun and writes DIR/<slug>-<theme>.png (960 x 540). With a slug
// and two points, only that map, seen from the eye point towards the target (DIR/<slug>-<theme>-near.png).
// Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "base/maps/catalogue.h"
#include "client/maps/models.h"
#include "client/maps/scene.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 kSize{960, 540};

void stage(ecs::World& world, const math::Transform& eye) {
  world.insert_resource(engine::ClearColor{render::srgb(0.62f, 0.74f, 0.82f)});
  world.insert_resource(engine::AmbientLight{render::kWhite, 400.0f});
  render::DirectionalLight sun;
  sun.illuminance = 19000.0f;
  sun.shadows = true;
  const math::Transform sun_at{glm::vec3(0.0f),
                               glm::angleAxis(-0.85f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.45f, glm::vec3(0, 1, 0)),
                               glm::vec3(1.0f)};
  world.spawn(engine::DirectionalLight{sun}, sun_at, ecs::GlobalTransform{math::to_matrix(sun_at)});
  render::Camera camera;
  camera.projection = render::Perspective{1.0f, 0.05f, 800.0f};
  world.spawn(engine::Camera{camera}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
}

// Runs frames until the map model (where the map has one) is loaded and dressed; false after 30 s.
bool dress_models(ecs::App& app) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    app.update();
    ecs::World& world = app.world();
    const bool loading = world.query<const maps::kit::MapKit, ecs::Without<gltf::SceneSpawned>>().count() > 0;
    const bool dressing = world.query<const gltf::MaterialName, ecs::Without<maps::kit::Dressed>>().count() > 0;
    if (!loading && !dressing) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<MapId> only;
  std::optional<math::Transform> near;
  if (argc == 9) {
    only = maps::parse_map_slug(argv[2]);
    if (!only) {
      std::fprintf(stderr, "map_stills: unknown map %s\n", argv[2]);
      return 2;
    }
    const glm::vec3 eye(std::stof(argv[3]), std::stof(argv[4]), std::stof(argv[5]));
    const glm::vec3 target(std::stof(argv[6]), std::stof(argv[7]), std::stof(argv[8]));
    near = math::Transform{eye, glm::quatLookAt(glm::normalize(target - eye), glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    std::fprintf(stderr, "map_stills: %s\n", error.c_str());
    return 1;
  }
  int failures = 0;
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (!maps::has_kit(map) || (only && map != *only)) continue;
    for (const bool classic : {true, false}) {
      ecs::App app;
      app.insert_resource(engine::Assets{});
      maps::kit::install(app);
      {
        ecs::CommandQueue queue;
        ecs::Commands commands(app.world(), queue);
        maps::build_map_scene(commands, *app.world().resource_mut<engine::Assets>(), classic, map);
        queue.apply(app.world());
      }
      if (!dress_models(app)) {
        std::fprintf(stderr, "map_stills: %s: the map model did not load\n", std::string(maps::slug(map)).c_str());
        ++failures;
      }
      const engine::Assets& assets = app.world().resource<engine::Assets>();
      stage(app.world(), near ? *near : maps::overview_camera(map));
      const render::Frame frame = engine::extract_frame(app.world());
      render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, frame, kSize);
      const std::filesystem::path path = dir / (std::string(maps::slug(map)) + (classic ? "-classic" : "-future") + (near ? "-near.png" : ".png"));
      if (!render::write_png(path, render::read_pixels(rig->renderer), error)) {
        std::fprintf(stderr, "map_stills: %s: %s\n", path.c_str(), error.c_str());
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
