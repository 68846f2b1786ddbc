#include "client/maps/forest_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

namespace {

using maps::forest::UvMeshBuffers;
using maps::forest_cells::ObjectTransform;

// A strip of quads along x from x0, one metre wide and `quads` long, at height 0, normals up.
UvMeshBuffers strip(float x0, int quads, float z = 0.5f) {
  UvMeshBuffers m;
  for (int i = 0; i <= quads; ++i) {
    for (float dz : {-0.5f, 0.5f}) {
      m.positions.emplace_back(x0 + static_cast<float>(i), 0.0f, z + dz);
      m.normals.emplace_back(0, 1, 0);
      m.uvs.emplace_back(static_cast<float>(i), dz);
    }
  }
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(quads); ++i) {
    const std::uint32_t a = 2 * i;
    m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
  return m;
}

TEST(ForestCells, OneCellKeepsTheWholeMeshRecentred) {
  const UvMeshBuffers m = strip(-198, 4);
  const auto cells = maps::forest_cells::split_into_cells(m, {});
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].cell, std::make_pair(0, 12));
  EXPECT_EQ(cells[0].buffers.positions.size(), m.positions.size());
  EXPECT_EQ(cells[0].buffers.indices, m.indices);
  EXPECT_EQ(cells[0].centre, glm::vec3(-196, 0, 0.5f));
  EXPECT_EQ(cells[0].buffers.positions[0], glm::vec3(-2, 0, -0.5f));
  EXPECT_EQ(cells[0].buffers.uvs, m.uvs);
}

TEST(ForestCells, TrianglesGoByTheirCentreAndShareVerticesWithinACell) {
  // Quads from x = -190 to -178 cross the line at -184; the two triangles of each quad have centres a
  // third of a metre apart, so the quad from -185 to -184 stays west, the one from -184 east.
  const UvMeshBuffers m = strip(-190, 12);
  const auto cells = maps::forest_cells::split_into_cells(m, {});
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].cell.first, 0);
  EXPECT_EQ(cells[1].cell.first, 1);
  EXPECT_EQ(cells[0].buffers.indices.size(), 6u * 6u);
  EXPECT_EQ(cells[1].buffers.indices.size(), 6u * 6u);
  // Each cell stores its seven vertex pairs once; the pair on the line is in both.
  EXPECT_EQ(cells[0].buffers.positions.size(), 14u);
  EXPECT_EQ(cells[1].buffers.positions.size(), 14u);
  for (const auto& c : cells)
    for (std::uint32_t i : c.buffers.indices) EXPECT_LT(i, c.buffers.positions.size());
  // Only the pair on the line lies on the seam, flagged in both cells; one cell alone has no seam.
  for (const auto& c : cells) {
    ASSERT_EQ(c.seam.size(), c.buffers.positions.size());
    for (std::size_t v = 0; v < c.seam.size(); ++v) {
      EXPECT_EQ(c.seam[v] != 0, c.buffers.positions[v].x + c.centre.x == -184.0f) << c.cell.first << " " << v;
    }
  }
  const auto alone = maps::forest_cells::split_into_cells(strip(-198, 4), {});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(std::count(alone[0].seam.begin(), alone[0].seam.end(), 1), 0);
}

TEST(ForestCells, ATriangleCentredOnALineBelongsToThePositiveSide) {
  UvMeshBuffers m;
  m.positions = {{-185, 0, 0}, {-183.5f, 0, 1}, {-183.5f, 0, -1}};  // centre x exactly -184
  m.normals.assign(3, glm::vec3(0, 1, 0));
  m.uvs.assign(3, glm::vec2(0));
  m.indices = {0, 1, 2, 0, 1};  // and a trailing incomplete triangle
  const auto cells = maps::forest_cells::split_into_cells(m, {});
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].cell.first, 1);
  EXPECT_EQ(cells[0].buffers.indices.size(), 3u);
}

TEST(ForestCells, NonUniformScaleKeepsNormalsSquareToTheSurface) {
  UvMeshBuffers m;
  // A slope rising along x at 45 degrees: its normal (-1, 1, 0) / sqrt 2.
  m.positions = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}};
  m.normals.assign(3, glm::normalize(glm::vec3(-1, 1, 0)));
  m.uvs.assign(3, glm::vec2(0));
  m.indices = {0, 2, 1};
  ObjectTransform t;
  t.scale = {4, 1, 1};  // stretched along x: the slope flattens, its normal tilts toward +y
  t.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  t.translation = {10, 0, 10};
  const auto cells = maps::forest_cells::split_into_cells(m, t);
  ASSERT_EQ(cells.size(), 1u);
  const glm::vec3 n = cells[0].buffers.normals[0];
  const glm::vec3 a = cells[0].buffers.positions[0], b = cells[0].buffers.positions[1];
  EXPECT_NEAR(glm::dot(n, b - a), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
  EXPECT_GT(n.y, 0.9f);
  // A zero normal stays zero.
  m.normals[0] = glm::vec3(0);
  EXPECT_EQ(maps::forest_cells::split_into_cells(m, t)[0].buffers.normals[0], glm::vec3(0));
}

TEST(ForestCells, WorldExtentIsTheLargestSideOfTheTurnedBox) {
  ObjectTransform t;
  EXPECT_FLOAT_EQ(maps::forest_cells::world_extent({-1, 0, -2}, {1, 3, 2}, t), 4.0f);
  t.scale = {10, 1, 1};
  EXPECT_FLOAT_EQ(maps::forest_cells::world_extent({-1, 0, -2}, {1, 3, 2}, t), 20.0f);
  t.scale = {1, 1, 1};
  t.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
  EXPECT_NEAR(maps::forest_cells::world_extent({-1, 0, -1}, {1, 0, 1}, t), 2.0f * std::sqrt(2.0f), 1e-5f);
}

}  // namespace
