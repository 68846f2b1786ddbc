/*
 * Once a frame, decides which of two cameras does the tonemapping, and feeds the renderer its
 * lookup volume and sampling settings. single_tonemap copies the camera records, lets arrange
 * change the copies, then writes back the fields that differ. TonemapPlugin schedules that system
 * in PostUpdate of the main world and hooks the render world's extract step to carry settings
 * across. The volume goes over in finish, once the RenderDevice resource can be looked up.
 */
#include "client/tonemap/single_tonemap.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/view/records.h"
#include "client/preferences/run_settings.h"
#include "engine/engine/engine.h"

namespace tonemap {

// Exposure is in stops, so the result is added and not multiplied: 0.1 brightens by about 1.07,
// -0.3 darkens to about 0.81.
float exposure_offset(std::optional<MapId> map) {
  if (!map) return 0.0f;
  return *map == MapId::LanternWilds ? -0.3f : 0.1f;
}

void arrange(render::Camera& world, render::Camera* gun, std::optional<MapId> map) {
  using render::Tonemapping;
  // Undoes what an earlier shared frame left on the world camera. These fields persist between
  // frames, so without this it would stay at None and Skip and its picture would not be written
  // out.
  const auto restore_output = [](render::Camera& c) {
    c.tonemapping = Tonemapping::TonyMcMapface;
    c.output = render::CameraOutput::Write;
  };
  if (!gun) {
    restore_output(world);
    return;
  }
  // Every camera draws into the window: their targets are always the same.
  const bool share = world.active && gun->active && world.hdr && gun->hdr && world.msaa_samples == gun->msaa_samples;
  // One mismatch is enough to refuse sharing: 4 samples against 1, or an inactive weapon camera,
  // takes the other branch.
  if (share) {
    world.tonemapping = Tonemapping::None;
    world.output = render::CameraOutput::Skip;
    gun->tonemapping = Tonemapping::TonyMcMapface;
    // The offset goes onto a copy, so it cannot pile up over frames: a world exposure of 0.5 gives
    // the weapon camera 0.6 every time.
    render::ColorGrading grading = world.grading;
    grading.global.exposure += exposure_offset(map);
    gun->grading = grading;
  } else {
    restore_output(world);
    gun->tonemapping = Tonemapping::TonyMcMapface;
    // Clears the grading copied over by an earlier shared frame.
    gun->grading = render::ColorGrading{};
  }
}

void single_tonemap(ecs::World& w) {
  std::vector<ecs::Entity> worlds, guns;
  w.query<ecs::Entity, const engine::Camera, const WorldCamera>().each(
      [&](ecs::Entity e, const engine::Camera&, const WorldCamera&) {
        // An entity with both markers lands in neither list.
        if (!w.get<GunCamera>(e)) worlds.push_back(e);
      });
  w.query<ecs::Entity, const engine::Camera, const GunCamera>().each(
      [&](ecs::Entity e, const engine::Camera&, const GunCamera&) {
        if (!w.get<WorldCamera>(e)) guns.push_back(e);
      });
  // With no world camera, or several, no camera is touched and all keep their last values.
  if (worlds.size() != 1) return;
  std::optional<MapId> map;
  if (const Settings* s = w.get_resource<Settings>()) map = s->map;
  render::Camera world = w.get<engine::Camera>(worlds[0])->camera;
  std::optional<render::Camera> gun;
  // Two or more weapon cameras count as none: the world camera is restored and the weapon cameras
  // are left as they are.
  if (guns.size() == 1) gun = w.get<engine::Camera>(guns[0])->camera;
  arrange(world, gun ? &*gun : nullptr, map);
  const auto write = [&](ecs::Entity e, const render::Camera& c) {
    const engine::Camera* now = w.get<engine::Camera>(e);
    // Compares through const access first, so mutable access is taken only for a real difference.
    if (now->camera.tonemapping == c.tonemapping && now->camera.output == c.output && now->camera.grading == c.grading) return;
    ecs::Mut<engine::Camera> m = w.get_mut<engine::Camera>(e);
    m.write().camera.tonemapping = c.tonemapping;
    m.write().camera.output = c.output;
    m.write().camera.grading = c.grading;
  };
  write(worlds[0], world);
  if (gun) write(guns[0], *gun);
}

void decode_rgb9e5(std::uint32_t texel, float out[3]) {
  // The top five bits hold an exponent shared by the three channels, with bias 15, and the 9 turns
  // whole mantissas into fractions. Stored exponent 16 gives -8, so a mantissa of 256 decodes to
  // 1.0.
  const int exponent = static_cast<int>(texel >> 27) - 15 - 9;
  for (int k = 0; k < 3; ++k) out[k] = std::ldexp(static_cast<float>((texel >> (9 * k)) & 511u), exponent);
}

render::Image lut_image() {
  const assets::Bytes bytes = assets::tonemap_lut();
  // Four bytes a texel: 48 x 48 x 48 x 4 = 442368 bytes.
  if (bytes.size() != static_cast<std::size_t>(LUT_SIDE) * LUT_SIDE * LUT_SIDE * 4) fatal::end("tonemap_lut.bin must decode");
  render::Image image;
  image.dimension = render::ImageDimension::D3;
  image.size = {LUT_SIDE, LUT_SIDE};
  image.layers = LUT_SIDE;
  image.format = render::TextureFormat::Rgb9e5;
  image.generate_mips = false;
  image.data.assign(bytes.begin(), bytes.end());
  return image;
}

float anisotropy_limit(Quality anti_aliasing) { return anti_aliasing == Quality::High ? 16.0f : 1.0f; }
bool mip_blending(Quality anti_aliasing) { return anti_aliasing == Quality::High; }

void TonemapPlugin::build(ecs::App& app) {
  app.add_systems(ecs::PostUpdate, single_tonemap);
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  if (!render_app) return;
  // Keeps the extract function already installed and runs it first; replacing it outright would
  // drop its work.
  render_app->extract = [previous = render_app->extract](ecs::World& main, ecs::World& sub) {
    if (previous) previous(main, sub);
    const Settings* settings = main.get_resource<Settings>();
    if (!settings || !sub.has_resource<engine::RenderDevice>()) return;
    render::Renderer& renderer = sub.resource_mut<engine::RenderDevice>().bypass().renderer;
    render::set_anisotropy_limit(renderer, anisotropy_limit(settings->anti_aliasing));
    render::set_mip_blending(renderer, mip_blending(settings->anti_aliasing));
    render::set_shadow_one_tap(renderer, settings->shadows == Shadows::Low);
  };
}

void TonemapPlugin::finish(ecs::App& app) {
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  // A run without a render world or device returns quietly; only a renderer that refuses the
  // volume ends the program.
  if (!render_app || !render_app->world.has_resource<engine::RenderDevice>()) return;
  if (!render::set_tonemap_lut(render_app->world.resource_mut<engine::RenderDevice>().bypass().renderer, lut_image()))
    fatal::end("tonemap_lut.bin must decode");
}

}  // namespace tonemap
