/*
 * Checks that the mesh cache gives meshes of equal content one stored asset, and that the lens
 * glint has its expected layout. cache_mesh groups meshes by content hash and tells those in a
 * group apart by comparing their content, so the hash may collide but the comparison must be
 * exact. The store owns the meshes and can drop one without going through the cache, which then
 * has to add it anew.
 */
#include "client/rifle/mesh_cache.h"

#include <gtest/gtest.h>

#include "client/rifle/rifle_parts.h"

namespace {

// Four corners of a unit square with a shared normal; only the indices vary, so a test can change
// the triangles and nothing else.
render::Mesh triangle_pair(std::vector<std::uint32_t> indices) {
  render::Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  m.normals.assign(4, glm::vec3(0, 0, 1));
  m.indices = std::move(indices);
  return m;
}

TEST(ViewMeshCache, EqualContentSharesOneAsset) {
  render::Store<render::Mesh> store;
  rifle::ViewMeshCache cache = rifle::mesh_cache(store);
  const auto a = rifle::cache_mesh(cache, triangle_pair({0, 1, 2, 2, 1, 3}));
  const auto b = rifle::cache_mesh(cache, triangle_pair({0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(a.id(), b.id());
  EXPECT_EQ(store.size(), 1u);
}

TEST(ViewMeshCache, EqualHashButOtherIndexValuesIsNotShared) {
  const render::Mesh first = triangle_pair({0, 1, 2, 2, 1, 3});
  // The same triangles with their winding reversed: the counts and vertices match, so the hash
  // does too, but the faces point the other way.
  const render::Mesh second = triangle_pair({0, 2, 1, 2, 3, 1});
  EXPECT_EQ(rifle::mesh_content_hash(first), rifle::mesh_content_hash(second));
  EXPECT_FALSE(rifle::mesh_content_equal(first, second));
  render::Store<render::Mesh> store;
  rifle::ViewMeshCache cache = rifle::mesh_cache(store);
  const auto a = rifle::cache_mesh(cache, first);
  const auto b = rifle::cache_mesh(cache, second);
  EXPECT_NE(a.id(), b.id());
  // One hash entry holds both meshes, so a lookup must go through the whole list and not stop at
  // its first mesh.
  EXPECT_EQ(cache.by_hash.size(), 1u);
  EXPECT_EQ(cache.by_hash.begin()->second.size(), 2u);
  // Both stay findable by content.
  EXPECT_EQ(rifle::cache_mesh(cache, second).id(), b.id());
}

TEST(ViewMeshCache, ContentDiffersByAttributesTopologyAndIndexPresence) {
  const render::Mesh base = triangle_pair({0, 1, 2});
  render::Mesh moved = base;
  // No triangle of the base uses vertex 3, yet moving it still makes the content differ.
  moved.positions[3].z = 0.5f;
  render::Mesh lines = base;
  lines.topology = render::Topology::Lines;
  render::Mesh unindexed = base;
  unindexed.indices.clear();
  render::Mesh coloured = base;
  coloured.colors.assign(4, glm::vec4(1.0f));
  for (const render::Mesh* other : {&moved, &lines, &unindexed, &coloured}) EXPECT_FALSE(rifle::mesh_content_equal(base, *other));
  // The hash is not checked for the mesh of lines; there only the comparison is required to tell
  // the two apart.
  EXPECT_NE(rifle::mesh_content_hash(base), rifle::mesh_content_hash(moved));
  EXPECT_NE(rifle::mesh_content_hash(base), rifle::mesh_content_hash(unindexed));
  EXPECT_NE(rifle::mesh_content_hash(base), rifle::mesh_content_hash(coloured));
  EXPECT_TRUE(rifle::mesh_content_equal(base, triangle_pair({0, 1, 2})));
}

TEST(ViewMeshCache, AFreedMeshIsAddedAgain) {
  render::Store<render::Mesh> store;
  rifle::ViewMeshCache cache = rifle::mesh_cache(store);
  const auto first = rifle::cache_mesh(cache, triangle_pair({0, 1, 2}));
  // Removed straight from the store, so the cache still has its entry for this content and must
  // notice that the handle no longer leads to a mesh.
  store.remove(first);
  const auto again = rifle::cache_mesh(cache, triangle_pair({0, 1, 2}));
  EXPECT_NE(first.id(), again.id());
  EXPECT_NE(store.get(again), nullptr);
}

TEST(ViewMeshCache, CachedPrimitivesShareBySize) {
  render::Store<render::Mesh> store;
  rifle::ViewMeshCache cache = rifle::mesh_cache(store);
  EXPECT_EQ(rifle::cached_capsule(cache, 0.013f, 0.0315f).id(), rifle::cached_capsule(cache, 0.013f, 0.0315f).id());
  EXPECT_NE(rifle::cached_capsule(cache, 0.013f, 0.0315f).id(), rifle::cached_capsule(cache, 0.013f, 0.049f).id());
  EXPECT_EQ(rifle::cached_torus(cache, 0.004f, 0.02f).id(), rifle::cached_torus(cache, 0.004f, 0.02f).id());
  EXPECT_EQ(rifle::cached_icosphere(cache, 0.018f).id(), rifle::cached_icosphere(cache, 0.018f).id());
  EXPECT_NE(rifle::cached_cylinder(cache, 0.04f, 0.0015f).id(), rifle::cached_cylinder(cache, 0.032f, 0.0015f).id());
  const render::Mesh& cylinder = *store.get(rifle::cached_cylinder(cache, 0.012f, 0.08f));
  const render::Aabb box = render::mesh_bounds(cylinder);
  EXPECT_NEAR(box.max.y - box.min.y, 0.16f, 1e-6f);  // the half height on each side of the middle
  EXPECT_NEAR(box.max.x, 0.012f, 1e-6f);
}

TEST(LensGlint, FifteenVerticesTransparentAtTheSidesBrightestMidway) {
  const float r = 0.04f;
  const render::Mesh glint = rifle::lens_glint_mesh(r);
  ASSERT_EQ(glint.positions.size(), 15u);
  ASSERT_EQ(glint.colors.size(), 15u);
  // Five rows of three vertices leave 4 gaps of 2 quads each: 8 quads, 16 triangles, 48 indices.
  ASSERT_EQ(glint.indices.size(), 48u);
  float brightest = 0.0f;
  std::size_t at = 0;
  for (std::size_t v = 0; v < 15; ++v) {
    EXPECT_EQ(glint.positions[v].z, 0.0f);
    EXPECT_EQ(glint.normals[v], glm::vec3(0, 0, 1));
    // In each row of three, v % 3 is 0 and 2 at the sides and 1 at the centre, so the glint fades
    // out to both edges.
    if (v % 3 != 1) EXPECT_EQ(glint.colors[v].a, 0.0f) << v;
    if (glint.colors[v].a > brightest) {
      brightest = glint.colors[v].a;
      at = v;
    }
  }
  EXPECT_EQ(at, 7u);  // the centre of row 2
  EXPECT_FLOAT_EQ(brightest, 0.65f);
  // Row 0's centre at (-0.58, -0.16) r, the last row's up and to the right.
  EXPECT_NEAR(glint.positions[1].x, -0.58f * r, 1e-7f);
  EXPECT_NEAR(glint.positions[1].y, -0.16f * r, 1e-7f);
  EXPECT_GT(glint.positions[13].x, glint.positions[1].x);
  EXPECT_GT(glint.positions[13].y, glint.positions[1].y);
  for (std::uint32_t i : glint.indices) EXPECT_LT(i, 15u);
  // Vertex 5 is the right side of row 1, so u is 1 and v is one of the four row steps, 0.25.
  EXPECT_EQ(glint.uv0[5], glm::vec2(1.0f, 0.25f));
}

}  // namespace
