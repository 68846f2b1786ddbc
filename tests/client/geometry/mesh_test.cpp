/*
 * Checks the mesh builders for boxes, polygons, quads, arches and scenery against exact counts,
 * corners and texture coordinates. The shared helper expect_well_formed tests what holds for a
 * whole mesh: arrays of equal length, unit normals and triangles wound to face along them.
 * find_position then picks out single vertices whose place can be worked out by hand. Several
 * cases feed in shapes without area, where a normal cannot come from the corners.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "client/geometry/mesh.h"
#include "client/level_surfaces/faces.h"

namespace {

using geometry::cuboid_mesh;

// Every triangle wound counter-clockwise about its vertices' normals, every normal unit and finite.
void expect_well_formed(const render::Mesh& mesh) {
  // The size checks come first because the loops below read normals through position indices. A
  // failed ASSERT leaves just this helper, and the calling test runs on.
  ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
  ASSERT_EQ(mesh.uv0.size(), mesh.positions.size());
  for (const glm::vec3& n : mesh.normals) {
    ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
  }
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const auto i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    const glm::vec3 face = glm::cross(mesh.positions[i1] - mesh.positions[i0], mesh.positions[i2] - mesh.positions[i0]);
    // A triangle without area has a zero cross product, so its dot product would be 0 and fail the
    // strict comparison below although nothing is wound wrongly.
    if (glm::length(face) < 1e-12f) continue;
    EXPECT_GT(glm::dot(face, mesh.normals[i0]), 0.0f) << "triangle " << t / 3;
  }
}

// Matches the normal as well as the place, because neighbouring faces repeat a corner with normals
// of their own. A miss returns positions.size(), so callers must compare against that before they
// index.
std::size_t find_position(const render::Mesh& mesh, glm::vec3 p, glm::vec3 normal) {
  for (std::size_t i = 0; i < mesh.positions.size(); ++i)
    if (glm::length(mesh.positions[i] - p) < 1e-6f && glm::length(mesh.normals[i] - normal) < 1e-6f) return i;
  return mesh.positions.size();
}

TEST(ChamferedBox, UnitBoxCountsNormalsAndTextureCoordinates) {
  const render::Mesh mesh = cuboid_mesh({1, 1, 1});
  // Six faces and twelve chamfers of 4 vertices plus eight corner triangles of 3 make 24 + 48 + 24
  // = 96; their indices are 36 + 72 + 24 = 132.
  EXPECT_EQ(mesh.positions.size(), 96u);
  EXPECT_EQ(mesh.indices.size(), 132u);
  expect_well_formed(mesh);
  // The chamfer takes 0.09 off the half width of 0.5, which leaves 0.41. The texture coordinate is
  // the position plus 0.5, hence 0.91.
  const std::size_t corner = find_position(mesh, {0.41f, 0.41f, 0.5f}, {0, 0, 1});
  ASSERT_LT(corner, mesh.positions.size());
  EXPECT_NEAR(mesh.uv0[corner].x, 0.91f, 1e-6f);
  EXPECT_NEAR(mesh.uv0[corner].y, 0.91f, 1e-6f);
  // The exact comparison leaves out the chamfers and corners, whose normals lean, so just the four
  // vertices of the flat +x face count.
  int plus_x = 0;
  for (std::size_t i = 0; i < mesh.positions.size(); ++i)
    if (mesh.normals[i] == glm::vec3(1, 0, 0)) {
      ++plus_x;
      EXPECT_FLOAT_EQ(mesh.uv0[i].x, 1.0f);
    }
  EXPECT_EQ(plus_x, 4);
}

TEST(ChamferedBox, ThinBoxScalesItsChamfersAndLeansTheirNormals) {
  const render::Mesh mesh = cuboid_mesh({0.03f, 0.026f, 0.008f});
  expect_well_formed(mesh);
  float max_x = 0.0f;
  for (const glm::vec3& p : mesh.positions) max_x = std::max(max_x, std::abs(p.x));
  // Half of the 0.03 width: the chamfers cut into the box and do not widen it.
  EXPECT_NEAR(max_x, 0.015f, 1e-7f);
  // The +z face square ends at 0.41 of the width.
  EXPECT_LT(find_position(mesh, {0.0123f, 0.01066f, 0.004f}, {0, 0, 1}), mesh.positions.size());
  // The chamfer between +y and +z leans towards the thin z axis.
  bool found = false;
  // Across this edge the chamfer spans 0.09 * 0.026 = 0.00234 in y but 0.09 * 0.008 = 0.00072 in
  // z. Its normal is at right angles to that slope, so z is the larger part.
  for (const glm::vec3& n : mesh.normals)
    if (n.x == 0.0f && n.y > 0.0f && n.z > 0.0f) {
      found = true;
      EXPECT_GT(n.z, n.y);
    }
  EXPECT_TRUE(found);
}

// A flat box (one extent zero) collapses its chamfers and corner triangles to faces without area:
// those used to get NaN normals, which spread through the bloom. They face outward instead.
TEST(ChamferedBox, FacesWithoutAreaTakeTheirOutwardDirection) {
  for (const glm::vec3 size : {glm::vec3(1, 1, 0), glm::vec3(0, 2, 1), glm::vec3(0, 0, 0)}) {
    // Packs the size into one number for the failure message: (1, 1, 0) gives 11 and (0, 2, 1)
    // gives 120.
    SCOPED_TRACE(size.x + 10 * size.y + 100 * size.z);
    const render::Mesh mesh = cuboid_mesh(size);
    EXPECT_EQ(mesh.positions.size(), 96u);
    expect_well_formed(mesh);
  }
  render::Mesh mesh;
  // Three corners in a line have no normal of their own, so the outward direction is used, scaled
  // to unit length: (0, 0, -3) becomes (0, 0, -1). The triangle is still appended with its corners
  // in the given order.
  geometry::push_polygon(mesh, {1, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, -3});
  ASSERT_EQ(mesh.normals.size(), 3u);
  EXPECT_EQ(mesh.normals[0], glm::vec3(0, 0, -1));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(PolygonStep, ReversesCornersAgainstTheOutwardSideAndFans) {
  render::Mesh mesh;
  // Clockwise seen from +y, scaled by 2 along x.
  geometry::push_polygon(mesh, {2, 1, 1}, {{0, 0, 0}, {0, 0, -1}, {1, 0, -1}, {1, 0, 0}}, {0, 1, 0});
  ASSERT_EQ(mesh.positions.size(), 4u);
  // The last corner (1, 0, 0) comes first after the reversal, and the scale moves it to x = 2. Its
  // texture coordinate follows the scaled place: 2 + 0.5 = 2.5.
  EXPECT_EQ(mesh.positions[0], glm::vec3(2, 0, 0));
  EXPECT_EQ(mesh.normals[0], glm::vec3(0, 1, 0));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(mesh.uv0[0], glm::vec2(2.5f, 0.5f));
}

TEST(PlanarProjection, Cases) {
  // A zero normal gives zero coordinates. Otherwise each coordinate is half a distance in the
  // plane, such as z = 3 giving -1.5 for the upward normal, whose length of 2 makes no difference.
  const struct {
    glm::vec3 point, normal;
    glm::vec2 uv;
  } cases[] = {
      {{1, 0, 3}, {0, 0, 0}, {0, 0}},
      {{1, 0, 3}, {0, 2, 0}, {-1.5f, 0.5f}},
      {{0, 4, 6}, {1, 0, 0}, {3.0f, 2.0f}},
  };
  for (const auto& c : cases) {
    const glm::vec2 uv = level_surfaces::planar_uv(c.point, c.normal);
    EXPECT_NEAR(uv.x, c.uv.x, 1e-6f);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-6f);
  }
}

TEST(FacingQuad, DegenerateAppendsNothingAndClockwiseIsReversed) {
  render::Mesh mesh;
  // Four corners in a line: unlike push_polygon, which keeps a face without area, this builder
  // drops it.
  geometry::push_facing_quad(mesh, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(mesh.positions.empty());
  const glm::vec3 p0(0, 0, 0), p1(0, 0, -1), p2(1, 0, -1), p3(1, 0, 0);  // clockwise about +y
  geometry::push_facing_quad(mesh, p0, p1, p2, p3, {0, 1, 0});
  ASSERT_EQ(mesh.positions.size(), 4u);
  EXPECT_EQ(mesh.positions[0], p3);
  EXPECT_EQ(mesh.positions[3], p0);
  EXPECT_EQ(mesh.normals[0], glm::vec3(0, 1, 0));
}

TEST(Arch, FeetOnlyWithoutSegmentsAndWoundOutwardWithThem) {
  // Zero segments leave two quads, 8 vertices and 12 indices; each segment then adds 16 vertices,
  // so 18 of them give 296 in all.
  const render::Mesh feet = geometry::round_profile_mesh(1.8f, 2.35f, 1.1f, -4.0f, 4.0f, 0);
  EXPECT_EQ(feet.positions.size(), 8u);
  EXPECT_EQ(feet.indices.size(), 12u);
  const render::Mesh arch = geometry::round_profile_mesh(1.8f, 2.35f, 1.1f, -4.0f, 4.0f, 18);
  EXPECT_EQ(arch.positions.size(), 8u + 18 * 16);
  EXPECT_EQ(arch.tangents.size(), arch.positions.size());
  expect_well_formed(arch);
  // The two pieces mirror each other along x and swap their last two arguments, so the winding is
  // checked both ways round.
  expect_well_formed(geometry::scenery_mesh(-15.0f, -7.0f, -3.2f, 3.2f, 0.0f, 3.8f));
  expect_well_formed(geometry::scenery_mesh(7.0f, 15.0f, -3.2f, 3.2f, 3.8f, 0.0f));
}

TEST(KitQuad, ColourAndTextureAtTheOrigin) {
  render::Mesh mesh;
  level_surfaces::push_quad(mesh, 0.25f, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0});
  ASSERT_EQ(mesh.colors.size(), 4u);
  // 0.955 is the middle of the range from 0.91 to 1.0 that the loop below allows for red.
  EXPECT_NEAR(mesh.colors[0].r, 0.955f, 1e-6f);
  EXPECT_EQ(mesh.colors[0].a, 1.0f);
  // The corner lies at the origin, so what remains in the first coordinate is the 0.25 passed in.
  EXPECT_EQ(mesh.uv0[0], glm::vec2(0.25f, 0.0f));
  EXPECT_EQ(mesh.normals[0], glm::vec3(0, 0, 1));
  for (const glm::vec4& c : mesh.colors) EXPECT_TRUE(c.r >= 0.91f && c.r <= 1.0f);
}

}  // namespace
