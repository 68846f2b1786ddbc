/*
 * Checks the builders that fill a GearBuilder with vertices, uvs and indices for boxes, straps and
 * tubes, and the two steps that turn such a builder into worn gear. Geometry is tested by exact
 * counts and a few known corners. The last test carries one box on through gear_mesh, which
 * rescales it to a body part's size, and add_gear_piece, which files the result in OutfitAssets
 * under the part keys it was given.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/actors/outfit.h"

namespace actors::outfit {
namespace {

TEST(GearBuilders, ABoxHasSixOutwardFacesOfFourVertices) {
  GearBuilder b;
  // The size is the full extent, so {2, 4, 6} about the origin puts corners at ±1, ±2 and ±3.
  push_box(b, glm::vec3(0.0f), {2, 4, 6}, glm::quat(1, 0, 0, 0));
  ASSERT_EQ(b.positions.size(), 24u);
  ASSERT_EQ(b.indices.size(), 36u);
  EXPECT_EQ(b.positions[0], glm::vec3(-1, -2, 3));  // the +z face first
  EXPECT_EQ(b.uvs[0], glm::vec2(0, 0));
  for (std::size_t t = 0; t < b.indices.size(); t += 3) {
    const glm::vec3 p0 = b.positions[b.indices[t]], p1 = b.positions[b.indices[t + 1]], p2 = b.positions[b.indices[t + 2]];
    // The triangle's middle serves as the outward direction, which holds because the box is
    // centred on the origin.
    EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), (p0 + p1 + p2) / 3.0f), 0.0f) << t;  // counter-clockwise from outside
  }
}

TEST(GearBuilders, AStrapNarrowsToAFifthAndATubeCountsItsRings) {
  GearBuilder s;
  push_box(s, glm::vec3(0.0f), glm::vec3(1.0f), glm::quat(1, 0, 0, 0));  // indices number from the builder's count
  // The strap's eight vertices are four pairs across its width, 24/25 at the start and 30/31 at
  // the end, where 0.5 has shrunk to 0.1. Three quads between the pairs give the 18 indices.
  push_strap(s, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 2.0f, 0.5f, {0, 0, 0.3f});
  ASSERT_EQ(s.positions.size(), 24u + 8u);
  EXPECT_NEAR(glm::distance(s.positions[24], s.positions[25]), 0.5f, 1e-6f);
  EXPECT_NEAR(glm::distance(s.positions[30], s.positions[31]), 0.1f, 1e-6f);
  EXPECT_EQ(s.positions[30].z, 0.3f);  // bent by t^2 h
  EXPECT_EQ(s.indices.size(), 36u + 18u);
  EXPECT_EQ(s.indices[36], 24u);
  struct Row {
    bool cap;
    std::size_t vertices, triangles;
  };
  // Eight sides need nine vertices a ring, as the seam is doubled: two rings make 18 vertices and
  // 16 triangles. The cap adds one centre vertex, pushed last, and eight triangles.
  for (const Row& r : {Row{false, 18, 16}, Row{true, 19, 24}}) {
    GearBuilder t;
    push_tube(t, {0, 0, 0}, 0.1f, 0.1f, 0.08f, 0.08f, 0.2f, 8, r.cap);
    EXPECT_EQ(t.positions.size(), r.vertices);
    EXPECT_EQ(t.indices.size() / 3, r.triangles);
    if (r.cap) EXPECT_EQ(t.uvs.back(), glm::vec2(0.5f, 0.5f));
  }
}

TEST(GearBuilders, APieceIsStoredDividedByItsPartsSizeAndSharedByItsKeys) {
  GearBuilder b;
  // Centred at 0.1 and 0.2 high, the box runs from y = 0 to 0.2, which gives the stored 0 and 0.5
  // below.
  push_box(b, {0, 0.1f, 0}, {0.2f, 0.2f, 0.2f}, glm::quat(1, 0, 0, 0));
  const glm::vec3 size(0.2f, 0.4f, 0.2f);
  const std::optional<render::Mesh> m = gear_mesh(b, size);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->positions[0].y, 0.0f, 1e-6f);
  EXPECT_NEAR(m->positions[2].y, 0.5f, 1e-6f);  // 0.2 up, divided by the segment's 0.4 height
  // The size differs between axes, so normals must still have unit length after the division.
  for (const glm::vec3& n : m->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
  EXPECT_FALSE(gear_mesh(GearBuilder{}, size));

  render::Store<render::Mesh> meshes;
  render::Store<render::StandardMaterial> materials;
  render::Store<render::Image> images;
  MaterialCache cache{materials, images, {}, {}};
  OutfitAssets assets;
  const model::PartId shoulders[] = {{model::ShoulderL, 0}, {model::ShoulderR, 0}};
  const SurfaceRecipe recipe{std::nullopt, 1.0f, {0.5f, 0.5f, 0.5f}, 0.5f, 0.0f};
  add_gear_piece(meshes, assets, shoulders, OutfitId::Freight, b, size, recipe, cache);
  add_gear_piece(meshes, assets, shoulders, OutfitId::Freight, GearBuilder{}, size, recipe, cache);
  const auto& left = assets.gear[model::part_key(model::ShoulderL, 0)];
  const auto& right = assets.gear[model::part_key(model::ShoulderR, 0)];
  ASSERT_EQ(left.size(), 1u);  // the empty piece adds nothing
  ASSERT_EQ(right.size(), 1u);
  // Equal handles mean that one mesh and one material were stored for both shoulders, not a copy
  // per key.
  EXPECT_EQ(left[0].mesh, right[0].mesh);
  EXPECT_EQ(left[0].material, right[0].material);
  EXPECT_EQ(left[0].outfit, OutfitId::Freight);
  EXPECT_FALSE(left[0].casts_shadow);  // only the first key decides: neither the chest nor the left upper arm
  EXPECT_TRUE(assets.gear[model::part_key(model::Head, 0)].empty());
}

}  // namespace
}  // namespace actors::outfit
