/*
 * Gives the cameras and scene lights the look of the LanternWilds map and takes it off on other
 * maps. camera_look acts when the settings change: it makes the sky images on first need, keeps
 * them in its local state, and sets or clears camera fields according to the anti-aliasing and
 * shadow settings. The world cameras get the full look, the gun cameras only the environment, HDR,
 * sample count and FXAA. High anti-aliasing also asks for a reset of the temporal history, which
 * the next run withdraws.
 */
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "base/zstd_blob/inflate.h"
#include "client/forest_look/look.h"
#include "game/maps/forest_sky.h"

namespace maps::forest_look {

namespace {

constexpr float HORIZON_GAIN = 1.502862f;

// The two large cubes, inflated and decoded side by side; both workers are joined before returning.
std::pair<render::Image, render::Image> scoped_bake(const SkyMeta& meta) {
  render::Image sky, specular;
  std::thread sky_worker;
  try {
    // The worker writes only `sky` and this thread only `specular`, so they need no lock. The
    // lambda refers to locals of this function, and `sky` must not be read until the join below.
    sky_worker = std::thread([&] { sky = render::baked_cube(zstd_blob::inflate(assets::forest_sky_cube()), meta.sky_size, 1); });
  } catch (const std::system_error&) {
    fatal::end("failed to spawn thread");
  }
  specular = render::baked_cube(zstd_blob::inflate(assets::forest_specular_cube()), meta.specular_size, meta.specular_mips);
  sky_worker.join();
  return {std::move(sky), std::move(specular)};
}

render::Skybox sky_box(const ForestSkyImages& sky) { return render::Skybox{sky.sky, SKY_BRIGHTNESS}; }

render::EnvironmentMap environment(const ForestSkyImages& sky) {
  return render::EnvironmentMap{sky.diffuse, sky.specular, ENVIRONMENT_INTENSITY};
}

}  // namespace

glm::vec3 sun_direction() {
  const auto& t = forest_sky().toward_sun;
  return glm::normalize(glm::vec3(t[0], t[1], t[2]));
}

render::Color horizon_colour() {
  const auto& h = forest_sky().horizon_linear;
  return render::Color{h[0] * HORIZON_GAIN, h[1] * HORIZON_GAIN, h[2] * HORIZON_GAIN, 1.0f};
}

ForestSkyImages make_sky_images(render::Store<render::Image>& images) {
  const SkyMeta& meta = forest_sky();
  auto [sky, specular] = scoped_bake(meta);
  ForestSkyImages out;
  out.sky = images.add_strong(std::move(sky));
  out.specular = images.add_strong(std::move(specular));
  // Unlike the two large cubes, this one is embedded without zstd compression and goes straight to
  // decoding.
  out.diffuse = images.add_strong(render::baked_cube(assets::forest_diffuse_cube(), meta.diffuse_size, 1));
  return out;
}

render::Bloom forest_bloom() { return render::Bloom{0.08f, 0.0f}; }

render::ColorGrading forest_grading() {
  render::ColorGrading g;
  g.global.exposure = -0.2f;
  g.global.post_saturation = 1.12f;
  g.global.midtones_low = 0.2f;
  g.global.midtones_high = 0.7f;
  g.shadows.contrast = 1.06f;
  g.midtones.contrast = 1.08f;
  return g;
}

render::VolumetricFog forest_fog(Quality anti_aliasing) {
  render::VolumetricFog fog;
  const auto& mean = forest_sky().sky_mean_linear;
  fog.ambient_color = render::Color{mean[0], mean[1], mean[2], 1.0f};
  fog.ambient_intensity = 0.05f;
  // Jitter trades banding for noise that changes between frames. The temporal pass, on at the same
  // High setting, averages it out; without that pass it would stay visible.
  fog.jitter = anti_aliasing == Quality::High ? 1.0f : 0.0f;
  fog.step_count = 48;
  return fog;
}

// Both branches of each setting write their fields, switching off as well as on, so the look can
// be put on again over the result of other settings.
void put_world_look(render::Camera& c, const ForestSkyImages& sky, Quality anti_aliasing, Shadows shadows) {
  c.hdr = true;
  if (c.msaa_samples != 1) c.msaa_samples = 1;
  c.skybox = sky_box(sky);
  c.environment = environment(sky);
  c.bloom = forest_bloom();
  c.grading = forest_grading();
  if (anti_aliasing == Quality::High) {
    c.taa = render::TemporalAntiAliasing{true};
    c.prepasses.depth = true;
    c.prepasses.motion_vectors = true;
  } else {
    c.taa.reset();
    // Depth is left alone here because the shadow setting may need it as well; the end of the
    // function settles it.
    c.prepasses.motion_vectors = false;
  }
  if (shadows == Shadows::High) {
    c.ambient_occlusion = render::AmbientOcclusion{};  // the high quality: 16 samples, 0.25 thick
    c.ambient_occlusion->thickness = 0.25f;
    c.volumetric_fog = forest_fog(anti_aliasing);
    c.prepasses.depth = true;
    c.prepasses.normal = true;
  } else {
    c.ambient_occlusion.reset();
    c.volumetric_fog.reset();
    c.prepasses.normal = false;
    // Two features share the depth prepass, so it goes only when neither is on. High anti-aliasing
    // without High shadows keeps depth and motion vectors and drops the normals.
    if (anti_aliasing != Quality::High) c.prepasses.depth = false;
  }
}

// Leaves bloom, FXAA, the depth prepass, HDR and multisampling to the other maps' looks.
void take_world_look(render::Camera& c) {
  c.grading = render::ColorGrading{};
  c.skybox.reset();
  c.environment.reset();
  c.taa.reset();
  c.ambient_occlusion.reset();
  c.volumetric_fog.reset();
  c.prepasses.motion_vectors = false;
  c.prepasses.normal = false;
}

void put_gun_look(render::Camera& c, const ForestSkyImages& sky, Quality anti_aliasing) {
  c.hdr = true;
  if (c.msaa_samples != 1) c.msaa_samples = 1;
  c.environment = environment(sky);
  c.fxaa = anti_aliasing == Quality::Low;
}

// Only the environment is undone; HDR, the sample count and FXAA stay as put_gun_look left them.
void take_gun_look(render::Camera& c) { c.environment.reset(); }

void camera_look(ecs::OptRes<Settings> settings, ecs::ResMut<engine::Assets> assets, ecs::Local<LookState> state,
                 ecs::Query<engine::Camera, ecs::With<WorldCamera>, ecs::Without<GunCamera>> world_cameras,
                 ecs::Query<engine::Camera, ecs::With<GunCamera>, ecs::Without<WorldCamera>> gun_cameras,
                 ecs::Query<engine::DirectionalLight, ecs::With<maps::sky::SceneLight>> lights) {
  // The temporal history is dropped once: the frame after the look asked for it the flag goes.
  if (state->reset_asked) {
    // This has to come before the settings check: the run after a reset usually sees no change and
    // would return with the flag still set, dropping the history again.
    state->reset_asked = false;
    world_cameras.each([](ecs::Mut<engine::Camera> c) {
      if (c.get().camera.taa && c.get().camera.taa->reset) c.write().camera.taa->reset = false;
    });
  }
  if (!settings || !settings.is_changed()) return;
  if (settings->map != MapId::LanternWilds) {
    // This resets grading and skybox whatever set them, so values that another look wrote earlier
    // in the same frame are lost.
    world_cameras.each([](ecs::Mut<engine::Camera> c) { take_world_look(c.write().camera); });
    gun_cameras.each([](ecs::Mut<engine::Camera> c) { take_gun_look(c.write().camera); });
    lights.each([](ecs::Mut<engine::DirectionalLight> l) {
      if (l.get().light.volumetric) l.write().light.volumetric = false;
    });
    return;
  }
  // The images are kept while another map is played, so coming back to this one needs no second
  // decoding.
  if (!state->sky) state->sky = make_sky_images(assets.write().images);
  const ForestSkyImages& sky = *state->sky;
  const Quality aa = settings->anti_aliasing;
  const Shadows shadows = settings->shadows;
  world_cameras.each([&](ecs::Mut<engine::Camera> c) { put_world_look(c.write().camera, sky, aa, shadows); });
  // Only High creates a temporal pass with its reset flag, so only then does the next run have
  // something to clear.
  state->reset_asked = aa == Quality::High;
  gun_cameras.each([&](ecs::Mut<engine::Camera> c) { put_gun_look(c.write().camera, sky, aa); });
  lights.each([&](ecs::Mut<engine::DirectionalLight> l) {
    // A light that casts no shadows stays non-volumetric even at High. Comparing first avoids
    // writing to lights that already have the wanted value.
    const bool want = shadows == Shadows::High && l.get().light.shadows;
    if (l.get().light.volumetric != want) l.write().light.volumetric = want;
  });
}

}  // namespace maps::forest_look
