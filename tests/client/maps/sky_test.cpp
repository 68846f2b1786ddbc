#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "client/maps/scene.h"
#include "client/maps/sky.h"

namespace {

using maps::sky::Sky;

std::size_t domes(MapId map, bool classic) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  maps::sky::sky_band(commands, assets, map, classic);
  queue.apply(app.world());
  return app.world().query<const Sky, const engine::Mesh3d>().count();
}

TEST(SkyBand, OnlyLayoutMapsInTheClassicThemeGetADome) {
  EXPECT_EQ(domes(MapId::Switchyard, true), 1u);
  EXPECT_EQ(domes(MapId::Gallery, true), 1u);
  EXPECT_EQ(domes(MapId::Switchyard, false), 0u);
  EXPECT_EQ(domes(MapId::Courtyard, true), 0u);
  EXPECT_EQ(domes(MapId::LanternWilds, true), 0u);
  EXPECT_EQ(maps::sky::band_of(MapId::TheLock), maps::sky::Band::B);
  EXPECT_EQ(maps::sky::band_of(MapId::Valley), maps::sky::Band::A);
  EXPECT_FLOAT_EQ(maps::sky::dome_yaw_entry(MapId::Clerestory), 1.7307963f);
}

// The top ring collapses to the zenith; each ring's first and last vertex meet with u 0 and 2;
// the triangles all wind one way (outward; the dome is drawn without culling, lit by its inward normals).
TEST(SkyBand, DomeRingsSeamAndInwardFaces) {
  const render::Mesh dome = maps::sky::dome_mesh();
  ASSERT_EQ(dome.positions.size(), 25u * 65u);
  EXPECT_EQ(dome.indices.size(), 24u * 64u * 6u);
  for (std::uint32_t j = 0; j < 65; ++j) EXPECT_NEAR(glm::length(dome.positions[24 * 65 + j] - glm::vec3(0, 300, 0)), 0.0f, 1e-3f);
  for (const glm::vec3& n : dome.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
  EXPECT_EQ(dome.uv0[0].y, 1.0f);  // below the horizon: the band's bottom row, stretched
  for (std::uint32_t i = 0; i < 25; ++i) {
    EXPECT_NEAR(glm::length(dome.positions[i * 65] - dome.positions[i * 65 + 64]), 0.0f, 1e-3f);
    EXPECT_EQ(dome.uv0[i * 65].x, 0.0f);
    EXPECT_EQ(dome.uv0[i * 65 + 64].x, 2.0f);
  }
  for (std::size_t t = 0; t < dome.indices.size(); t += 3) {
    const glm::vec3 a = dome.positions[dome.indices[t]], b = dome.positions[dome.indices[t + 1]], c = dome.positions[dome.indices[t + 2]];
    const glm::vec3 face = glm::cross(b - a, c - a);
    if (glm::length(face) < 1e-3f) continue;
    EXPECT_GT(glm::dot(face, a + b + c), 0.0f) << t / 3;
  }
}

TEST(SkyBand, FogIsTheMeanOfTheBottomFifth) {
  render::Image image;
  image.size = {2, 10};
  image.data.assign(2 * 10 * 4, 0);
  for (std::size_t y = 8; y < 10; ++y)
    for (std::size_t x = 0; x < 2; ++x) image.data[4 * (y * 2 + x)] = y == 8 ? 255 : 51;
  const Sky sky = maps::sky::sky_values(maps::sky::Band::A, image);
  EXPECT_FLOAT_EQ(sky.fog.r, 0.6f);
  EXPECT_EQ(sky.fog.g, 0.0f);
  EXPECT_EQ(sky.illuminance, 16000.0f);
}

struct FollowWorld {
  ecs::App app;
  FollowWorld() {
    app.world().insert_resource(engine::AmbientLight{});
    app.add_systems(ecs::Update, maps::sky::follow);
  }
};

TEST(SkyFollow, TheDomeRidesTheWorldCameraAndLightsTakeItsValues) {
  FollowWorld w;
  ecs::World& world = w.app.world();
  const Sky sky{render::Color{0.5f, 0.5f, 0.5f, 1.0f}, {1, 0.84f, 0.62f, 1}, {1, 0.84f, 0.7f, 1}, 16000.0f, -0.62f, 300.0f};
  const ecs::Entity dome = world.spawn(sky, math::Transform{});
  const ecs::Entity sun = world.spawn(maps::sky::SceneLight{}, engine::DirectionalLight{}, math::Transform{});
  const ecs::Entity other = world.spawn(engine::DirectionalLight{}, math::Transform{});
  render::Camera gun;
  gun.order = 1;
  gun.fog = render::DistanceFog{};
  world.spawn(engine::Camera{gun}, ecs::GlobalTransform{glm::translate(glm::mat4(1.0f), glm::vec3(9, 9, 9))});
  w.app.update();
  EXPECT_EQ(world.get<math::Transform>(dome)->translation, glm::vec3(0.0f));  // no world camera yet
  EXPECT_EQ(world.get<engine::DirectionalLight>(sun)->light.illuminance, render::DirectionalLight{}.illuminance);
  render::Camera eye;
  eye.fog = render::DistanceFog{};
  world.spawn(engine::Camera{eye}, ecs::GlobalTransform{glm::translate(glm::mat4(1.0f), glm::vec3(4, 2, -3))});
  w.app.update();
  EXPECT_EQ(world.get<math::Transform>(dome)->translation, glm::vec3(4, 2, -3));
  EXPECT_EQ(world.get<engine::DirectionalLight>(sun)->light.illuminance, 16000.0f);
  EXPECT_EQ(world.get<engine::DirectionalLight>(other)->light.illuminance, render::DirectionalLight{}.illuminance);
  EXPECT_EQ(world.resource<engine::AmbientLight>().brightness, 300.0f);
  std::size_t fogged = 0;
  world.query<const engine::Camera>().each([&](const engine::Camera& c) { fogged += c.camera.fog->color == render::srgb(0.5f, 0.5f, 0.5f); });
  EXPECT_EQ(fogged, 2u);
}

}  // namespace
