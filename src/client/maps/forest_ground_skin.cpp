/*
 * Splits each dry cell of a rectangle into eighteen small triangles and passes them to
 * emit_triangle, which clips each to shape > 0 and appends the rest as a fan with lifted heights,
 * normals and colours. The callbacks run several times for a vertex, and again for neighbours that
 * meet at the same point, so their results must depend on the arguments alone or the skin would
 * tear.
 */
#include "client/maps/forest_ground_skin.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "game/maps/forest_dens.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_queries.h"

namespace maps::forest {

namespace {

constexpr float NORMAL_STEP = 0.08f;
constexpr float THIRDS[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
// The nine small triangles of a cell triangle, as (i, j) thirds along its two edges.
constexpr int NINE[9][3][2] = {{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}, {{0, 1}, {1, 1}, {0, 2}},
                               {{1, 1}, {1, 2}, {0, 2}}, {{0, 2}, {1, 2}, {0, 3}}, {{1, 0}, {2, 0}, {1, 1}},
                               {{2, 0}, {2, 1}, {1, 1}}, {{1, 1}, {2, 1}, {1, 2}}, {{2, 0}, {3, 0}, {2, 1}}};

float terrain(float x, float z) { return forest_dens::ground_height(x, z); }

float surface(const SkinShape& skin, float x, float z) {
  return terrain(x, z) + skin.lift(x, z, std::max(skin.shape(x, z), 0.0f));
}

void cut_triangle(forest_life::MeshBuffers& buffers, glm::vec2 o, glm::vec2 e1, glm::vec2 e2, const SkinShape& skin) {
  const auto at = [&](int i, int j) { return o + THIRDS[i] * (e1 - o) + THIRDS[j] * (e2 - o); };
  for (const auto& t : NINE) emit_triangle(buffers, at(t[0][0], t[0][1]), at(t[1][0], t[1][1]), at(t[2][0], t[2][1]), skin);
}

}  // namespace

void emit_triangle(forest_life::MeshBuffers& buffers, glm::vec2 a, glm::vec2 b, glm::vec2 c, const SkinShape& skin) {
  const std::array<glm::vec2, 3> corners{a, b, c};
  const std::array<float, 3> s{skin.shape(a.x, a.y), skin.shape(b.x, b.y), skin.shape(c.x, c.y)};
  if (s[0] <= 0.0f && s[1] <= 0.0f && s[2] <= 0.0f) return;
  std::vector<glm::vec2> polygon;
  for (int k = 0; k < 3; ++k) {
    const int n = (k + 1) % 3;
    const bool in_p = s[k] > 0.0f, in_q = s[n] > 0.0f;
    if (in_p) polygon.push_back(corners[k]);
    // The crossing is placed as if the shape changed linearly along the edge: 0.3 and -0.1 put it
    // at 0.3 / 0.4, three quarters of the way. Just one end is above zero, so the divisor is not
    // zero. One corner inside leaves three points, two leave four.
    if (in_p != in_q) polygon.push_back(corners[k] + (s[k] / (s[k] - s[n])) * (corners[n] - corners[k]));
  }
  const auto base = static_cast<std::uint32_t>(buffers.positions.size());
  for (const glm::vec2& p : polygon) {
    const float shape = std::max(skin.shape(p.x, p.y), 0.0f);
    buffers.positions.emplace_back(p.x, terrain(p.x, p.y) + skin.lift(p.x, p.y, shape), p.y);
    buffers.positions.back() -= buffers.origin;
    // The slope is taken across 16 cm of the finished surface, lift included, so the shading
    // follows the skin's own relief.
    const float dx = (surface(skin, p.x + NORMAL_STEP, p.y) - surface(skin, p.x - NORMAL_STEP, p.y)) / (2.0f * NORMAL_STEP);
    const float dz = (surface(skin, p.x, p.y + NORMAL_STEP) - surface(skin, p.x, p.y - NORMAL_STEP)) / (2.0f * NORMAL_STEP);
    buffers.normals.push_back(glm::normalize(glm::vec3(-dx, 1.0f, -dz)));
    const std::array<float, 4> colour = skin.colour(p.x, p.y, shape);
    buffers.colours.emplace_back(colour[0], colour[1], colour[2], colour[3]);
  }
  // The fan runs backwards because corners turning from +x to +z face down by the right-hand rule;
  // callers must pass them in that order.
  for (std::uint32_t k = 1; k + 1 < polygon.size(); ++k) buffers.indices.insert(buffers.indices.end(), {base, base + k + 1, base + k});
}

void sample_grid(forest_life::MeshBuffers& buffers, CellRect cells, const SkinShape& skin) {
  // The 64-bit counters can step past an end at the top of the 32-bit range. The default
  // rectangle, 0 to -1, has no cells.
  for (std::int64_t ix = cells.ix0; ix <= cells.ix1; ++ix)
    for (std::int64_t iz = cells.iz0; iz <= cells.iz1; ++iz) {
      if (forest::wet_cell(static_cast<std::int32_t>(ix), static_cast<std::int32_t>(iz))) continue;
      const float x = static_cast<float>(ix), z = static_cast<float>(iz);
      const glm::vec2 a(x, z), b(x + 1.0f, z), c(x, z + 1.0f), d(x + 1.0f, z + 1.0f);
      cut_triangle(buffers, a, b, c, skin);
      cut_triangle(buffers, d, c, b, skin);
    }
}

}  // namespace maps::forest
