/*
 * Checks the meshes and materials that make_assets puts into the engine's stores, reached through
 * the handles it returns. Counts show what was added, the shapes are tested vertex by vertex, and
 * the materials by the few properties that set their looks apart.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "client/effects/stage.h"

namespace effects {
namespace {

// Counts filled slots rather than the length of the list, since a slot may be empty.
std::size_t live(const auto& store) {
  std::size_t n = 0;
  for (const auto& slot : store.slots) n += slot.value.has_value();
  return n;
}

TEST(EffectAssets, SevenMeshesAndTwentyEightMaterialsJoinTheStores) {
  engine::Assets assets;
  // A mesh already in the store shows that the seven are added beside it: 1 + 7 = 8.
  assets.meshes.add(render::cube(1.0f));
  const EffectAssets a = make_assets(assets.meshes, assets.materials);
  EXPECT_EQ(live(assets.meshes), 1u + 7u);
  EXPECT_EQ(live(assets.materials), 28u);
  for (std::size_t k = 0; k < SURFACE_KINDS; ++k) {
    EXPECT_TRUE(a.chip_materials[k]) << k;
    EXPECT_TRUE(a.scuff_materials[k]) << k;
    EXPECT_TRUE(a.glow_materials[k]) << k;
  }
}

// With radius one, a piece's scale is its radius, which the burst tests rely on: a disc scaled by
// 0.13 is 0.13 in radius.
TEST(EffectAssets, TheSphereAndTheDiscHaveRadiusOne) {
  engine::Assets assets;
  const EffectAssets a = make_assets(assets.meshes, assets.materials);
  const render::Mesh& sphere = *assets.meshes.get(a.sphere_mesh);
  // Works for a mesh with or without indices: 80 triangles are 240 indices, or 240 loose
  // positions.
  const std::size_t triangles = sphere.indices.empty() ? sphere.positions.size() / 3 : sphere.indices.size() / 3;
  EXPECT_EQ(triangles, 80u);
  for (const glm::vec3& p : sphere.positions) EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);
  const render::Mesh& disc = *assets.meshes.get(a.disc_mesh);
  ASSERT_EQ(disc.positions.size(), 33u);  // the centre and 32 on the rim
  EXPECT_NEAR(disc.positions[1].y, 1.0f, 1e-6f);
  // Starts at 1 because position 0 is the centre, whose length is 0.
  for (std::size_t i = 1; i < disc.positions.size(); ++i) {
    EXPECT_NEAR(glm::length(disc.positions[i]), 1.0f, 1e-5f);
    EXPECT_EQ(disc.positions[i].z, 0.0f);
  }
  // The muzzle flash turns this +z along the aim, so another facing would turn the disc wrongly.
  for (const glm::vec3& n : disc.normals) EXPECT_EQ(n, glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST(EffectAssets, TheMaterialsFollowTheirLooks) {
  engine::Assets assets;
  const EffectAssets a = make_assets(assets.meshes, assets.materials);
  const auto& m = [&](const render::StrongHandle<render::StandardMaterial>& h) { return *assets.materials.get(h); };
  EXPECT_TRUE(m(a.tracer_material).unlit);
  EXPECT_EQ(m(a.tracer_material).alpha_mode, render::AlphaMode::Blend);
  EXPECT_EQ(m(a.spark_material).alpha_mode, render::AlphaMode::Opaque);
  EXPECT_FALSE(m(a.mist_material).unlit);
  EXPECT_EQ(m(a.mist_material).alpha_mode, render::AlphaMode::Blend);
  EXPECT_FLOAT_EQ(m(a.pool_material).reflectance, 0.6f);
  EXPECT_FLOAT_EQ(m(a.rocket_body_material).metallic, 0.75f);
  // Rust's glowing chips alone run redder; every other kind glows as metal does.
  for (std::size_t k = 0; k < SURFACE_KINDS; ++k) {
    EXPECT_TRUE(m(a.glow_materials[k]).unlit);
    // Kind 0 is the yardstick: kind 3 must differ from it and the others must equal it exactly.
    EXPECT_EQ(m(a.glow_materials[k]).emissive == m(a.glow_materials[0]).emissive, k != 3) << k;
  }
  EXPECT_FLOAT_EQ(m(a.chip_materials[0]).metallic, 0.7f);
  EXPECT_FLOAT_EQ(m(a.scuff_materials[2]).perceptual_roughness, 0.96f);
}

}  // namespace
}  // namespace effects
