#include <gtest/gtest.h>

#include <cmath>

#include "client/midnight/sky.h"
#include "engine/render/clusters.h"
#include "game/world/world_entity.h"

namespace midnight {
namespace {

TEST(NightBackdrop, MoonAndDome) {
  const glm::vec3 court = moon_center(0.0f, 77.0f);
  EXPECT_FLOAT_EQ(court.x, 252.0f);
  EXPECT_FLOAT_EQ(court.y, 77.0f);
  EXPECT_FLOAT_EQ(court.z, -14.0f);
  // The moon stays inside the dome for every map's entry, and the courtyard's entry is (0, 77).
  for (std::uint8_t map = 0; map <= 13; ++map) {
    const Backdrop b = backdrop_of(map);
    EXPECT_LT(glm::length(moon_center(b.yaw, b.moon_height)) + moon_radius, night_sky_radius) << int(map);
  }
  EXPECT_FLOAT_EQ(backdrop_of(0).yaw, 0.0f);
  EXPECT_FLOAT_EQ(backdrop_of(12).moon_height, 56.0f);
  EXPECT_FLOAT_EQ(backdrop_of(9).yaw, -1.570796f);
  EXPECT_FLOAT_EQ(backdrop_of(200).moon_height, 77.0f);
  // A layout map's yaw is -pi/2 plus its own small turn.
  EXPECT_NEAR(backdrop_of(6).yaw, -1.5707963f + 0.2f, 1e-5f);
}

TEST(NightBackdrop, StarsAboveTheHorizonAndByYawAlone) {
  for (std::uint32_t i = 0; i < star_count; ++i) {
    const Star s = star(i, 0.3f);
    const float elevation = std::asin(s.center.y / glm::length(s.center));
    EXPECT_GE(elevation, 0.159f) << i;
    EXPECT_LE(elevation, 1.511f) << i;
    EXPECT_NEAR(glm::length(s.center), 245.0f, 0.01f) << i;
    EXPECT_GE(s.edge, 0.04f);
    EXPECT_LE(s.edge, 0.17f + 1e-6f);
    EXPECT_EQ(star(i, 0.3f).center, s.center);
  }
  // Star 0 hashes the three offsets themselves: its edge and elevation follow from them alone, and a
  // turn of the yaw turns the star without moving it up or down.
  const Star a = star(0, 0.0f), b = star(0, 1.0f);
  EXPECT_FLOAT_EQ(a.center.y, b.center.y);
  EXPECT_FLOAT_EQ(a.edge, b.edge);
  EXPECT_NE(a.center.x, b.center.x);
}

TEST(NightBackdrop, DressSpawnsDomeMoonAndStars) {
  ecs::World world;
  ecs::CommandQueue queue;
  engine::Assets assets;
  ecs::Commands commands(world, queue);
  dress_sky(commands, assets, 4);
  queue.apply(world);
  int dome = 0, moon = 0, stars = 0;
  world.query<const engine::Mesh3d, const math::Transform, const world::WorldEntity>().each(
      [&](const engine::Mesh3d& m, const math::Transform& at, const world::WorldEntity&) {
        EXPECT_FALSE(m.item.casts_shadows);
        const render::StandardMaterial* material = assets.materials.get(m.item.material);
        ASSERT_NE(material, nullptr);
        if (material->base_color_texture && material->cull == render::Cull::None) {
          ++dome;
          EXPECT_FALSE(material->fog_enabled);
          EXPECT_FLOAT_EQ(material->uv_transform[0][0], 2.0f);
          const render::Image* sky = assets.images.get(*material->base_color_texture);
          ASSERT_NE(sky, nullptr);
          EXPECT_EQ(sky->size, glm::uvec2(1774, 887));
          EXPECT_EQ(sky->sampler.address_u, render::AddressMode::MirrorRepeat);
          EXPECT_EQ(sky->sampler.address_v, render::AddressMode::ClampToEdge);
        } else if (material->base_color_texture) {
          ++moon;
          const glm::vec3 want = moon_center(backdrop_of(4).yaw, 82.0f);
          EXPECT_NEAR(glm::length(at.translation - want), 0.0f, 1e-3f);
          const render::Image* map = assets.images.get(*material->base_color_texture);
          ASSERT_NE(map, nullptr);
          EXPECT_GT(map->mip_levels, 1u);
          EXPECT_EQ(map->sampler.address_u, render::AddressMode::ClampToEdge);
        } else {
          ++stars;
          EXPECT_EQ(assets.meshes.get(m.item.mesh)->positions.size(), 24u * star_count);
        }
      });
  EXPECT_EQ(dome, 1);
  EXPECT_EQ(moon, 1);
  EXPECT_EQ(stars, 1);
}

// The dome, the moon and the star field are each drawn by cells, so that a view leaves out the sky
// behind it or beside it. Here the share of their triangles in cells wholly behind a plane through the
// mesh's centre (what a view along +X from that centre never draws) is over a fifth of each.
TEST(NightBackdrop, AViewDrawsOnlyTheSkyInFrontOfIt) {
  ecs::World world;
  ecs::CommandQueue queue;
  engine::Assets assets;
  ecs::Commands commands(world, queue);
  dress_sky(commands, assets, 0);
  queue.apply(world);
  int checked = 0;
  world.query<const engine::Mesh3d, const world::WorldEntity>().each([&](const engine::Mesh3d& m, const world::WorldEntity&) {
    const render::StandardMaterial* material = assets.materials.get(m.item.material);
    ASSERT_NE(material, nullptr);
    const bool dome = material->base_color_texture && material->cull == render::Cull::None;
    const bool stars = !material->base_color_texture;
    const render::Mesh* mesh = assets.meshes.get(m.item.mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->cluster_cell, 0.0f);
    const std::optional<render::ClusteredMesh> clusters = render::cluster_mesh(*mesh, mesh->cluster_cell);
    ASSERT_TRUE(clusters);
    std::uint32_t behind = 0, all = 0;
    for (const render::Cluster& c : clusters->clusters) {
      all += c.triangles.count / 3;
      if (c.centre.x + c.radius < 0.0f) behind += c.triangles.count / 3;
    }
    EXPECT_GT(behind, all / 5) << (dome ? "dome" : stars ? "stars" : "moon");
    ++checked;
  });
  EXPECT_EQ(checked, 3);
}

}  // namespace
}  // namespace midnight
