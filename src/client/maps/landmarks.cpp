/*
 * Builds two closed rings of terrain as flat-shaded triangle meshes. Each public function supplies
 * a table of band greys and an edge function that maps a column and an edge number to a point;
 * ring_mesh walks the columns and bands, joins neighbouring points into quads and adds tangents at
 * the end.
 */
#include "client/maps/landmarks.h"

#include <array>
#include <cmath>
#include <span>

#include <glm/geometric.hpp>

#include "client/level_surfaces/faces.h"

namespace maps::scenery::landmarks {
namespace {

// Column i spans the angles a(i) .. a(i + 1); column 128 stands for the angle 2 pi and column 0's offsets.
float column_angle(std::uint32_t i) { return static_cast<float>(i) * 6.2831855f * 0.0078125f; }
// Integer division gives four neighbouring columns one value, from 0 to 31. The modulo sends
// column 128 back to group 0, so the last quad meets the first without a step.
float column_group(std::uint32_t i) { return static_cast<float>((i % ring_columns) / 4); }

// The edge function is asked for one more edge than there are bands. Vertices are not shared, so
// each triangle keeps its own normal. With radii growing from edge to edge, the corner order makes
// normals point up, and inwards where a band climbs.
template <class Edge>
render::Mesh ring_mesh(std::span<const float> band_greys, Edge edge) {
  render::Mesh mesh;
  auto triangle = [&mesh](glm::vec3 a, glm::vec3 b, glm::vec3 c, float grey) {
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    for (const glm::vec3& p : {a, b, c}) {
      mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
      mesh.positions.push_back(p);
      mesh.normals.push_back(n);
      mesh.uv0.push_back(level_surfaces::planar_uv(p, n));
      mesh.colors.emplace_back(grey, grey, grey, 1.0f);
    }
  };
  for (std::uint32_t i = 0; i < ring_columns; ++i) {
    for (std::size_t b = 0; b < band_greys.size(); ++b) {
      const glm::vec3 c0 = edge(i, b), c1 = edge(i + 1, b), c2 = edge(i + 1, b + 1), c3 = edge(i, b + 1);
      triangle(c0, c1, c2, band_greys[b]);
      triangle(c0, c2, c3, band_greys[b]);
    }
  }
  return level_surfaces::add_tangents(std::move(mesh));
}

}  // namespace

render::Mesh horizon_ring(bool coastal) {
  constexpr std::array<float, 6> kRadius{135, 155, 160, 180, 195, 230};
  constexpr std::array<float, 5> kGrey{0.72f, 0.765f, 0.81f, 0.855f, 0.9f};
  return ring_mesh(kGrey, [coastal, &kRadius](std::uint32_t i, std::size_t e) {
    const float a = column_angle(i);
    // Slow waves quantised to 3 m steps, then a per-four-column offset of up to 2 m.
    const float h = 3.0f * std::floor((18.0f + 7.0f * std::sin(5.0f * a) + 3.0f * std::sin(11.0f * a + 0.7f)) / 3.0f) +
                    2.0f * std::sin(7.3f * column_group(i));
    // At angle 0, h is 18, which gives heights of -2, 5.4, 18, 20.5, 22.5 and 0 from the inner
    // edge to the outer.
    const std::array<float, 6> heights{-2.0f, 0.3f * h, h, h + 2.5f, 1.25f * h, 0.0f};
    const float r = kRadius[e] + 5.0f * std::sin(9.0f * a);
    float y = heights[e];
    if (coastal) {
      const float c = std::abs(std::cos(a));
      // The cube flattens quickly away from the X axis: at c = 0.5 an eighth of the height is
      // left, and at c = 0 the ring lies at -1.
      y = y * c * c * c - 1.0f;
    }
    return glm::vec3(r * std::cos(a), y, r * std::sin(a));
  });
}

render::Mesh hill_ring() {
  constexpr std::array<float, 8> kRadius{88, 96, 105, 116, 128, 144, 172, 220};
  constexpr std::array<float, 8> kLift{-2, 0.24f, 1, -6, 4, -3, 3, 0};
  constexpr std::array<float, 7> kGrey{0.68f, 0.88f, 0.78f, 0.68f, 0.88f, 0.68f, 0.78f};
  return ring_mesh(kGrey, [&kRadius, &kLift](std::uint32_t i, std::size_t e) {
    const float a = column_angle(i);
    const auto k = static_cast<std::int32_t>(column_group(i));
    // Whole-number wave counts make the sines close after a full turn. The last term adds a step
    // per group within 2.52 either way; group 3 gives 21 % 19 - 9 = -7, so -1.96.
    const float h = 26.0f + 6.0f * std::sin(5.0f * a + 0.7f) + 3.5f * std::sin(13.0f * a + 2.3f) +
                    0.28f * static_cast<float>((7 * k) % 19 - 9);
    const float r = kRadius[e] + (1.2f + 0.28f * static_cast<float>(e)) * std::sin(9.0f * a);
    // The innermost and outermost edges leave out h, so the ring's rims stay at -2 and 0 while the
    // edges between them roll.
    const float y = e == 0 || e == 7 ? kLift[e] : kLift[e] + h;
    return glm::vec3(r * std::cos(a), y, r * std::sin(a));
  });
}

}  // namespace maps::scenery::landmarks
