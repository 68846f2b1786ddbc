/*
 * Builds the courtyard in an empty world, dresses it with one pass of the game's systems, renders
 * a single frame and reads the pixels back. prepare has to come first, because the extension ids
 * it fills in are what stage puts into the world for the dressing systems. draw then turns a row
 * into a camera transform, hands it to stage and renders the result. Each still gets a world of
 * its own while the renderer is shared, so draw has to pick its own messages out of the renderer's
 * error list.
 */
#include "client/midnight_look/stills.h"

#include <algorithm>
#include <chrono>
#include <iterator>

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

namespace midnight_look {

namespace {

// Written as the elapsed time instead of letting a clock run, so a system that reads the time gets
// the same instant for each still.
constexpr std::chrono::seconds kMoment{40};

// The overview rows leave eye and target empty because draw takes their camera from the map.
constexpr Row kRows[] = {
    {"overview-menu", true, {}, {}, true},
    {"overview", true, {}, {}, false},
    {"corridor-x", false, {14.0f, 6.0f, 3.0f}, {58.0f, 19.0f, -3.0f}, false},
    {"hologram-near", false, {-9.0f, 7.5f, 9.0f}, {0.0f, 5.6f, 0.0f}, true},
    {"traffic", false, {108.0f, 46.5f, -1.0f}, {118.3f, 43.8f, -12.0f}, false},
    {"tower-face", false, {15.0f, 3.2f, -9.5f}, {24.0f, 2.2f, -15.5f}, false},
    {"skyline-near", false, {-14.0f, 9.0f, 16.0f}, {-52.0f, 2.0f, 64.0f}, false},
    {"skyline-far", false, {6.0f, 10.0f, -14.0f}, {-80.0f, 30.0f, -150.0f}, false},
    {"panels-close", false, {3.0f, 1.1f, 15.6f}, {5.5f, 0.45f, 18.5f}, false},
};

// Both cameras share one transform but draw different layers. The global matrix is given at spawn
// because the systems in stage run before transforms are propagated.
void spawn_cameras(ecs::World& world, const math::Transform& eye) {
  render::Camera scene;
  scene.order = 0;
  scene.projection = render::Perspective{1.0f, 0.05f, 350.0f};
  scene.fog = render::DistanceFog{};
  world.spawn(WorldCamera{}, engine::Camera{scene}, engine::RenderLayers{WORLD_LAYER}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  render::Camera gun;
  gun.order = 1;
  // Drawn second and without clearing, so the world camera's picture stays behind the weapon
  // layer.
  gun.clear = render::ClearMode::None;
  gun.projection = render::Perspective{0.7853982f, 0.01f, 10.0f};
  world.spawn(GunCamera{}, engine::Camera{gun}, engine::RenderLayers{WEAPON_LAYER}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
}

}  // namespace

std::span<const Row> rows() { return kRows; }

Shaders register_shaders(render::Renderer& renderer) {
  namespace mn = midnight;
  // The order must match the fields of Shaders: all three ids have the same type, so a swap would
  // compile and put the wrong shader on a material.
  return {render::register_material_extension(renderer, {"door_field", std::string(mn::door_field::shader_source()), {}}),
          render::register_material_extension(renderer, {"shaft", std::string(mn::shaft::shader_source()), {}}),
          render::register_material_extension(renderer, {"windows", std::string(mn::windows::shader_source()), {}})};
}

bool prepare(render::Renderer& renderer, Shaders& shaders) {
  // The volume is loaded before anything is registered, so on failure the caller's ids are left as
  // they were.
  if (!render::set_tonemap_lut(renderer, tonemap::lut_image())) return false;
  shaders = register_shaders(renderer);
  return true;
}

void stage(ecs::World& world, const Shaders& shaders, bool high, bool menu_open, const math::Transform& eye) {
  Settings settings;
  settings.map = MapId::Courtyard;
  settings.shadows = high ? Shadows::High : Shadows::Low;
  settings.reflections = high ? Quality::High : Quality::Low;
  settings.anti_aliasing = high ? Quality::High : Quality::Low;
  world.insert_resource(settings);
  world.insert_resource(engine::Assets{});
  world.insert_resource(engine::ClearColor{});
  world.insert_resource(engine::AmbientLight{});
  world.insert_resource(engine::DirectionalLightShadowMap{});
  world.insert_resource(lightmaps::embedded_data());
  ViewState view;
  view.menu_open = menu_open;
  world.insert_resource(view);
  world.insert_resource(midnight::door_field::DoorFieldShader{shaders.door_field});
  world.insert_resource(midnight::shaft::ShaftShader{shaders.shaft});
  world.insert_resource(midnight::windows::WindowsShader{shaders.windows});
  ecs::Time time;
  time.elapsed = kMoment;
  world.insert_resource(time);
  {
    // The build records its spawns in a queue; applying it here puts the map's entities in the
    // world before the systems query them.
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    maps::build_map_scene(commands, world.resource_mut<engine::Assets>().bypass(), false, MapId::Courtyard);
    queue.apply(world);
  }
  spawn_cameras(world, eye);
  // Run once each in list order. The windows' dress matches newly added slots, so it must come
  // after whatever marks them.
  ecs::System systems[] = {
      ecs::make_system(midnight::spawn_lights),   ecs::make_system(lightmaps::apply),
      ecs::make_system(midnight::environment),    ecs::make_system(midnight::equipment_theme),
      ecs::make_system(midnight::animate),        ecs::make_system(midnight::night_ibl::dress),
      ecs::make_system(tonemap::single_tonemap),  ecs::make_system(midnight::door_field::dress),
      ecs::make_system(midnight::shaft::dress),   ecs::make_system(midnight::windows::dress),
  };
  for (ecs::System& s : systems) ecs::run_system(s, world);
  // Last, so that entities spawned or moved by the systems have up-to-date global transforms when
  // the frame is extracted.
  ecs::propagate_transforms(world);
}

Still draw(render::Renderer& renderer, const Shaders& shaders, const Row& row) {
  ecs::World world;
  const math::Transform eye = row.overview ? maps::overview_camera(MapId::Courtyard) : math::looking_at(row.eye, row.target);
  stage(world, shaders, false, row.menu_open, eye);
  const engine::Assets& assets = world.resource<engine::Assets>();
  // Counted just before rendering: with 2 messages now and 5 afterwards, the still reports the
  // last 3.
  const std::size_t before = render::renderer_errors(renderer).size();
  render::render_frame(renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), still_size);
  const std::vector<std::string> all = render::renderer_errors(renderer);
  Still still;
  // The min keeps the start inside the list should it have become shorter, in which case nothing
  // is reported.
  still.renderer_errors.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
  still.pixels = render::read_pixels(renderer);
  return still;
}

}  // namespace midnight_look
