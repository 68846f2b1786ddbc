#include "client/maps/forest_shore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using maps::forest_shore::HEIGHT_BOUND;

// A strip 0.8 m wide and 20 m long, a vertex every 5 cm along both sides, bent along its length by
// `bend` (metres up at its middle), its vertices on that line: as dense as the shore's ribbons.
render::Mesh strip(float bend) {
  render::Mesh m;
  constexpr int kColumns = 400;
  for (int k = 0; k <= kColumns; ++k) {
    const float t = static_cast<float>(k) / kColumns, z = 20.0f * t;
    for (const float x : {0.0f, 0.8f}) {
      m.positions.emplace_back(x, 4.0f * bend * t * (1.0f - t), z);
      m.normals.emplace_back(0.0f, 1.0f, 0.0f);
    }
  }
  for (std::uint32_t k = 0; k < kColumns; ++k) {
    const std::uint32_t a = 2 * k;
    m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  return m;
}

// A triangle keeps to the full mesh where it lies within the bound of it over every vertex of its
// piece it covers; one that spans a bend deeper than the bound does not, nor one edge-on from above,
// nor one whose corners are not the mesh's own places.
TEST(ShoreLevels, ATriangleKeepsToTheFullMeshOnlyWithinTheBoundOverEveryVertex) {
  const render::Mesh flat = strip(0.0f), bent = strip(0.05f);
  const maps::forest_shore::CellSurface flat_surface = maps::forest_shore::cell_surface(flat, flat.indices);
  const maps::forest_shore::CellSurface bent_surface = maps::forest_shore::cell_surface(bent, bent.indices);
  const auto corners = [](const render::Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return std::array<glm::vec3, 3>{m.positions[a], m.positions[b], m.positions[c]};
  };
  const struct {
    const char* name;
    const maps::forest_shore::CellSurface* surface;
    std::array<glm::vec3, 3> corners;
    bool keeps;
  } cases[] = {
      {"the full length, flat", &flat_surface, corners(flat, 0, 800, 1), true},
      {"wound the other way", &flat_surface, corners(flat, 0, 1, 800), true},
      {"the full length over a 5 cm bend", &bent_surface, corners(bent, 0, 800, 1), false},
      {"a metre over it", &bent_surface, corners(bent, 0, 40, 1), true},
      {"edge-on", &flat_surface, corners(flat, 0, 2, 4), false},
      {"a corner off the mesh", &flat_surface, {flat.positions[0], flat.positions[800] + glm::vec3(0.0f, 0.0f, 0.01f), flat.positions[1]}, false},
      {"a corner lifted past the bound", &flat_surface, {flat.positions[0], flat.positions[40], flat.positions[1] + glm::vec3(0.0f, 0.02f, 0.0f)}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(maps::forest_shore::keeps_to_surface(*c.surface, c.corners), c.keeps) << c.name;
}

// A cell's forms: a bent strip comes down to a few triangles a metre up close and fewer from the first
// distance on, no fewer where it bends more; its seam vertices stay in both, both cover the strip, and
// every triangle of each keeps to the full mesh within its bound.
TEST(ShoreLevels, ACellsFormsKeepTheirSeamsAndToTheFullMesh) {
  const std::array<std::uint32_t, 6> pinned = {0, 1, 400, 401, 800, 801};  // both ends and the middle
  std::size_t fewer_where_flatter = 0;
  for (const float bend : {0.0f, 0.05f, 0.5f}) {
    const render::Mesh m = strip(bend);
    std::vector<std::uint8_t> seam(m.positions.size(), 0);
    for (const std::uint32_t v : pinned) seam[v] = 1;
    const maps::forest_shore::CellForms forms = maps::forest_shore::cell_forms(m, m.indices, seam);
    const maps::forest_shore::CellSurface surface = maps::forest_shore::cell_surface(m, m.indices);
    EXPECT_LT(forms.near.size(), m.indices.size() / 2) << bend;
    EXPECT_LT(forms.far.size(), m.indices.size() / 10) << bend;
    EXPECT_LE(forms.far.size(), forms.near.size()) << bend;
    EXPECT_GT(forms.far.size(), fewer_where_flatter) << bend;
    fewer_where_flatter = forms.far.size();
    for (const auto& [form, bound] : {std::pair{&forms.near, maps::forest_shore::NEAR_BOUND}, std::pair{&forms.far, HEIGHT_BOUND}}) {
      for (const std::uint32_t v : pinned) EXPECT_NE(std::find(form->begin(), form->end(), v), form->end()) << bend << " " << v;
      float area = 0.0f;
      for (std::size_t i = 0; i + 2 < form->size(); i += 3) {
        const std::array<glm::vec3, 3> t = {m.positions[(*form)[i]], m.positions[(*form)[i + 1]], m.positions[(*form)[i + 2]]};
        EXPECT_TRUE(maps::forest_shore::keeps_to_surface(surface, t, bound)) << bend << " " << i / 3;
        area += 0.5f * std::abs((t[1].x - t[0].x) * (t[2].z - t[0].z) - (t[1].z - t[0].z) * (t[2].x - t[0].x));
      }
      EXPECT_NEAR(area, 16.0f, 1e-3f) << bend;
    }
  }
}

}  // namespace
