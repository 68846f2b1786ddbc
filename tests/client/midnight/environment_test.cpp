/*
 * Checks how settings become the night or the classic look, first in the functions that compute it
 * and then in the systems that write it. The functions are called with settings alone and their
 * returned values compared. The later tests build a small world, run an update after a change of
 * settings, and read the cameras, lights, clear colour and materials back. State carries over
 * between updates, so these tests also cover what a switch must remove or leave in place.
 */
#include <gtest/gtest.h>

#include "client/midnight/environment.h"

namespace midnight {
namespace {

// In the classic rows HIGH anti-aliasing means 4 samples and LOW means FXAA, and reflections stay
// off whatever is asked. In the others samples stay at 1, FXAA serves both levels, bloom is on,
// and reflections take 24 steps at HIGH and 12 at LOW.
TEST(CameraEffects, ByLookAntiAliasingAndReflections) {
  const struct {
    bool classic;
    Quality aa, reflections;
    std::uint32_t samples;
    bool fxaa, bloom;
    std::uint32_t steps;  // 0: no reflections
  } cases[] = {
      {true, Quality::High, Quality::High, 4, false, false, 0}, {true, Quality::Low, Quality::High, 1, true, false, 0},
      {true, Quality::Off, Quality::Low, 1, false, false, 0},   {false, Quality::High, Quality::High, 1, true, true, 24},
      {false, Quality::Low, Quality::Low, 1, true, true, 12},   {false, Quality::Off, Quality::Off, 1, false, true, 0},
  };
  for (const auto& c : cases) {
    const CameraEffects e = camera_effects(c.classic, c.aa, c.reflections);
    EXPECT_EQ(e.samples, c.samples) << c.classic << int(c.aa);
    EXPECT_EQ(e.gun_fxaa, c.fxaa) << c.classic << int(c.aa);
    EXPECT_EQ(e.world_bloom.has_value(), c.bloom) << c.classic << int(c.aa);
    EXPECT_EQ(e.world_reflections ? e.world_reflections->linear_steps : 0u, c.steps) << c.classic << int(c.reflections);
  }
  // FXAA takes the finer edges (contrast from 1/16 of the brightest) only at HIGH in FUTURE.
  EXPECT_EQ(camera_effects(false, Quality::High, Quality::High).gun_fxaa_sensitivity, render::FxaaSensitivity::Ultra);
  EXPECT_EQ(camera_effects(false, Quality::Low, Quality::High).gun_fxaa_sensitivity, render::FxaaSensitivity::High);
  EXPECT_EQ(camera_effects(true, Quality::Low, Quality::High).gun_fxaa_sensitivity, render::FxaaSensitivity::High);
  EXPECT_FLOAT_EQ(camera_effects(false, Quality::High, Quality::High).world_bloom->intensity, 0.17f);
  const render::ScreenSpaceReflections high = *camera_effects(false, Quality::High, Quality::High).world_reflections;
  EXPECT_FLOAT_EQ(high.perceptual_roughness_threshold, 0.22f);
  EXPECT_FLOAT_EQ(high.thickness, 0.25f);
  EXPECT_EQ(high.bisection_steps, 4u);
  EXPECT_TRUE(high.use_secant);
  EXPECT_EQ(camera_effects(false, Quality::High, Quality::Low).world_reflections->bisection_steps, 2u);
}

// The courtyard is night and the forest classic whatever the theme says; each is asked with the
// opposite theme. The gallery follows the setting.
TEST(CameraEffects, FixedLooksOfCourtyardAndForest) {
  EXPECT_FALSE(classic_look(MapId::Courtyard, Theme::Classic));
  EXPECT_TRUE(classic_look(MapId::LanternWilds, Theme::Future));
  EXPECT_TRUE(classic_look(MapId::Gallery, Theme::Classic));
  EXPECT_FALSE(classic_look(MapId::Gallery, Theme::Future));
}

TEST(SceneLook, ValuesByLookMapAndShadows) {
  Settings court;
  court.map = MapId::Courtyard;
  court.theme = Theme::Classic;
  const SceneLook night = scene_look(court);
  EXPECT_FALSE(night.classic);
  EXPECT_EQ(night.clear, render::srgb(0.003f, 0.009f, 0.028f));
  EXPECT_EQ(night.fog_start, 85.0f);
  EXPECT_EQ(night.fog_end, 250.0f);
  EXPECT_TRUE(night.cameras.world_bloom.has_value());
  EXPECT_EQ(night.sun_illuminance, 6500.0f);
  EXPECT_EQ(night.ambient_brightness, 420.0f);

  Settings forest;
  forest.map = MapId::LanternWilds;
  forest.theme = Theme::Future;
  forest.shadows = Shadows::Low;
  const SceneLook day = scene_look(forest);
  EXPECT_TRUE(day.classic);
  EXPECT_EQ(day.fog_start, 145.0f);
  EXPECT_EQ(day.fog_end, 330.0f);
  EXPECT_EQ(day.shadow_map_size, 2048u);
  EXPECT_EQ(day.cascades.count, 2u);
  EXPECT_EQ(day.cascades.first_far, 24.0f);
  EXPECT_EQ(day.sun_rotation, sun_turn(-0.85f, -0.45f));
  EXPECT_EQ(day.warm_illuminance, 1800.0f);
  EXPECT_EQ(day.cool_illuminance, 1200.0f);
  // The courtyard keeps the default shadows here, so the pair shows both levels: LOW halves the
  // map from 4096 to 2048 and the cascades from 4 to 2, and doubles the first cascade's reach from
  // 12 to 24.
  EXPECT_EQ(night.shadow_map_size, 4096u);
  EXPECT_EQ(night.cascades.count, 4u);
  EXPECT_EQ(night.cascades.first_far, 12.0f);
}

// The look systems over a small world: two cameras, the four lights and a palette.
struct LookWorld {
  ecs::App app;
  ecs::Entity world_camera, gun_camera, palette_material;

  explicit LookWorld(Settings settings) {
    app.insert_resource(std::move(settings));
    app.insert_resource(engine::ClearColor{});
    app.insert_resource(engine::AmbientLight{});
    app.insert_resource(engine::DirectionalLightShadowMap{});
    app.insert_resource(engine::Assets{});
    render::Camera world;
    // The fog record is put on beforehand, and on the world camera alone; the tests read its
    // distances after the system has run.
    world.fog = render::DistanceFog{};
    world_camera = app.world().spawn(WorldCamera{}, engine::Camera{world});
    gun_camera = app.world().spawn(GunCamera{}, engine::Camera{render::Camera{}});
    // Startup runs before the first Update, so the lights exist by the time the look is first
    // applied to them.
    app.add_systems(ecs::Startup, spawn_lights);
    app.add_systems(ecs::Update, ecs::systems(environment, equipment_theme));
  }
  const render::Camera& camera(ecs::Entity e) { return app.world().get<engine::Camera>(e)->camera; }
  Settings& settings() { return *app.world().resource_mut<Settings>(); }
};

TEST(Environment, SwitchingLooksAddsAndRemovesTheNightEffects) {
  Settings s;
  s.map = MapId::Gallery;
  s.theme = Theme::Future;
  s.reflections = Quality::High;
  LookWorld w(s);
  w.app.update();
  EXPECT_TRUE(w.camera(w.world_camera).bloom.has_value());
  ASSERT_TRUE(w.camera(w.world_camera).reflections.has_value());
  EXPECT_EQ(w.camera(w.world_camera).reflections->linear_steps, 24u);
  EXPECT_TRUE(w.camera(w.world_camera).hdr);
  EXPECT_FALSE(w.camera(w.world_camera).fxaa);
  EXPECT_TRUE(w.camera(w.gun_camera).fxaa);
  EXPECT_EQ(w.camera(w.world_camera).prepasses, (render::Prepasses{.depth = true, .deferred = true}));
  EXPECT_EQ(w.camera(w.gun_camera).prepasses, render::Prepasses{});
  EXPECT_EQ(w.camera(w.world_camera).fog->start, 145.0f);
  EXPECT_EQ(w.app.world().resource<engine::ClearColor>().color, render::srgb(0.003f, 0.009f, 0.028f));
  // Counted because the checks inside the loops would pass unseen if a query found no light.
  // Adding the shadows flag counts the lights that cast them: one of the two suns.
  std::size_t suns = 0, shadowed = 0, rims = 0;
  w.app.world().query<const engine::DirectionalLight, const SceneLight>().each(
      [&](const engine::DirectionalLight& l, const SceneLight&) {
        ++suns;
        shadowed += l.light.shadows;
        EXPECT_EQ(l.light.illuminance, 6500.0f);
      });
  w.app.world().query<const engine::DirectionalLight, const ViewRim>().each([&](const engine::DirectionalLight& l, const ViewRim& r) {
    ++rims;
    EXPECT_EQ(l.light.illuminance, r.warm ? 3200.0f : 2600.0f);
  });
  EXPECT_EQ(suns, 2u);
  EXPECT_EQ(shadowed, 1u);
  EXPECT_EQ(rims, 2u);

  // To CLASSIC: bloom, reflections and both prepasses go together (a normal prepass asked by another
  // look stays); multisampling on HIGH anti-aliasing.
  w.app.world().get_mut<engine::Camera>(w.world_camera).write().camera.prepasses.normal = true;
  w.settings().theme = Theme::Classic;
  w.app.update();
  EXPECT_EQ(w.camera(w.world_camera).prepasses, (render::Prepasses{.normal = true}));
  EXPECT_FALSE(w.camera(w.world_camera).bloom.has_value());
  EXPECT_FALSE(w.camera(w.world_camera).reflections.has_value());
  EXPECT_FALSE(w.camera(w.world_camera).hdr);
  // This test leaves the anti-aliasing setting at its default, which gives 4 samples here, and 1
  // sample with FXAA on the gun camera under the night look.
  EXPECT_EQ(w.camera(w.world_camera).msaa_samples, 4u);
  EXPECT_FALSE(w.camera(w.gun_camera).fxaa);

  // Back to FUTURE with reflections off: bloom again, no reflections.
  w.settings().theme = Theme::Future;
  w.settings().reflections = Quality::Off;
  w.app.update();
  EXPECT_TRUE(w.camera(w.world_camera).bloom.has_value());
  EXPECT_FALSE(w.camera(w.world_camera).reflections.has_value());
  EXPECT_EQ(w.camera(w.world_camera).msaa_samples, 1u);
  // The two prepasses come with the night look itself, not with the reflections, which are off
  // here.
  EXPECT_TRUE(w.camera(w.world_camera).prepasses.depth && w.camera(w.world_camera).prepasses.deferred);
}

TEST(Environment, AFrameWithoutASettingsChangeLeavesEverythingAlone) {
  Settings s;
  s.map = MapId::Courtyard;
  LookWorld w(s);
  w.app.update();
  // Values the look would not choose are written into its outputs; a system that applied the look
  // in each frame would overwrite them, one that waits for a settings change leaves them.
  const render::Color other = render::linear(0.5f, 0.0f, 0.0f);
  w.app.world().resource_mut<engine::ClearColor>()->color = other;
  w.app.world().get_mut<engine::Camera>(w.world_camera)->camera.fog->start = 3.0f;
  w.app.update();
  EXPECT_EQ(w.app.world().resource<engine::ClearColor>().color, other);
  EXPECT_EQ(w.camera(w.world_camera).fog->start, 3.0f);
  // Any change of the settings puts the whole look back.
  w.settings().volume = 0.5f;
  w.app.update();
  EXPECT_NE(w.app.world().resource<engine::ClearColor>().color, other);
  EXPECT_EQ(w.camera(w.world_camera).fog->start, 85.0f);
}

TEST(Environment, ShadowsLowKeepsTheViewSunsCascades) {
  Settings s;
  s.map = MapId::Gallery;
  s.shadows = Shadows::Low;
  LookWorld w(s);
  w.app.update();
  EXPECT_EQ(w.app.world().resource<engine::DirectionalLightShadowMap>().size, 2048u);
  w.app.world().query<const engine::DirectionalLight, const SceneLight>().each(
      [&](const engine::DirectionalLight& l, const SceneLight&) {
        if (l.light.shadows) {
          EXPECT_EQ(l.light.cascades.count, 2u);
          EXPECT_EQ(l.light.cascades.first_far, 24.0f);
        } else {
          // The sun without shadows keeps the default cascade count, so the shadow setting must be
          // written only to the one that casts them.
          EXPECT_EQ(l.light.cascades.count, render::CascadeConfig{}.count);
        }
      });
  w.settings().shadows = Shadows::High;
  w.app.update();
  EXPECT_EQ(w.app.world().resource<engine::DirectionalLightShadowMap>().size, 4096u);
}

TEST(EquipmentPalettes, FollowTheLookAndSkipGoneMaterials) {
  Settings s;
  s.map = MapId::Gallery;
  s.theme = Theme::Classic;
  LookWorld w(s);
  engine::Assets& assets = *w.app.world().resource_mut<engine::Assets>();
  render::StandardMaterial steel;
  steel.base_color = render::srgb(0.5f, 0.5f, 0.5f);
  // The palette call below isn't given this field, so it shows at the end whether the theme starts
  // from the classic material or from a blank one.
  steel.double_sided = true;
  const auto kept = assets.materials.add(steel);
  const auto gone = assets.materials.add(steel);
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(w.app.world(), queue);
    equipment_material(commands, assets.materials, kept, {0.1f, 0.2f, 0.3f}, 0.9f, 0.2f, {1.0f, 0.0f, 0.0f});
    equipment_material(commands, assets.materials, gone, {0.1f, 0.2f, 0.3f}, 0.9f, 0.2f, {1.0f, 0.0f, 0.0f});
    // Registration goes through the queue too, so it has to be applied before the material is
    // removed and the first update runs.
    queue.apply(w.app.world());
  }
  // The palette now refers to a material that is gone; the next updates must pass over it and
  // still recolour the other.
  w.app.world().resource_mut<engine::Assets>()->materials.remove(gone);
  w.app.update();
  // Looks the material up again and returns a copy, so each check sees the state after the latest
  // update.
  const auto material = [&] { return *w.app.world().resource<engine::Assets>().materials.get(kept); };
  EXPECT_EQ(material().base_color, render::srgb(0.5f, 0.5f, 0.5f));
  w.settings().theme = Theme::Future;
  w.app.update();
  EXPECT_EQ(material().base_color, render::srgb(0.1f, 0.2f, 0.3f));
  // The triples are read in two colour spaces: the base colour as sRGB, the emissive as linear
  // light.
  EXPECT_EQ(material().emissive, render::linear(1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(material().metallic, 0.9f);
  EXPECT_TRUE(material().double_sided);  // every other field is the classic one's
}

}  // namespace
}  // namespace midnight
