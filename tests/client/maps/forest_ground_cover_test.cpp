// The forest floor's flowers, mushrooms and fallen leaves on single spots.
#include <gtest/gtest.h>

#include <cmath>

#include "client/maps/forest_ground_cover.h"

namespace {

namespace fl = maps::forest_life;

const fl::MeshBuffers& only_chunk(const fl::LifeChunks& chunks) {
  EXPECT_EQ(chunks.ground.size(), 1u);
  return chunks.ground.begin()->second;
}

TEST(ForestGroundCover, FlowersCountTheirPiecesAndKeepTheirPalette) {
  const fl::MeadowSpot spot{-30.0f, 60.0f, 2};
  fl::LifeChunks chunks;
  fl::flower_pass(chunks, {&spot, 1});
  const auto& b = only_chunk(chunks);
  const std::uint32_t count = (fl::forest_hash(0, 31) & 3u) + 5;
  ASSERT_EQ(b.positions.size(), count * fl::FLOWER_VERTICES);
  EXPECT_EQ(b.indices.size(), count * fl::FLOWER_INDICES);
  EXPECT_EQ(b.colours.size(), b.positions.size());
  const glm::vec3 palette(0.85f, 0.42f, 0.04f);
  for (std::uint32_t f = 0; f < count; ++f) {
    const std::uint32_t first = f * fl::FLOWER_VERTICES;
    // Stem ribbon, then five petals: each petal stays within 0.85..1.15 of the palette row, faces up.
    for (std::uint32_t v = first + 4; v < first + 24; ++v) {
      const float ratio = b.colours[v].r / palette.r;
      EXPECT_GE(ratio, 0.85f);
      EXPECT_LE(ratio, 1.15f);
      EXPECT_NEAR(b.colours[v].g / palette.g, ratio, 1e-4f);
      EXPECT_GE(b.normals[v].y, 0.0f);
    }
    // The cone's rim keeps its own radial normals, its apex the stem direction.
    const glm::vec3 stem_dir = b.normals[first + 32];
    EXPECT_GT(stem_dir.y, 0.5f);
    EXPECT_NEAR(glm::dot(b.normals[first + 24], stem_dir), 0.0f, 1e-4f);
    EXPECT_NEAR(b.colours[first + 24].r / b.colours[first + 32].r, 0.8f / 0.9f, 1e-4f);
    // Every flower stands within 0.8 m of its spot.
    const glm::vec3 foot = b.positions[first] + b.origin;
    EXPECT_LE(std::hypot(foot.x - spot.x, foot.z - spot.z), 0.81f);
  }
}

TEST(ForestGroundCover, MushroomsAreThirtyEightVerticesEach) {
  const fl::Spot spot{40.0f, 20.0f};
  fl::LifeChunks chunks;
  fl::mushroom_pass(chunks, {&spot, 1});
  const auto& b = only_chunk(chunks);
  const std::uint32_t count = (fl::forest_hash(0, 41) & 3u) + 3;
  EXPECT_EQ(b.positions.size(), count * fl::MUSHROOM_VERTICES);
  for (const glm::vec3& p : b.positions) EXPECT_LE(std::hypot(p.x + b.origin.x - spot.x, p.z + b.origin.z - spot.z), 0.6f);
}

TEST(ForestGroundCover, LeavesDrapeOverDryGroundInsideTheMap) {
  const fl::CanopySpot dry{-30.0f, 60.0f, 1};
  fl::LifeChunks chunks;
  fl::leaf_pass(chunks, {&dry, 1});
  const auto& b = only_chunk(chunks);
  ASSERT_EQ(b.positions.size() % 4, 0u);
  const std::size_t leaves = b.positions.size() / 4;
  EXPECT_GT(leaves, 200u);
  EXPECT_LE(leaves, fl::LEAF_CANDIDATES);
  for (std::size_t i = 0; i < leaves; ++i) {
    const glm::vec3 back = b.positions[4 * i] + b.origin;
    EXPECT_NEAR(back.y, fl::ground_height(back.x, back.z) + 0.012f, 1e-4f);
    for (int k = 0; k < 4; ++k) EXPECT_GE(b.normals[4 * i + k].y, 0.0f);
  }
  // A crown past the map's scatter square drops every leaf; its chunk stays empty.
  const fl::CanopySpot outside{203.0f, 0.0f, 0};
  fl::LifeChunks none;
  fl::leaf_pass(none, {&outside, 1});
  ASSERT_EQ(none.ground.size(), 1u);
  EXPECT_TRUE(none.ground.begin()->second.positions.empty());
}

}  // namespace
