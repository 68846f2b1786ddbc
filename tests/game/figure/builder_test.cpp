/*
 * Checks the mesh building steps: rings of points are lofted into a FigureBuilder by revolve,
 * loft_onto or from_table, and into_mesh turns the builder into the final Mesh with its normals.
 * Most tests end in expect_closed_outward, which proves the solid closed and its winding outward,
 * so they add only the sizes or limits special to their case. The last two fill a builder by hand
 * to reach input that the lofts would not give.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/figure/builder.h"
#include "figure_checks.h"

namespace figure {
namespace {

constexpr std::array<ProfileRow, 4> FOUR_ROWS = {{{-0.4f, 0.3f, 0.3f, 0.0f, 0.0f},
                                                  {-0.1f, 0.4f, 0.35f, 0.0f, 0.1f},
                                                  {0.2f, 0.38f, 0.3f, 0.0f, 0.0f},
                                                  {0.4f, 0.2f, 0.2f, 0.0f, 0.0f}}};

TEST(FigureBuilder, AFourRowProfileGivesTenRingsAndTheirCaps) {
  const Mesh mesh = into_mesh(revolve(FOUR_ROWS, false, 24, 3, 0.3f));
  // Three gaps of 3 steps plus the first ring make 10 rings of 24 points, 240 in all; the other 2
  // vertices are the cap centres.
  EXPECT_EQ(mesh.positions.size(), 240u + 2u);
  // Nine bands between the rings have 24 quads of two triangles, 432 in all, and the two caps add
  // 24 triangles each.
  EXPECT_EQ(mesh.indices.size(), 3u * (2u * 9u * 24u + 48u));
  expect_closed_outward(mesh);
}

TEST(FigureBuilder, ADownwardProfileStillFacesOutward) {
  std::array<ProfileRow, 4> down = FOUR_ROWS;
  std::reverse(down.begin(), down.end());
  expect_closed_outward(into_mesh(revolve(down, false, 24, 3, 0.3f)));
}

TEST(FigureBuilder, RingsHaveAtLeastEightPoints) {
  EXPECT_EQ(ring({.points = 3, .width = 0.1f, .depth = 0.1f}).size(), 8u);
  const Ring r = ring({.points = 16, .width = 0.2f, .depth = 0.1f, .centre = {0.0f, 0.5f, 0.0f}});
  // With no squareness given the radius varies by 2.5 percent round the ring: 0.205 at point 0 and
  // 0.0975 at point 4 of 16.
  EXPECT_NEAR(r[0].x, 0.2f * (1.0f + 0.025f), 1e-6f);  // the first point on +axis_a
  EXPECT_NEAR(r[4].z, 0.1f * (1.0f - 0.025f), 1e-6f);  // a quarter round on +axis_b
}

TEST(FigureBuilder, Clamp) {
  struct Case {
    glm::vec3 in;
    bool tall;
    glm::vec3 out;
  };
  // x and z stop at 0.498 either way; tall moves just the y limit, from 0.498 to 0.998.
  const Case cases[] = {
      {{0.6f, 0.96f, -0.7f}, true, {0.498f, 0.96f, -0.498f}},
      {{0.0f, 0.96f, 0.0f}, false, {0.0f, 0.498f, 0.0f}},
      {{0.0f, -1.5f, 0.2f}, true, {0.0f, -0.998f, 0.2f}},
  };
  for (const Case& c : cases) {
    const glm::vec3 p = clamp_point(c.in, c.tall);
    EXPECT_FLOAT_EQ(p.x, c.out.x);
    EXPECT_FLOAT_EQ(p.y, c.out.y);
    EXPECT_FLOAT_EQ(p.z, c.out.z);
  }
}

TEST(FigureBuilder, LoftOntoKeepsSubdividedRingsInsideTheBox) {
  FigureBuilder b;
  const std::array<PieceRow, 3> piece = {{{0.45f, -0.06f, 0.0f, 0.06f, 0.14f, 0.4f},
                                          {0.45f, 0.12f, 0.0f, 0.06f, 0.16f, 0.4f},
                                          {0.45f, 0.3f, 0.0f, 0.06f, 0.14f, 0.4f}}};
  const Ring raw = ring({.points = 14, .width = 0.06f, .depth = 0.16f, .squareness = 0.4f, .centre = {0.45f, 0.12f, 0.0f}});
  EXPECT_NEAR(raw[0].x, 0.45f + 0.06f * (1.0f + 0.025f - 0.055f * 0.4f), 1e-5f);  // ~0.510 before the clamp
  // ring leaves its points unclamped, so the cut to 0.498 happens in the loft, after the rings
  // between the rows are made.
  loft_onto(b, piece, AXIS_X, AXIS_Z, 14);
  float max_x = -1.0f;
  for (const glm::vec3& p : b.positions) max_x = std::max(max_x, p.x);
  EXPECT_FLOAT_EQ(max_x, 0.498f);
  expect_closed_outward(into_mesh(std::move(b)));
}

TEST(FigureBuilder, TablesAreNotClamped) {
  const std::array<TableRow, 2> rows = {{{0.0f, 0.0f, -0.2f, 0.03f, 0.03f}, {0.0f, 0.0f, -0.84f, 0.02f, 0.02f}}};
  const Mesh mesh = from_table(rows);
  float min_z = 0.0f;
  for (const glm::vec3& p : mesh.positions) min_z = std::min(min_z, p.z);
  EXPECT_FLOAT_EQ(min_z, -0.84f);
  expect_closed_outward(mesh);
}

TEST(FigureBuilder, ATableDownYLaysItsRingsAcrossXAndZ) {
  // The magazine's sweep: in the XY plane its rings would loft into a slab 0.012 thick.
  const std::array<TableRow, 3> rows = {{{0.0f, 0.05f, 0.0f, 0.044f, 0.055f}, {0.0f, 0.0f, -0.008f, 0.042f, 0.06f},
                                         {0.0f, -0.055f, -0.012f, 0.036f, 0.05f}}};
  const Mesh upright = from_table(rows, AXIS_Z);
  float lo_z = 1.0f, hi_z = -1.0f, lo_y = 1.0f, hi_y = -1.0f;
  for (const glm::vec3& p : upright.positions) {
    lo_z = std::min(lo_z, p.z), hi_z = std::max(hi_z, p.z), lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
  }
  // The half depth of 0.06 in the middle row gives a span near 0.12, far from the flat slab.
  EXPECT_GT(hi_z - lo_z, 0.1f);
  EXPECT_NEAR(hi_y, 0.05f, 1e-5f);
  EXPECT_NEAR(lo_y, -0.055f, 1e-5f);
  expect_closed_outward(upright);
}

TEST(FigureBuilder, NormalsOfDegenerateAndIsolatedVertices) {
  FigureBuilder b;
  b.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {5, 5, 5}};
  // These are placeholders: into_mesh replaces them where a triangle with area touches the vertex
  // and keeps them elsewhere.
  b.normals.assign(5, {0, 1, 0});
  b.uvs.assign(5, {0, 0});
  b.indices = {0, 1, 2, 0, 1, 3};  // the second triangle has no area
  const Mesh mesh = into_mesh(b);
  EXPECT_FLOAT_EQ(mesh.normals[0].z, 1.0f);
  EXPECT_FLOAT_EQ(mesh.normals[3].y, 1.0f);  // only the zero-area triangle: the placeholder
  EXPECT_FLOAT_EQ(mesh.normals[4].y, 1.0f);  // isolated
}

TEST(FigureBuilderDeathTest, AnIndexPastTheVerticesEndsTheProgram) {
  FigureBuilder b;
  b.positions = {{0, 0, 0}};
  b.normals = {{0, 1, 0}};
  b.uvs = {{0, 0}};
  b.indices = {0, 0, 1};
  // The death test runs in a child process, so the exit with code 101 does not end the test
  // program. Index 1 is the first one past a single vertex.
  EXPECT_EXIT(into_mesh(b), testing::ExitedWithCode(101), "figure mesh index out of range");
}

}  // namespace
}  // namespace figure
