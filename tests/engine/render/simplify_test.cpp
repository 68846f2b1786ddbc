#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/simplify.h"
#include "faceted.h"

namespace render {
namespace {

std::vector<std::uint32_t> all_corners(const Mesh& mesh) { return mesh.indices; }

float area_of(const Mesh& mesh, const std::vector<std::uint32_t>& corners) {
  float area = 0.0f;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    const glm::vec3 a = mesh.positions[corners[i]], b = mesh.positions[corners[i + 1]], c = mesh.positions[corners[i + 2]];
    area += 0.5f * glm::length(glm::cross(b - a, c - a));
  }
  return area;
}

// Closed shapes, smooth and faceted, come down to the asked share and keep their size and their
// triangles' facing.
TEST(Simplify, ClosedShapesReachTheirShareAndKeepTheirShape) {
  const Mesh smooth = uv_sphere(1.0f, 24, 12);
  const Mesh flat = faceted_copy(smooth);
  for (const Mesh* mesh : {&smooth, &flat}) {
    const std::vector<std::uint32_t> corners = all_corners(*mesh);
    const std::size_t full = corners.size() / 3;
    for (const float share : {0.25f, 0.06f}) {
      const std::vector<std::uint32_t> made = simplify(*mesh, corners, share);
      ASSERT_GT(made.size(), 0u) << share;
      EXPECT_LE(made.size() / 3, static_cast<std::size_t>(share * static_cast<float>(full))) << share;
      glm::vec3 low(1e9f), high(-1e9f);
      for (std::size_t i = 0; i + 2 < made.size(); i += 3) {
        const glm::vec3 a = mesh->positions[made[i]], b = mesh->positions[made[i + 1]], c = mesh->positions[made[i + 2]];
        // Every triangle of a sphere still faces outwards.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0.0f) << share;
        for (const glm::vec3& p : {a, b, c}) {
          low = glm::min(low, p);
          high = glm::max(high, p);
        }
      }
      EXPECT_GT(std::min({high.x - low.x, high.y - low.y, high.z - low.z}), 1.6f) << share;
      for (const std::uint32_t v : made) ASSERT_LT(v, mesh->positions.size());
    }
  }
}

// A flat sheet's outline stays where it was: its area, its corners and its open edges on the sides.
TEST(Simplify, AnOpenSheetKeepsItsOutline) {
  const Mesh sheet = plane({10.0f, 10.0f}, 15);  // 16 x 16 cells, 512 triangles
  const std::vector<std::uint32_t> corners = all_corners(sheet);
  const std::vector<std::uint32_t> made = simplify(sheet, corners, 0.06f);
  ASSERT_GT(made.size(), 0u);
  EXPECT_LT(made.size(), corners.size() / 4);
  EXPECT_NEAR(area_of(sheet, made), 100.0f, 1e-3f);
  for (const glm::vec2 corner : {glm::vec2(-5, -5), glm::vec2(5, -5), glm::vec2(-5, 5), glm::vec2(5, 5)}) {
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](std::uint32_t v) {
      return glm::length(glm::vec2(sheet.positions[v].x, sheet.positions[v].z) - corner) < 1e-4f;
    })) << corner.x << " " << corner.y;
  }
}

// A sheet with a crease keeps it, and the same input always gives the same triangles.
TEST(Simplify, CreasesStayAndRunsRepeat) {
  Mesh roof = plane({10.0f, 10.0f}, 15);
  for (glm::vec3& p : roof.positions) p.y = 5.0f - std::abs(p.x);
  const std::vector<std::uint32_t> corners = all_corners(roof);
  const std::vector<std::uint32_t> made = simplify(roof, corners, 0.06f);
  ASSERT_GT(made.size(), 0u);
  EXPECT_NEAR(area_of(roof, made), area_of(roof, corners), 1e-2f);
  EXPECT_EQ(made, simplify(roof, corners, 0.06f));
  // Nothing to spare: a lone triangle stays.
  Mesh one;
  one.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(simplify(one, std::vector<std::uint32_t>{0, 1, 2}, 0.0f), (std::vector<std::uint32_t>{0, 1, 2}));
}

// Separate parts stay: a closed lump keeps eight triangles, an open sheet two, however small the share.
TEST(Simplify, EveryPartKeepsAFewTriangles) {
  Mesh parts = uv_sphere(1.0f, 24, 12);
  const Mesh sheet = plane({2.0f, 2.0f}, 7);
  const auto base = static_cast<std::uint32_t>(parts.positions.size());
  for (const glm::vec3& p : sheet.positions) parts.positions.push_back(p + glm::vec3(5.0f, 0.0f, 0.0f));
  parts.normals.insert(parts.normals.end(), sheet.normals.begin(), sheet.normals.end());
  for (const std::uint32_t i : sheet.indices) parts.indices.push_back(base + i);
  const std::vector<std::uint32_t> made = simplify(parts, parts.indices, 0.0f);
  std::size_t lump = 0, flat = 0;
  for (std::size_t i = 0; i + 2 < made.size(); i += 3) (made[i] < base ? lump : flat) += 1;
  EXPECT_EQ(lump, 8u);
  EXPECT_EQ(flat, 2u);
}

// Within bounds a sheet collapses only as far as they let it: its pinned vertices stay, every triangle
// left passes the test, a test that passes nothing leaves every triangle as it was, and however far it
// goes no corner of its outline is cut off. No part is held to a fewest count: a flat sheet comes down
// to its two corners' triangles.
TEST(Simplify, BoundsHoldPinnedVerticesAndRefuseWhatTheirTestRefuses) {
  const Mesh sheet = plane({10.0f, 10.0f}, 15);
  const std::vector<std::uint32_t> corners = all_corners(sheet);
  const auto at = [&](std::uint32_t v) { return glm::vec2(sheet.positions[v].x, sheet.positions[v].z); };
  // Pinned: the vertices of the middle row.
  std::vector<std::uint8_t> pinned(sheet.positions.size(), 0);
  std::size_t pinned_count = 0;
  for (std::uint32_t v = 0; v < pinned.size(); ++v) {
    if (std::abs(at(v).y) < 0.4f) pinned[v] = 1, ++pinned_count;
  }
  ASSERT_EQ(pinned_count, 17u);
  // No triangle wider than 4 m across.
  const auto narrow = [](const std::array<glm::vec3, 3>& t) {
    glm::vec3 low = glm::min(t[0], glm::min(t[1], t[2])), high = glm::max(t[0], glm::max(t[1], t[2]));
    return high.x - low.x <= 4.0f && high.z - low.z <= 4.0f;
  };
  const struct {
    const char* name;
    CollapseBounds bounds;
    bool whole;        // every triangle as it was
    std::size_t most;  // triangles left at most
  } cases[] = {
      {"none", CollapseBounds{}, false, 2},
      {"pinned", CollapseBounds{pinned, {}}, false, 64},
      {"narrow", CollapseBounds{{}, narrow}, false, 128},
      {"refused", CollapseBounds{{}, [](const std::array<glm::vec3, 3>&) { return false; }}, true, 512},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint32_t> made = simplify(sheet, corners, 0.0f, c.bounds);
    EXPECT_LE(made.size() / 3, c.most) << c.name;
    EXPECT_NEAR(area_of(sheet, made), 100.0f, 1e-3f) << c.name;
    if (c.whole) EXPECT_EQ(made, corners) << c.name;
    for (std::uint32_t v = 0; v < pinned.size(); ++v) {
      if (c.bounds.pinned.empty() || !pinned[v]) continue;
      EXPECT_TRUE(std::find(made.begin(), made.end(), v) != made.end()) << c.name << " " << v;
    }
    if (!c.bounds.keeps || c.whole) continue;
    for (std::size_t i = 0; i + 2 < made.size(); i += 3) {
      EXPECT_TRUE(c.bounds.keeps({sheet.positions[made[i]], sheet.positions[made[i + 1]], sheet.positions[made[i + 2]]})) << c.name;
    }
  }
}

}  // namespace
}  // namespace render
