#include <gtest/gtest.h>

#include "client/forest_look/look.h"
#include "client/midnight/environment.h"
#include "client/midnight/night_ibl.h"

namespace midnight::night_ibl {
namespace {

// The cameras of a client with the forest's camera look and the night light. The night plugin goes in
// first, so only its declared order puts it after the forest look.
struct NightWorld {
  ecs::App app;
  ecs::Entity world_camera, gun_camera;
  explicit NightWorld(MapId map, Shadows shadows) {
    app.insert_resource(engine::Assets{});
    app.insert_resource(settings(map, shadows));
    app.add_plugins(NightIblPlugin{});
    app.add_plugins(maps::forest_look::ForestLookPlugin{});
    world_camera = app.world().spawn(engine::Camera{render::Camera{}}, WorldCamera{});
    gun_camera = app.world().spawn(engine::Camera{render::Camera{}}, GunCamera{});
  }
  static Settings settings(MapId map, Shadows shadows) {
    Settings s;
    s.map = map;
    s.shadows = shadows;
    s.anti_aliasing = Quality::Low;
    return s;
  }
  void change(MapId map, Shadows shadows) {
    app.insert_resource(settings(map, shadows));
    app.update();
  }
  const render::Camera& world() { return app.world().get<engine::Camera>(world_camera)->camera; }
  const render::Camera& gun() { return app.world().get<engine::Camera>(gun_camera)->camera; }
  std::size_t images() { return app.world().resource<engine::Assets>().images.size(); }
};

TEST(NightIbl, TheCourtyardKeepsItsLightAndOcclusionThroughEveryChange) {
  NightWorld w(MapId::Courtyard, Shadows::High);
  w.app.update();
  ASSERT_TRUE(w.world().environment && w.gun().environment);
  EXPECT_EQ(w.world().environment->intensity, NIGHT_ENVIRONMENT_INTENSITY);
  ASSERT_TRUE(w.world().ambient_occlusion);
  EXPECT_EQ(w.world().ambient_occlusion->thickness, 0.25f);
  EXPECT_EQ(w.world().ambient_occlusion->samples, 16u);
  EXPECT_TRUE(w.world().prepasses.normal && w.world().prepasses.depth);
  EXPECT_FALSE(w.gun().ambient_occlusion);
  const engine::Assets& assets = w.app.world().resource<engine::Assets>();
  const render::Image* specular = assets.images.get(w.world().environment->specular);
  const render::Image* diffuse = assets.images.get(w.world().environment->diffuse);
  ASSERT_TRUE(specular && diffuse);
  EXPECT_EQ(specular->size, glm::uvec2(512, 512));
  EXPECT_EQ(specular->mip_levels, 10u);
  EXPECT_EQ(diffuse->size, glm::uvec2(32, 32));
  EXPECT_EQ(diffuse->dimension, render::ImageDimension::Cube);
  EXPECT_EQ(w.images(), 2u);
  const auto cube = w.world().environment->specular;

  // Only the shadows change: the occlusion goes, the light stays as it was.
  w.change(MapId::Courtyard, Shadows::Low);
  ASSERT_TRUE(w.world().environment);
  EXPECT_EQ(w.world().environment->specular, cube);
  EXPECT_FALSE(w.world().ambient_occlusion);
  EXPECT_FALSE(w.world().prepasses.normal);
  w.change(MapId::Courtyard, Shadows::High);
  EXPECT_TRUE(w.world().ambient_occlusion && w.world().environment && w.gun().environment);

  // Another layout map takes both off but keeps the cubes; back on the courtyard they return unloaded again.
  w.change(MapId::Gallery, Shadows::High);
  EXPECT_FALSE(w.world().environment || w.world().ambient_occlusion || w.gun().environment);
  EXPECT_FALSE(w.world().prepasses.normal);
  w.change(MapId::Courtyard, Shadows::High);
  ASSERT_TRUE(w.world().environment && w.world().ambient_occlusion);
  EXPECT_EQ(w.world().environment->specular, cube);
  EXPECT_EQ(w.images(), 2u);

  // From the forest (its own sky light on the cameras) to the courtyard: the night light, not the forest's.
  w.change(MapId::LanternWilds, Shadows::High);
  ASSERT_TRUE(w.world().environment && w.world().skybox);
  EXPECT_NE(w.world().environment->specular, cube);
  w.change(MapId::Courtyard, Shadows::High);
  ASSERT_TRUE(w.world().environment && w.world().ambient_occlusion && w.gun().environment);
  EXPECT_EQ(w.world().environment->specular, cube);
  EXPECT_EQ(w.gun().environment->intensity, NIGHT_ENVIRONMENT_INTENSITY);
  EXPECT_FALSE(w.world().skybox);
}

TEST(NightIbl, TheForestIsLeftToItsOwnLook) {
  NightWorld w(MapId::LanternWilds, Shadows::Low);
  w.app.update();
  ASSERT_TRUE(w.world().environment);
  EXPECT_EQ(w.world().environment->intensity, maps::forest_look::ENVIRONMENT_INTENSITY);
  w.change(MapId::LanternWilds, Shadows::High);
  EXPECT_EQ(w.world().environment->intensity, maps::forest_look::ENVIRONMENT_INTENSITY);
  EXPECT_EQ(w.world().ambient_occlusion->thickness, 0.25f);
}

TEST(NightIbl, PutAndTakeOnOneRecord) {
  NightSkyImages sky;  // empty handles: the record only carries them
  render::Camera c;
  c.prepasses.depth = true;
  put_world_light(c, sky, Shadows::High);
  EXPECT_EQ(c.prepasses, (render::Prepasses{true, true, false}));
  take_world_light(c);
  EXPECT_FALSE(c.environment || c.ambient_occlusion);
  EXPECT_EQ(c.prepasses, (render::Prepasses{true, false, false}));  // the look's depth prepass stays
  put_gun_light(c, sky);
  EXPECT_TRUE(c.environment);
  take_gun_light(c);
  EXPECT_FALSE(c.environment);
}

}  // namespace
}  // namespace midnight::night_ibl
