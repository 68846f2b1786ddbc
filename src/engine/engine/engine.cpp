#include "engine/engine/engine.h"

#include <string>
#include <utility>

namespace engine {

void read_input(ecs::ResMut<PrimaryWindow> window, ecs::ResMut<Input> input, ecs::EventWriter<ecs::AppExit> exit) {
  platform::InputFrame& frame = input.bypass().frame;
  platform::poll_input(window.bypass().window, frame);
  input.set_changed();
  if (frame.close_requested) exit.send(ecs::AppExit::success());
}

void draw_frame(ecs::ResMut<RenderDevice> device, ecs::ResMut<ExtractedFrame> extracted) {
  ExtractedFrame& x = extracted.bypass();
  if (!x.window || !x.assets) return;
  render::Renderer& renderer = device.bypass().renderer;
  for (std::filesystem::path& path : x.screenshots) render::request_screenshot(renderer, std::move(path));
  x.screenshots.clear();
  const render::AssetRefs refs{x.assets->meshes, x.assets->images, x.assets->materials};
  render::render_frame(renderer, refs, x.frame, window_pixels(*x.window));
  platform::swap_window(x.window->window);
  if (x.results) {
    for (render::ScreenshotResult& r : render::take_screenshot_results(renderer)) x.results->finished.push_back(std::move(r));
  }
}

glm::uvec2 window_pixels(const PrimaryWindow& window) { return platform::drawable_size(window.window); }

void WindowPlugin::build(ecs::App& app) {
  platform::OpenedWindow opened = platform::open_window(window);
  if (!opened.window) ecs::fail("Cannot open the game window: " + opened.error);
  app.insert_resource(PrimaryWindow{std::move(*opened.window)});
  app.init_resource<Input>();
  app.add_systems(ecs::PreUpdate, ecs::systems(read_input).in_set(InputSystem::Read));
}

render::Frame extract_frame(ecs::World& main) {
  render::Frame frame;
  extract_frame_into(main, frame);
  return frame;
}

void extract_frame_into(ecs::World& main, render::Frame& frame) {
  frame.clear_color = render::kBlack;
  frame.ambient = render::AmbientLight{};
  frame.shadow_map_size = render::Frame{}.shadow_map_size;
  if (const ClearColor* c = main.get_resource<ClearColor>()) frame.clear_color = c->color;
  if (const AmbientLight* a = main.get_resource<AmbientLight>()) frame.ambient = render::AmbientLight{a->color, a->brightness};
  if (const DirectionalLightShadowMap* s = main.get_resource<DirectionalLightShadowMap>()) frame.shadow_map_size = s->size;
  frame.time = main.resource<ecs::Time>().elapsed_secs();
  // clear() keeps each list's capacity: a steady scene refills the same memory every frame.
  frame.cameras.clear();
  frame.directional_lights.clear();
  frame.point_lights.clear();
  frame.spot_lights.clear();
  frame.items.clear();
  frame.joints.clear();
  frame.sprites.clear();
  frame.passes.clear();
  main.query<const Camera, ecs::Opt<const ecs::GlobalTransform>>().each([&](const Camera& c, const ecs::GlobalTransform* g) {
    frame.cameras.push_back(c.camera);
    if (g) frame.cameras.back().world = g->matrix;
  });
  main.query<const Mesh3d, ecs::Opt<const ecs::GlobalTransform>>().each([&](const Mesh3d& m, const ecs::GlobalTransform* g) {
    if (!m.visible) return;
    frame.items.push_back(m.item);
    if (g) frame.items.back().world = g->matrix;
  });
  main.query<const ScreenSprite>().each([&](const ScreenSprite& s) {
    if (s.visible) frame.sprites.push_back(s.sprite);
  });
  if (const SpriteList* list = main.get_resource<SpriteList>()) {
    frame.sprites.insert(frame.sprites.end(), list->sprites.begin(), list->sprites.end());
  }
}

void collect_unused_assets(ecs::ResMut<Assets> assets) {
  Assets& a = assets.bypass();
  if (a.meshes.collect() + a.images.collect() + a.materials.collect() > 0) assets.set_changed();
}

void RenderPlugin::build(ecs::App& app) {
  app.init_resource<Assets>();
  app.init_resource<Screenshots>();
  app.add_systems(ecs::Last, ecs::systems(collect_unused_assets).in_set(AssetSystem::Collect));
  ecs::SubApp& render_app = ecs::add_render_app(app);
  render_app.world.init_resource<ExtractedFrame>();
  render_app.extract = [](ecs::World& main, ecs::World& sub) {
    ExtractedFrame& x = sub.resource_mut<ExtractedFrame>().bypass();
    extract_frame_into(main, x.frame);
    x.assets = main.get_resource<Assets>();
    x.window = main.has_resource<PrimaryWindow>() ? &main.resource_mut<PrimaryWindow>().bypass() : nullptr;
    x.results = main.has_resource<Screenshots>() ? &main.resource_mut<Screenshots>().bypass() : nullptr;
    if (x.results) {
      x.screenshots = std::move(x.results->requested);
      x.results->requested.clear();
    }
  };
  render_app.schedule(ecs::Render).add(ecs::systems(draw_frame).in_set(ecs::RenderSet::Render));
}

void RenderPlugin::finish(ecs::App& app) {
  // The window plugin made the GL context current during build; the renderer needs it.
  render::CreatedRenderer created = render::create_renderer(renderer);
  if (!created.renderer) ecs::fail("Cannot start the renderer: " + created.error);
  app.sub_app(ecs::RenderApp)->world.insert_resource(RenderDevice{std::move(*created.renderer)});
}

}  // namespace engine
