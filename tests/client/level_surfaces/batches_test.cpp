/*
 * Checks how level geometry is built and grouped for drawing. `surface_piece` makes a box with
 * texture coordinates in metres, and `add_piece` places it and merges it into the batch for its
 * material and shadow flag, sending upward faces to a separate top material where one is
 * registered. Round props take another path, in which a cache lets equal shapes share one stored
 * mesh. `add_tangents` is tested alone on a face that has no area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "client/level_surfaces/batches.h"
#include "client/level_surfaces/faces.h"

namespace {

using level_surfaces::MaterialHandle;
using level_surfaces::Piece;
using level_surfaces::SurfaceBatches;

// Finds a vertex by place and normal, since a box corner occurs three times, once for each face
// that meets there. Returns the vertex count when nothing matches, which callers check before they
// index.
std::size_t corner(const render::Mesh& mesh, glm::vec3 p, glm::vec3 n) {
  for (std::size_t i = 0; i < mesh.positions.size(); ++i)
    if (glm::length(mesh.positions[i] - p) < 1e-5f && glm::length(mesh.normals[i] - n) < 1e-5f) return i;
  return mesh.positions.size();
}

TEST(SurfacePiece, MetricTextureCoordinatesFromTheOffsets) {
  const float ou = 0.25f, ov = 0.5f;
  // The size is the full extent, so the corners lie at ±1, ±0.5 and ±2. At 0.5 per metre, the 4 m
  // along z add 2 to u on the top face and the 2 m along x add 1 to v.
  const render::Mesh mesh = level_surfaces::surface_piece({2, 1, 4}, ou, ov);
  EXPECT_EQ(mesh.positions.size(), 24u);
  EXPECT_EQ(mesh.indices.size(), 36u);
  EXPECT_EQ(mesh.tangents.size(), 24u);
  const std::size_t a = corner(mesh, {-1, 0.5f, -2}, {0, 1, 0});
  const std::size_t b = corner(mesh, {1, 0.5f, 2}, {0, 1, 0});
  ASSERT_LT(a, 24u);
  ASSERT_LT(b, 24u);
  EXPECT_EQ(mesh.uv0[a], glm::vec2(ou, ov));
  EXPECT_EQ(mesh.uv0[b], glm::vec2(ou + 2, ov + 1));
  for (std::size_t i = 0; i < 24; ++i) {
    if (mesh.normals[i] == glm::vec3(1, 0, 0) && mesh.positions[i].y > 0.0f) {
      // On this side v falls as the height grows: 1 m of height takes off 0.5 at the upper edge.
      EXPECT_FLOAT_EQ(mesh.uv0[i].y, ov - 0.5f);
    }
    // Faces wind counter-clockwise about their normals.
  }
  for (std::size_t t = 0; t < 36; t += 3) {
    const auto i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    // The cross product of two edges points to the side from which the triangle runs
    // counter-clockwise, so a positive dot product means it agrees with the stored normal.
    const glm::vec3 face = glm::cross(mesh.positions[i1] - mesh.positions[i0], mesh.positions[i2] - mesh.positions[i0]);
    EXPECT_GT(glm::dot(face, mesh.normals[i0]), 0.0f);
  }
}

TEST(SurfacePiece, ZeroExtentKeepsAThinPairOfFaces) {
  const render::Mesh mesh = level_surfaces::surface_piece({3, 0, 2}, 0, 0);
  const render::Aabb box = render::mesh_bounds(mesh);
  // A height of 0 is raised to 0.1 mm, which keeps the upper and lower faces apart.
  EXPECT_FLOAT_EQ(box.max.y - box.min.y, 1e-4f);
  for (const glm::vec3& n : mesh.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
}

struct Fixture {
  MaterialHandle base{1, 1}, top{2, 1}, other{3, 1};
  SurfaceBatches batches;
  // Only `base` has a top material. Pieces in `other` therefore keep their upward faces in their
  // own batch.
  Fixture() { batches.top_materials.emplace(base, top); }
  // Answers 0 both when the batch does not exist and when it has no mesh yet, so a test can ask
  // about a material that got nothing.
  std::size_t vertices(MaterialHandle m, bool shadows) const {
    const auto found = batches.index.find({m, shadows});
    if (found == batches.index.end() || !batches.batches[found->second].mesh) return 0;
    return batches.batches[found->second].mesh->positions.size();
  }
};

// A box turned a quarter about x shows a former side on top: that face goes to the top material,
// the former top (now facing z) stays in the base material.
TEST(SurfaceBatches, UpwardFacesGoToTheTopMaterialAfterRotation) {
  Fixture f;
  const glm::quat quarter = glm::angleAxis(std::numbers::pi_v<float> * 0.5f, glm::vec3(1, 0, 0));
  // The turn takes -z to +y, so one face of 4 vertices goes to the top batch and the other 20
  // stay.
  level_surfaces::add_piece(f.batches, Piece{{1, 2, 3}, 0, 0, {5, 1, 0}, quarter, f.base, true});
  EXPECT_EQ(f.vertices(f.top, true), 4u);
  EXPECT_EQ(f.vertices(f.base, true), 20u);
  const render::Mesh& top = *f.batches.batches[f.batches.index.at({f.top, true})].mesh;
  for (const glm::vec3& n : top.normals) EXPECT_GT(n.y, 0.7f);
  // The face's indices are renumbered from 0 for its new batch instead of keeping their values
  // from the box.
  EXPECT_EQ(top.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  // Tilted so that no face looks up: the whole box stays in the base batch.
  Fixture g;
  // The cube's diagonal turned upright: every face normal has y = 1 / sqrt(3) or its negative.
  const glm::vec3 diagonal = glm::normalize(glm::vec3(1, 1, 1));
  const glm::quat tilt = glm::angleAxis(std::acos(diagonal.y), glm::normalize(glm::cross(diagonal, glm::vec3(0, 1, 0))));
  // The steepest normals here have y of about 0.577, which is not enough to count as facing up.
  level_surfaces::add_piece(g.batches, Piece{{1, 1, 1}, 0, 0, {0, 0, 0}, tilt, g.base, true});
  EXPECT_EQ(g.vertices(g.top, true), 0u);
  EXPECT_EQ(g.vertices(g.base, true), 24u);
}

TEST(SurfaceBatches, MaterialAndShadowFlagKeyTheBatchesAndMergesOffsetIndices) {
  Fixture f;
  level_surfaces::add_piece(f.batches, Piece{{1, 1, 1}, 0, 0, {0, 0, 0}, {1, 0, 0, 0}, f.other, true});
  level_surfaces::add_piece(f.batches, Piece{{1, 1, 1}, 0, 0, {4, 0, 0}, {1, 0, 0, 0}, f.other, true});
  level_surfaces::add_piece(f.batches, Piece{{1, 1, 1}, 0, 0, {8, 0, 0}, {1, 0, 0, 0}, f.other, false});
  ASSERT_EQ(f.batches.batches.size(), 2u);
  EXPECT_EQ(f.vertices(f.other, true), 48u);
  EXPECT_EQ(f.vertices(f.other, false), 24u);
  const render::Mesh& merged = *f.batches.batches[0].mesh;
  EXPECT_EQ(merged.indices.size(), 72u);
  // Each box brings 24 vertices and 36 indices. The second box's first index must be shifted by
  // 24, or it would draw the first box again.
  EXPECT_EQ(merged.indices[36], 24u);
  EXPECT_EQ(merged.tangents.size(), 48u);
  // Vertices are stored already placed: the second box is 1 m wide around x = 4, so its first
  // corner lies at 3.5.
  EXPECT_FLOAT_EQ(merged.positions[24].x, 3.5f);
}

}  // namespace

namespace {

TEST(RoundProps, EqualShapesShareOneMeshAndTexturesAreMetric) {
  render::Store<render::Mesh> meshes;
  level_surfaces::ShapeCache cache;
  const auto a = level_surfaces::build_surface_mesh(cache, meshes, {0, 0.2f, 3.0f});
  const auto b = level_surfaces::build_surface_mesh(cache, meshes, {0, 0.2f, 3.0f});
  const auto c = level_surfaces::build_surface_mesh(cache, meshes, {0, 0.2f, 3.5f});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const render::Mesh& post = *meshes.get(a);
  EXPECT_EQ(post.tangents.size(), post.positions.size());
  float max_u = 0.0f, max_v = 0.0f;
  for (std::size_t i = 0; i < post.positions.size(); ++i) {
    // Steep normals mark the end caps, which are mapped flat from x and z. The rest is the side,
    // where u runs around and v along the length (3 m gives 1.5).
    if (std::abs(post.normals[i].y) > 0.65f) {
      EXPECT_EQ(post.uv0[i], glm::vec2(0.5f * post.positions[i].x, 0.5f * post.positions[i].z));
    } else {
      max_u = std::max(max_u, post.uv0[i].x);
      max_v = std::max(max_v, post.uv0[i].y);
    }
  }
  EXPECT_NEAR(max_u, std::numbers::pi_v<float> * 0.2f, 1e-5f);  // half the circumference: 0.5 per metre
  EXPECT_NEAR(max_v, 1.5f, 1e-5f);
  // A ring whose radii are equal keeps a usable v scale.
  const auto ring = level_surfaces::build_surface_mesh(cache, meshes, {level_surfaces::shape_ring, 1.0f, 1.0f});
  float ring_v = 0.0f;
  for (const glm::vec2& uv : meshes.get(ring)->uv0) ring_v = std::max(ring_v, uv.y);
  // This v is what a tube radius of 0.01 gives, 0.5 * 2 * pi * 0.01, so equal radii fall back to
  // that thickness and not to 0.
  EXPECT_NEAR(ring_v, std::numbers::pi_v<float> * 0.01f, 1e-6f);
  EXPECT_EQ(cache.meshes.size(), 3u);
}

}  // namespace

namespace {

// A flattened face (all corners on one line, zero normal) beside a proper one: every tangent is a
// finite unit vector, the proper face keeps the generator's tangent along +u.
TEST(SurfaceTangents, FlattenedFacesGetFiniteTangents) {
  render::Mesh mesh;
  const glm::vec3 flat[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const glm::vec3 good[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
  for (const auto* tri : {flat, good}) {
    for (int k = 0; k < 3; ++k) {
      mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
      mesh.positions.push_back(tri[k]);
      // Tells the two triangles apart by address, so only the flat one gets the zero normal.
      mesh.normals.push_back(tri == flat ? glm::vec3(0.0f) : glm::vec3(0, 1, 0));
      mesh.uv0.emplace_back(tri[k].x, -tri[k].z);
    }
  }
  const render::Mesh out = level_surfaces::add_tangents(mesh);
  ASSERT_EQ(out.tangents.size(), 6u);
  for (const glm::vec4& t : out.tangents) {
    ASSERT_TRUE(std::isfinite(t.x + t.y + t.z + t.w));
    EXPECT_NEAR(glm::length(glm::vec3(t)), 1.0f, 1e-4f);
  }
  // Vertex 3 is the first corner of the proper face. Its u grows with x, so the tangent must be
  // +x.
  EXPECT_NEAR(out.tangents[3].x, 1.0f, 1e-4f);
}

}  // namespace
