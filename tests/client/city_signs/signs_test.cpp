/*
 * Checks the sign table as plain numbers first, from what parts() returns for an entry of kSigns,
 * then as entities, once the commands queued by build() have been applied to a world. That second
 * check follows handles from mesh to material and from material to picture. The last test hands
 * the picture decoder broken bytes and expects the process to exit.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "client/city_signs/city_signs.h"
#include "engine/ecs/hierarchy.h"
#include "game/world/world_entity.h"

namespace city_signs {
namespace {

void expect_near(glm::vec3 got, glm::vec3 want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4f) << what << " [" << k << "]";
}

// The column reaches down to -38 from under each board; the picture sits 0.03 before the board's face.
TEST(CitySigns, ColumnsReachTheFootAndThePictureFacesForward) {
  const struct {
    std::size_t sign;
    float length, centre;
  } cases[] = {{0, 45.458f, -31.771f}, {1, 45.3965f, -30.30175f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sign);
    const Sign& s = kSigns[c.sign];
    const std::array<Part, kPartCount> p = parts(s);
    EXPECT_NEAR(p[0].scale.y, c.length, 1e-4f);
    EXPECT_NEAR(p[0].translation.y, c.centre, 1e-4f);
    // The foot is the sign's height plus the column's centre minus half its length. For sign 0,
    // -31.771 - 22.729 puts it 54.5 below the sign's origin.
    EXPECT_NEAR(s.position.y + p[0].translation.y - p[0].scale.y / 2.0f, kColumnFoot, 1e-4f);
    EXPECT_EQ(p[2].mesh, PartMesh::Quad);
    EXPECT_EQ(p[2].material, PartMaterial::Face);
    EXPECT_NEAR(p[2].translation.z - (p[1].translation.z + p[1].scale.z / 2.0f), 0.03f, 1e-6f);
    for (std::size_t i = 0; i < kPartCount; ++i) EXPECT_EQ(p[i].material == PartMaterial::Face, i == 2) << i;
    expect_near(p[2].scale, {0.91f * s.width, 0.86f * s.height, 1.0f}, "face size");
    expect_near(p[9].translation, {0.0f, -1.37f * s.height, 0.1f}, "base beam");
  }
  // The quaternions turn about +Y by the table's angles.
  EXPECT_NEAR(glm::angle(kSigns[0].rotation), 0.9427218f, 1e-5f);
  EXPECT_NEAR(glm::angle(kSigns[1].rotation), 2.0049638f, 1e-5f);
  // The angles above are positive and hide the direction of the turn. An axis pointing down means
  // sign 0 turns by -0.9427 about +Y.
  EXPECT_NEAR(glm::axis(kSigns[0].rotation).y, -1.0f, 1e-5f);
}

TEST(CitySigns, TwoNamedBillboardsOfTenUnshadowedParts) {
  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  engine::Assets assets;
  build(commands, assets);
  // What build() asked for waits in the queue, so the queries below must come after this.
  queue.apply(world);
  std::vector<ecs::Entity> signs;
  world.query<ecs::Entity, const ecs::Name, const world::WorldEntity, const ecs::Children>().each(
      [&](ecs::Entity e, const ecs::Name& n, const world::WorldEntity&, const ecs::Children& c) {
        EXPECT_EQ(n.name, "Vantor Rooftop Billboard");
        EXPECT_EQ(c.list.size(), kPartCount);
        signs.push_back(e);
      });
  ASSERT_EQ(signs.size(), 2u);
  std::size_t faces = 0;
  world.query<const engine::Mesh3d, const ecs::Parent>().each([&](const engine::Mesh3d& m, const ecs::Parent&) {
    EXPECT_FALSE(m.item.casts_shadows);
    const render::StandardMaterial& material = *assets.materials.get(m.item.material);
    // Having a picture tells the face from the other parts, which must be lit metal and are done
    // here.
    if (!material.base_color_texture) {
      EXPECT_FALSE(material.unlit);
      EXPECT_FLOAT_EQ(material.metallic, 0.82f);
      return;
    }
    ++faces;
    EXPECT_TRUE(material.unlit);
    EXPECT_FALSE(material.fog_enabled);
    EXPECT_EQ(material.emissive_texture, material.base_color_texture);
    const render::Image& picture = *assets.images.get(*material.base_color_texture);
    EXPECT_EQ(picture.size, glm::uvec2(1774, 887));
    EXPECT_GT(picture.mip_levels, 1u);
    EXPECT_EQ(picture.sampler.address_u, render::AddressMode::ClampToEdge);
    EXPECT_FLOAT_EQ(picture.sampler.anisotropy, 1.0f);
    EXPECT_EQ(assets.meshes.get(m.item.mesh)->positions.size(), 4u);
  });
  EXPECT_EQ(faces, 2u);
  // Only the roots may carry WorldEntity. A child that had it too would be counted here.
  EXPECT_EQ((world.query<const world::WorldEntity, const ecs::Parent>().count()), 0u);
}

TEST(CitySignsDeathTest, BrokenPictureEndsWithItsText) {
  const std::array<std::uint8_t, 12> junk = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
  // The call runs in a child process, so its exit does not end the test run. The text is matched
  // against what the child wrote to stderr.
  EXPECT_EXIT(sign_picture(junk), testing::ExitedWithCode(101), "the embedded sector sign texture must decode");
}

}  // namespace
}  // namespace city_signs
