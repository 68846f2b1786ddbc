#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// The dome and the star field are each drawn by cells, the moon by blocks of its grid, so that a view
// leaves out the sky behind it or beside it. Here the share of their triangles in cells wholly behind a plane through the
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
    EXPECT_TRUE(mesh->cluster_cell > 0.0f || mesh->made_clusters);
    const std::optional<render::ClusteredMesh> clusters = render::upload_clusters(*mesh);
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

// The moon's mesh is the sphere as it is; the upload takes its clusters, grid blocks of its own
// triangles, each with one coarser form: the sphere of every second grid line, on its own vertices,
// wound to face out, from moon_coarse_from metres on, nearer than any map's middle ever sees it.
TEST(NightBackdrop, TheMoonsCoarserFormIsItsOwnSphereOnEverySecondGridLine) {
  const render::Mesh moon = moon_mesh();
  const render::Mesh plain = render::uv_sphere(moon_radius, moon_sectors, moon_stacks);
  EXPECT_EQ(moon.positions, plain.positions);
  EXPECT_EQ(moon.uv0, plain.uv0);
  EXPECT_EQ(moon.indices, plain.indices);
  EXPECT_EQ(moon.lod_distances, std::vector<float>{moon_coarse_from});
  ASSERT_TRUE(moon.made_clusters);
  const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(moon);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->indices, moon.made_clusters->indices);  // taken as made
  ASSERT_EQ(uploaded->clusters.size(), (moon_sectors / moon_block) * (moon_stacks / moon_block));
  const std::uint32_t row = moon_sectors + 1;
  std::size_t own = 0, coarse = 0;
  for (const render::Cluster& c : uploaded->clusters) {
    ASSERT_EQ(c.coarser_count, 1u);
    own += c.triangles.count / 3;
    for (std::uint32_t k = c.triangles.first; k < c.triangles.first + c.triangles.count; ++k)
      EXPECT_LE(glm::length(moon.positions[uploaded->indices[k]] - c.centre), c.radius + 1e-4f);
    const render::IndexRange& r = c.coarser[0];
    coarse += r.count / 3;
    for (std::uint32_t k = r.first; k < r.first + r.count; k += 3) {
      glm::vec3 corner[3];
      for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t v = uploaded->indices[k + i];
        EXPECT_EQ(v / row % 2, 0u);  // on every second stack line
        EXPECT_EQ(v % row % 2, 0u);  // and every second sector line
        corner[i] = moon.positions[v];
        EXPECT_LE(glm::length(corner[i] - c.centre), c.radius + 1e-4f);
      }
      const glm::vec3 middle = (corner[0] + corner[1] + corner[2]) / 3.0f;
      EXPECT_GT(glm::dot(glm::cross(corner[1] - corner[0], corner[2] - corner[0]), middle), 0.0f) << k / 3;
    }
  }
  EXPECT_EQ(own, plain.indices.size() / 3);
  // A pole triangle and two a quad for each of the coarser grid's 48 x 32 cells.
  EXPECT_EQ(coarse, (moon_sectors / 2) * (2 * (moon_stacks / 2) - 2));
  for (std::uint8_t map = 0; map <= 13; ++map) {
    const Backdrop b = backdrop_of(map);
    EXPECT_GT(glm::length(moon_center(b.yaw, b.moon_height)) - moon_radius, moon_coarse_from + 90.0f) << int(map);
  }
}

}  // namespace
}  // namespace midnight
