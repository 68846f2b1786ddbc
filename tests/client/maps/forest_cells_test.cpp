#include "client/maps/forest_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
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

// The cells as plainly found: for each cell in key order, every triangle of the mesh in order, those of
// the cell numbering their vertices as they first name them; a vertex on a seam where two cells use it.
std::vector<maps::forest_cells::ForestCell> plainly_split(const UvMeshBuffers& m) {
  const auto key_of = [](float c) { return static_cast<std::int32_t>(std::floor((c + 200.0f) / maps::forest_cells::CELL_SIZE)); };
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> triangles;
  std::map<std::uint32_t, std::set<std::pair<std::int32_t, std::int32_t>>> cells_of_vertex;
  for (std::size_t k = 0; k + 2 < m.indices.size(); k += 3) {
    const glm::vec3 c = (m.positions[m.indices[k]] + m.positions[m.indices[k + 1]] + m.positions[m.indices[k + 2]]) / 3.0f;
    const std::pair<std::int32_t, std::int32_t> key{key_of(c.x), key_of(c.z)};
    triangles[key].push_back(k);
    for (std::size_t j = 0; j < 3; ++j) cells_of_vertex[m.indices[k + j]].insert(key);
  }
  std::vector<maps::forest_cells::ForestCell> out;
  for (const auto& [key, list] : triangles) {
    maps::forest_cells::ForestCell cell;
    cell.cell = key;
    std::map<std::uint32_t, std::uint32_t> number;
    for (const std::size_t k : list) {
      for (std::size_t j = 0; j < 3; ++j) {
        const std::uint32_t v = m.indices[k + j];
        const auto [it, added] = number.try_emplace(v, static_cast<std::uint32_t>(cell.buffers.positions.size()));
        if (added) {
          cell.buffers.positions.push_back(m.positions[v]);
          cell.buffers.normals.push_back(m.normals[v]);
          cell.buffers.uvs.push_back(m.uvs[v]);
          cell.seam.push_back(cells_of_vertex[v].size() > 1 ? 1 : 0);
        }
        cell.buffers.indices.push_back(it->second);
      }
    }
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& p : cell.buffers.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    cell.centre = (lo + hi) * 0.5f;
    for (glm::vec3& p : cell.buffers.positions) p -= cell.centre;
    out.push_back(std::move(cell));
  }
  return out;
}

TEST(ForestCells, TheSplitNumbersEachCellsVerticesAsThePlainSplitDoes) {
  // A 40 m sheet of 2 m quads over nine cells, its triangles in a scattered order, so that each cell's
  // triangles come between other cells' and name their vertices out of order.
  UvMeshBuffers m;
  constexpr std::uint32_t side = 21;
  for (std::uint32_t z = 0; z < side; ++z) {
    for (std::uint32_t x = 0; x < side; ++x) {
      m.positions.emplace_back(-198.0f + 2.0f * static_cast<float>(x), 0.1f * static_cast<float>((x * 7 + z * 3) % 5),
                               -198.0f + 2.0f * static_cast<float>(z));
      m.normals.emplace_back(0, 1, 0);
      m.uvs.emplace_back(static_cast<float>(x), static_cast<float>(z));
    }
  }
  std::vector<std::array<std::uint32_t, 3>> quads;
  for (std::uint32_t z = 0; z + 1 < side; ++z) {
    for (std::uint32_t x = 0; x + 1 < side; ++x) {
      const std::uint32_t a = z * side + x;
      quads.push_back({a, a + side, a + 1});
      quads.push_back({a + 1, a + side, a + side + 1});
    }
  }
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const std::array<std::uint32_t, 3>& t = quads[(i * 97) % quads.size()];  // 97 is prime to 800
    m.indices.insert(m.indices.end(), t.begin(), t.end());
  }
  const auto cells = maps::forest_cells::split_into_cells(m, {});
  const auto plain = plainly_split(m);
  ASSERT_EQ(cells.size(), plain.size());
  EXPECT_EQ(cells.size(), 9u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i].cell, plain[i].cell);
    EXPECT_EQ(cells[i].centre, plain[i].centre);
    EXPECT_EQ(cells[i].buffers.positions, plain[i].buffers.positions);
    EXPECT_EQ(cells[i].buffers.normals, plain[i].buffers.normals);
    EXPECT_EQ(cells[i].buffers.uvs, plain[i].buffers.uvs);
    EXPECT_EQ(cells[i].buffers.indices, plain[i].buffers.indices);
    EXPECT_EQ(cells[i].seam, plain[i].seam);
  }
}

}  // namespace
