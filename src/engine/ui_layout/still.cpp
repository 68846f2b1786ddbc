/*
 * Renders single frames without an application loop: a hidden window and its renderer form the
 * rig, and a write function draws into it, reads the pixels back and saves them. One writer takes
 * the sprites already listed in the world, the other brings transforms up to date and extracts a
 * full camera view. The remaining functions spawn lights, ground and camera, and must run before
 * the frame they should appear in.
 */
#include "engine/ui_layout/still.h"

#include <cstdio>
#include <system_error>

#include <glm/gtc/quaternion.hpp>

#include "engine/engine/engine.h"

namespace ui_layout {

std::optional<StillRig> open_still_rig(std::string& error) {
  platform::WindowDesc desc;
  desc.title = "Vantor stills";
  desc.size = {1600, 900};
  desc.visible = false;
  platform::OpenedWindow opened = platform::open_window(desc);
  if (!opened.window) {
    error = opened.error;
    return std::nullopt;
  }
  render::CreatedRenderer created = render::create_renderer({});
  if (!created.renderer) {
    error = created.error;
    return std::nullopt;
  }
  // The drawable size in pixels is passed on, which can differ from the size asked for on a
  // high-density display.
  render::set_window_size(*created.renderer, platform::drawable_size(*opened.window));
  return StillRig{std::move(*opened.window), std::move(*created.renderer)};
}

std::optional<StillRig> open_still_folder(const std::filesystem::path& dir, const char* tool) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  // The error code decides, not the return value, because create_directories also returns false
  // when the folder already exists.
  if (made) {
    std::fprintf(stderr, "%s: cannot make %s: %s\n", tool, dir.string().c_str(), made.message().c_str());
    return std::nullopt;
  }
  std::string error;
  std::optional<StillRig> rig = open_still_rig(error);
  if (!rig) std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
  return rig;
}

bool write_still(StillRig& rig, ecs::World& world, glm::uvec2 size, const std::filesystem::path& path,
                 std::string& error, render::Color backdrop) {
  render::Frame frame;
  frame.clear_color = backdrop;
  // Nothing is laid out here: the list is used as the last ui_layout::draw left it, so layout and
  // draw have to run first.
  frame.sprites = world.resource<engine::SpriteList>().sprites;
  const engine::Assets& assets = world.resource<engine::Assets>();
  render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, frame, size);
  return render::write_png(path, render::read_pixels(rig.renderer), error);
}

bool write_world_still(StillRig& rig, ecs::World& world, glm::uvec2 size, const std::filesystem::path& path, const char* tool) {
  // No schedule runs here, so global transforms are refreshed by hand before the frame is
  // extracted.
  ecs::propagate_transforms(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), size);
  // Renderer errors are only printed; the picture is still written and the result depends on the
  // PNG alone.
  for (const std::string& e : render::renderer_errors(rig.renderer)) std::fprintf(stderr, "%s: %s\n", tool, e.c_str());
  std::string error;
  if (!render::write_png(path, render::read_pixels(rig.renderer), error)) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, path.c_str(), error.c_str());
    return false;
  }
  return true;
}

void light_still_day(ecs::World& world, bool shadows, render::RenderLayers layers) {
  world.insert_resource(engine::ClearColor{render::srgb(0.55f, 0.62f, 0.68f)});
  world.insert_resource(engine::AmbientLight{render::kWhite, 1400.0f});
  render::DirectionalLight sun;
  sun.illuminance = 20000.0f;
  sun.shadows = shadows;
  sun.layers = layers;
  // The right-hand rotation acts first: 0.6 radians about y, then -0.9 about x. Swapping the
  // factors would turn the sun elsewhere.
  const math::Transform sun_at{glm::vec3(0.0f),
                               glm::angleAxis(-0.9f, glm::vec3(1, 0, 0)) * glm::angleAxis(0.6f, glm::vec3(0, 1, 0)),
                               glm::vec3(1.0f)};
  // The global transform is spawned along with the local one, so the light is placed correctly
  // before any propagation.
  world.spawn(engine::DirectionalLight{sun}, sun_at, ecs::GlobalTransform{math::to_matrix(sun_at)});
}

void spawn_still_ground(ecs::World& world, glm::vec3 centre, glm::vec3 size) {
  engine::Assets& assets = *world.resource_mut<engine::Assets>();
  render::StandardMaterial ground;
  ground.base_color = render::srgb(0.36f, 0.35f, 0.32f);
  ground.perceptual_roughness = 0.95f;
  const math::Transform at{centre, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
  world.spawn(engine::mesh3d(assets.meshes.add(render::cuboid(size)), assets.materials.add(ground)), at,
              ecs::GlobalTransform{math::to_matrix(at)});
}

void stage_figure_still(ecs::World& world) {
  light_still_day(world, true);
  // Centre -0.05 plus half the 0.1 thickness puts the top face at 0.
  spawn_still_ground(world, glm::vec3(0.0f, -0.05f, 0.0f), glm::vec3(30.0f, 0.1f, 30.0f));
}

void spawn_still_camera(ecs::World& world, glm::vec3 eye, glm::vec3 target, float fov) {
  render::Camera c;
  c.projection = render::Perspective{fov, 0.05f, 80.0f};
  // The eye and the target must differ, or the view direction has zero length.
  const math::Transform at{eye, math::look_rotation(target - eye), glm::vec3(1.0f)};
  world.spawn(engine::Camera{c}, at, ecs::GlobalTransform{math::to_matrix(at)});
}

}  // namespace ui_layout
