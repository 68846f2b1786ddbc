// The forest's grass: the embedded tuft table, its blades and their cells, and the thinned copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <cstring>

#include "base/fatal/fatal.h"
#include "client/maps/forest_grass.h"
#include "engine/render/clusters.h"
#include "game/maps/forest_placement.h"

namespace {

namespace fg = maps::forest_grass;

std::size_t blades(const fg::GrassCells& cells) {
  std::size_t n = 0;
  for (const auto& [key, cell] : cells) {
    EXPECT_EQ(cell.positions.size() % fg::BLADE_VERTICES, 0u);
    n += cell.positions.size() / fg::BLADE_VERTICES;
  }
  return n;
}

TEST(ForestGrass, EmbeddedTableFillsItsCells) {
  const auto tufts = fg::embedded_tufts();
  ASSERT_EQ(tufts.size(), 26'829u);
  for (const auto& t : tufts) {
    EXPECT_GE(t.scale, 0.56f);
    EXPECT_LE(t.scale, 2.28f);
    EXPECT_GE(t.yaw, -3.1416f);
    EXPECT_LE(t.yaw, 3.1416f);
  }
  const auto cells = fg::grow_grass(tufts);
  EXPECT_EQ(cells.size(), 622u);
  EXPECT_EQ(blades(cells), 321'948u);
  std::size_t thinned = 0;
  for (const auto reach : {fg::Reach::Near, fg::Reach::Middle, fg::Reach::Far}) {
    const auto part = fg::grow_grass(tufts, reach);
    EXPECT_EQ(part.size(), 622u);
    thinned += blades(part);
  }
  EXPECT_EQ(thinned, 321'948u);
  // The same table, the same blades.
  const auto again = fg::grow_grass(tufts);
  for (const auto& [key, cell] : cells) {
    const auto& other = again.at(key);
    ASSERT_EQ(other.positions.size(), cell.positions.size());
    EXPECT_EQ(std::memcmp(other.positions.data(), cell.positions.data(), cell.positions.size() * sizeof(glm::vec3)), 0);
  }
}

TEST(ForestGrass, BladesOfOneTuft) {
  // A tuft at a cell's corner: its blades lean into the neighbours' ground but stay in its cell.
  const fg::Tuft tuft{-8.001f, 0.0f, -8.001f, 1.5f, 0.3f};
  const auto cells = fg::grow_grass({&tuft, 1});
  ASSERT_EQ(cells.size(), 1u);
  const auto& [key, cell] = *cells.begin();
  EXPECT_EQ(key, (fg::CellKey{11, 11}));
  EXPECT_EQ(fg::cell_centre(key), glm::vec3(-16.0f, 0.0f, -16.0f));
  ASSERT_EQ(cell.positions.size(), 60u);
  ASSERT_EQ(cell.indices.size(), 108u);
  bool outside = false;
  for (std::uint32_t i = 0; i < 12; ++i) {
    const glm::vec3 v0 = cell.positions[5 * i], v1 = cell.positions[5 * i + 1];
    const glm::vec3 root = 0.5f * (v0 + v1) + glm::vec3(-16.0f, 0.0f, -16.0f);
    outside |= root.x >= -8.0f || root.z >= -8.0f;
    // Every root 5 mm below the terrain at the root.
    EXPECT_NEAR(v0.y, maps::forest_life::ground_height(root.x, root.z) - 0.005f, 1e-4f);
    EXPECT_EQ(v0.y, v1.y);
    EXPECT_GT(cell.positions[5 * i + 4].y, v0.y + 0.15f * 1.5f - 1e-4f);  // the tip stands at least 0.15 x scale up
    // The pale blades: (p + i) mod 5 = 0, so blades 0, 5 and 10 of tuft 0.
    const bool pale = i % 5 == 0;
    EXPECT_EQ(cell.colours[5 * i].r, (pale ? 0.24f : 0.105f) * 0.42f) << i;
    EXPECT_EQ(cell.colours[5 * i + 4].a, 1.0f);
    // The index pattern of a blade.
    const std::uint32_t k = 5 * i;
    const std::vector<std::uint32_t> want{k, k + 1, k + 2, k + 1, k + 3, k + 2, k + 2, k + 3, k + 4};
    EXPECT_EQ(std::vector<std::uint32_t>(cell.indices.begin() + 9 * i, cell.indices.begin() + 9 * i + 9), want);
  }
  EXPECT_TRUE(outside);
}

TEST(ForestGrass, CellKeysAndThinningBands) {
  struct Case {
    float x, z;
    fg::CellKey key;
  };
  const Case cases[] = {{-200, -200, {0, 0}}, {199.9f, 0, {24, 12}}, {-216, 0, {-1, 12}}, {std::nanf(""), 1e30f, {0, INT32_MAX}}};
  for (const Case& c : cases) EXPECT_EQ(fg::cell_of(c.x, c.z), c.key);
  const fg::Reach reaches[] = {fg::Reach::Near, fg::Reach::Middle, fg::Reach::Near, fg::Reach::Far};
  for (std::uint32_t i = 0; i < 12; ++i) EXPECT_EQ(fg::blade_reach(i), reaches[i % 4]);
  // Each triangle's level is its blade's reach, three triangles a blade and twelve blades a tuft.
  const std::vector<std::uint8_t> levels = fg::reach_levels(2 * 36);
  ASSERT_EQ(levels.size(), 72u);
  for (std::size_t t = 0; t < levels.size(); ++t) {
    EXPECT_EQ(levels[t], static_cast<std::uint8_t>(reaches[t / 3 % 12 % 4])) << t;
  }
}

// A cell keeps its blades by reach: every one to 25 m, half to 40 m, a quarter beyond, picked by
// blocks of a few metres so a blade thins out near its own distance (a 16 m cell picked by its nearest
// corner kept every blade out to about 47 m).
TEST(ForestGrass, ACellThinsByReachInBlocksOfAFewMetres) {
  const auto tufts = fg::embedded_tufts();
  auto cells = fg::grow_grass(tufts);
  ASSERT_FALSE(cells.empty());
  const auto biggest = std::max_element(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    return a.second.indices.size() < b.second.indices.size();
  });
  const std::size_t triangles = biggest->second.indices.size() / 3;
  const render::Mesh mesh = fg::thinned_cell_mesh(std::move(biggest->second));
  EXPECT_EQ(mesh.lod_distances, std::vector<float>({25.0f, 40.0f}));
  EXPECT_EQ(mesh.triangle_levels, fg::reach_levels(triangles));
  const std::optional<render::ClusteredMesh> clusters = render::cluster_mesh(mesh, mesh.cluster_cell);
  ASSERT_TRUE(clusters);
  EXPECT_GT(clusters->clusters.size(), 4u);
  std::array<std::size_t, 3> kept{};
  for (const render::Cluster& c : clusters->clusters) {
    EXPECT_LE(c.radius, 4.5f);  // a 4 m block and the blades leaning out of it
    for (std::uint32_t level = 0; level < kept.size(); ++level) kept[level] += render::cluster_level(c, level).count / 3;
  }
  EXPECT_EQ(kept[0], triangles);
  EXPECT_EQ(kept[1], triangles / 2);
  // A block of no near blades has no level of its own for 25 m, so none for 40 m either: it keeps its
  // middle blades too (a few blades in all).
  EXPECT_GE(kept[2], triangles / 4);
  EXPECT_LE(kept[2], triangles / 4 + triangles / 100);
}

// The grass lets light through its blades, and its meshes live on the GPU only once drawn.
TEST(ForestGrass, MaterialTransmitsAndCellsAreRenderOnly) {
  const render::StandardMaterial m = fg::grass_material();
  EXPECT_FLOAT_EQ(m.diffuse_transmission, 0.3f);
  EXPECT_TRUE(m.double_sided);
  EXPECT_EQ(m.cull, render::Cull::None);
  fg::GrassCell cell;
  cell.positions = {glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)};
  cell.normals.assign(3, glm::vec3(0.0f, 1.0f, 0.0f));
  cell.colours.assign(3, glm::vec4(1.0f));
  cell.indices = {0, 1, 2};
  const render::Mesh mesh = fg::cell_mesh(std::move(cell));
  EXPECT_TRUE(mesh.render_only);
  EXPECT_EQ(mesh.indices.size(), 3u);
}

TEST(ForestGrassDeathTest, BrokenTableEnds) {
  const std::vector<std::uint8_t> broken(21);
  EXPECT_EXIT(fg::decode_tufts(broken), testing::ExitedWithCode(fatal::FATAL_STATUS), "embedded forest grass");
}

}  // namespace
