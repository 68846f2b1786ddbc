// midnight_stills DIR: the courtyard's night city drawn headless at 960 x 540, 40 s into the game, from
// a few fixed cameras, one PNG each (DIR/<row>.png). The scene is the one the game builds; the look is
// put on by the game's own systems (the night-city look, the equipment colours, the baked light and the
// sky light, the hologram's and the cars' motion, the single tonemapping), with the settings at LOW
// shadows, reflections and anti-aliasing. Rows: the overview camera with the menu open (the hologram
// shows) and without; the plaza's +X corridor towards the two billboards; the hologram close by; the
// hover cars of the first Z lane; a tower face with its door field and light shafts; the skyline's lit
// rooms near by and far off. The door fields, shafts and windows get their shader materials from their
// own dressing systems.
// Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "client/lightmaps/apply.h"
#include "client/maps/scene.h"
#include "client/midnight/animate.h"
#include "client/midnight/door_field.h"
#include "client/midnight/environment.h"
#include "client/midnight/night_ibl.h"
#include "client/midnight/shaft.h"
#include "client/midnight/windows.h"
#include "client/tonemap/single_tonemap.h"
#include "engine/ecs/hierarchy.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 kSize{960, 540};
constexpr std::chrono::seconds kMoment{40};

struct Row {
  const char* name;
  bool overview;  // the map's overview camera; otherwise from `eye` towards `target`
  glm::vec3 eye, target;
  bool menu_open;
};
constexpr Row kRows[] = {
    {"overview-menu", true, {}, {}, true},
    {"overview", true, {}, {}, false},
    {"corridor-x", false, {14.0f, 6.0f, 3.0f}, {58.0f, 19.0f, -3.0f}, false},
    {"hologram-near", false, {-9.0f, 7.5f, 9.0f}, {0.0f, 5.6f, 0.0f}, true},
    {"traffic", false, {108.0f, 46.5f, -1.0f}, {118.3f, 43.8f, -12.0f}, false},
    {"tower-face", false, {15.0f, 3.2f, -9.5f}, {24.0f, 2.2f, -15.5f}, false},
    {"skyline-near", false, {-14.0f, 9.0f, 16.0f}, {-52.0f, 2.0f, 64.0f}, false},
    {"skyline-far", false, {6.0f, 10.0f, -14.0f}, {-80.0f, 30.0f, -150.0f}, false},
};

// The renderer's ids of the night city's shader materials.
struct Shaders {
  render::ExtensionId door_field, shaft, windows;
};

void spawn_cameras(ecs::World& world, const math::Transform& eye) {
  render::Camera scene;
  scene.order = 0;
  scene.projection = render::Perspective{1.0f, 0.05f, 350.0f};
  scene.fog = render::DistanceFog{};
  world.spawn(WorldCamera{}, engine::Camera{scene}, engine::RenderLayers{WORLD_LAYER}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  render::Camera gun;
  gun.order = 1;
  gun.clear = render::ClearMode::None;
  gun.projection = render::Perspective{0.7853982f, 0.01f, 10.0f};
  world.spawn(GunCamera{}, engine::Camera{gun}, engine::RenderLayers{WEAPON_LAYER}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
}

// One still: the scene built and dressed as the game does it, then drawn once.
render::Pixels draw(render::Renderer& renderer, const Shaders& shaders, const Row& row, std::vector<std::string>& errors) {
  ecs::World world;
  Settings settings;
  settings.map = MapId::Courtyard;
  settings.shadows = Shadows::Low;
  settings.reflections = Quality::Low;
  settings.anti_aliasing = Quality::Low;
  world.insert_resource(settings);
  world.insert_resource(engine::Assets{});
  world.insert_resource(engine::ClearColor{});
  world.insert_resource(engine::AmbientLight{});
  world.insert_resource(engine::DirectionalLightShadowMap{});
  world.insert_resource(lightmaps::embedded_data());
  ViewState view;
  view.menu_open = row.menu_open;
  world.insert_resource(view);
  world.insert_resource(midnight::door_field::DoorFieldShader{shaders.door_field});
  world.insert_resource(midnight::shaft::ShaftShader{shaders.shaft});
  world.insert_resource(midnight::windows::WindowsShader{shaders.windows});
  ecs::Time time;
  time.elapsed = kMoment;
  world.insert_resource(time);
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    maps::build_map_scene(commands, world.resource_mut<engine::Assets>().bypass(), false, MapId::Courtyard);
    queue.apply(world);
  }
  const math::Transform eye = row.overview ? maps::overview_camera(MapId::Courtyard) : math::looking_at(row.eye, row.target);
  spawn_cameras(world, eye);
  ecs::System systems[] = {
      ecs::make_system(midnight::spawn_lights),   ecs::make_system(lightmaps::apply),
      ecs::make_system(midnight::environment),    ecs::make_system(midnight::equipment_theme),
      ecs::make_system(midnight::animate),        ecs::make_system(midnight::night_ibl::dress),
      ecs::make_system(tonemap::single_tonemap),  ecs::make_system(midnight::door_field::dress),
      ecs::make_system(midnight::shaft::dress),   ecs::make_system(midnight::windows::dress),
  };
  for (ecs::System& s : systems) ecs::run_system(s, world);
  ecs::propagate_transforms(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  const std::size_t before = render::renderer_errors(renderer).size();
  render::render_frame(renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), kSize);
  const std::vector<std::string> all = render::renderer_errors(renderer);
  errors.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
  return render::read_pixels(renderer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: midnight_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "midnight_stills");
  if (!rig) return 1;
  if (!render::set_tonemap_lut(rig->renderer, tonemap::lut_image())) {
    std::fprintf(stderr, "midnight_stills: the tonemapping volume did not load\n");
    return 1;
  }
  namespace mn = midnight;
  const Shaders shaders{
      render::register_material_extension(rig->renderer, {"door_field", std::string(mn::door_field::shader_source()), {}}),
      render::register_material_extension(rig->renderer, {"shaft", std::string(mn::shaft::shader_source()), {}}),
      render::register_material_extension(rig->renderer, {"windows", std::string(mn::windows::shader_source()), {}})};
  int failures = 0;
  for (const Row& row : kRows) {
    std::vector<std::string> errors;
    const render::Pixels pixels = draw(rig->renderer, shaders, row, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "midnight_stills: %s: %s\n", row.name, e.c_str());
    std::string error;
    const std::filesystem::path path = dir / (std::string(row.name) + ".png");
    if (!render::write_png(path, pixels, error)) {
      std::fprintf(stderr, "midnight_stills: %s: %s\n", path.c_str(), error.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
