/*
 * Builds closed triangle meshes by sweeping rings of points along a path. Rows become loops
 * through `ring`, kit pieces are then clamped to their box, and `loft` subdivides the loops,
 * stitches neighbours together, caps both ends and settles the winding. Several lofts can append
 * to one FigureBuilder; each adds its own vertices, so pieces overlap rather than join.
 * `into_mesh` comes last, because normals hold a placeholder until it has seen the finished
 * triangles.
 */
#include "game/figure/builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/fatal/fatal.h"

namespace figure {
namespace {

constexpr std::uint32_t MIN_POINTS = 8;
// Stops 0.002 short of the unit box's faces at +-0.5; TALL_BOX keeps the same gap to +-1 along y.
constexpr float BOX = 0.498f;
constexpr float TALL_BOX = 0.998f;
constexpr std::uint32_t PIECE_STEPS = 2;
constexpr std::uint32_t TABLE_POINTS = 32;
constexpr float TABLE_SQUARENESS = 0.2f;
constexpr std::uint32_t TABLE_STEPS = 3;
constexpr glm::vec3 PLACEHOLDER_NORMAL(0.0f, 1.0f, 0.0f);

// Uniform Catmull-Rom through p0..p3 at t, each coordinate kept within the four control points.
glm::vec3 spline(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
  // At t = 0 the terms in t vanish and the result is exactly p1, so the input rings survive
  // subdivision unchanged.
  const glm::vec3 p = 0.5f * (2.0f * p1 + t * (p2 - p0) + t * t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) +
                              t * t * t * (3.0f * p1 - p0 - 3.0f * p2 + p3));
  // The curve can overshoot: 0, 1, 1, 0 at t = 0.5 gives 1.125, which the clamp brings back to 1.
  // That keeps rings between box-clamped rings inside the box too.
  const glm::vec3 lo = glm::min(glm::min(p0, p1), glm::min(p2, p3));
  const glm::vec3 hi = glm::max(glm::max(p0, p1), glm::max(p2, p3));
  return glm::clamp(p, lo, hi);
}

std::vector<Ring> subdivide(std::span<const Ring> rings, std::uint32_t steps) {
  std::vector<Ring> out;
  // Needs a non-empty span, since the unsigned subtraction would wrap for zero rings.
  const std::size_t last = rings.size() - 1;
  out.reserve(last * steps + 1);
  for (std::size_t k = 0; k < last; ++k) {
    // The end rings stand in for their missing neighbours. Points are matched by index, so the
    // rings must have equal point counts.
    const Ring& r0 = rings[k == 0 ? 0 : k - 1];
    const Ring& r1 = rings[k];
    const Ring& r2 = rings[k + 1];
    const Ring& r3 = rings[std::min(k + 2, last)];
    for (std::uint32_t j = 0; j < steps; ++j) {
      const float t = static_cast<float>(j) / static_cast<float>(steps);
      Ring ring(r1.size());
      for (std::size_t i = 0; i < r1.size(); ++i) ring[i] = spline(r0[i], r1[i], r2[i], r3[i], t);
      out.push_back(std::move(ring));
    }
  }
  // t stops short of 1 in each span because the next span starts there, so the final ring is added
  // by hand. Three rings at 2 steps give 2 * 2 + 1 = 5.
  out.push_back(rings.back());
  return out;
}

glm::vec3 at(const FigureBuilder& b, std::uint32_t index) { return b.positions[index]; }

}  // namespace

Ring ring(const RingShape& shape) {
  const std::uint32_t n = std::max(shape.points, MIN_POINTS);
  Ring points(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // i stays below n, so the start point is not repeated; `loft` and `cap` close the loop with a
    // modulo.
    const float theta = static_cast<float>(i) / static_cast<float>(n) * 2.0f * std::numbers::pi_v<float>;
    float s = std::sin(theta) * shape.depth;
    if (s < 0.0f) s *= 1.0f - shape.flat;
    // The cos(4 theta) term draws in the points on the axes and pushes out the diagonals. With
    // squareness 0.3 the factor is 1.0085 at 0 degrees, 1.0165 at 45 and 0.9585 at 90, so width
    // and depth are nominal extents.
    const float k = 1.0f + 0.025f * std::cos(2.0f * theta) - 0.055f * shape.squareness * std::cos(4.0f * theta);
    points[i] = shape.centre + shape.axis_a * (std::cos(theta) * shape.width * k) + shape.axis_b * (s * k);
  }
  return points;
}

glm::vec3 clamp_point(glm::vec3 point, bool tall) {
  const float y_limit = tall ? TALL_BOX : BOX;
  return {std::min(BOX, std::max(-BOX, point.x)), std::min(y_limit, std::max(-y_limit, point.y)),
          std::min(BOX, std::max(-BOX, point.z))};
}

void clamp_ring(Ring& ring, bool tall) {
  for (glm::vec3& p : ring) p = clamp_point(p, tall);
}

void cap(FigureBuilder& builder, std::uint32_t first, std::uint32_t count, bool first_ring) {
  glm::vec3 centre(0.0f), lo(builder.positions[first]), hi(builder.positions[first]);
  for (std::uint32_t j = 0; j < count; ++j) {
    const glm::vec3 p = builder.positions[first + j];
    centre += p;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // The mean, kept within the ring's span: rounding must not carry it past a clamped ring's face.
  centre = glm::clamp(centre / static_cast<float>(count), lo, hi);
  // Taken before the push, so it is the index the centre vertex is about to get. The rim reuses
  // the tube's vertices, which makes normals blend across the edge.
  const auto c = static_cast<std::uint32_t>(builder.positions.size());
  builder.positions.push_back(centre);
  builder.normals.push_back(PLACEHOLDER_NORMAL);
  builder.uvs.emplace_back(0.5f, first_ring ? 0.0f : 1.0f);
  for (std::uint32_t j = 0; j < count; ++j) {
    const std::uint32_t a = first + j, b = first + (j + 1) % count;
    // The two ends face opposite ways along the tube, so their fans need opposite winding to agree
    // with the side walls.
    if (first_ring) {
      builder.indices.insert(builder.indices.end(), {c, b, a});
    } else {
      builder.indices.insert(builder.indices.end(), {c, a, b});
    }
  }
}

void loft(FigureBuilder& builder, std::span<const Ring> input, std::uint32_t steps) {
  const std::vector<Ring> rings = subdivide(input, steps);
  const auto n = static_cast<std::uint32_t>(rings.front().size());
  const auto count = static_cast<std::uint32_t>(rings.size());
  // Both offsets are taken before anything is appended, so the stitching and the winding test
  // touch this piece alone.
  const auto base = static_cast<std::uint32_t>(builder.positions.size());
  const std::size_t first_index = builder.indices.size();
  for (std::uint32_t r = 0; r < count; ++r) {
    for (std::uint32_t j = 0; j < n; ++j) {
      builder.positions.push_back(rings[r][j]);
      builder.normals.push_back(PLACEHOLDER_NORMAL);
      builder.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(n),
                               static_cast<float>(r) / static_cast<float>(count - 1));
    }
  }
  const auto v = [&](std::uint32_t r, std::uint32_t j) { return base + r * n + j; };
  for (std::uint32_t r = 0; r + 1 < count; ++r) {
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t k = (j + 1) % n;
      // Two triangles per quad, split along the diagonal from (r, j) to (r + 1, k).
      builder.indices.insert(builder.indices.end(), {v(r, j), v(r, k), v(r + 1, k), v(r, j), v(r + 1, k), v(r + 1, j)});
    }
  }
  cap(builder, v(0, 0), n, true);
  cap(builder, v(count - 1, 0), n, false);

  // Six times the signed volume of this piece: negative means its triangles face inward.
  double volume = 0.0;
  // The sum measures volume only for a closed surface, so the caps have to be in place first.
  // Which way the triangles face depends on the row order and the axes, and callers use both
  // directions.
  for (std::size_t t = first_index; t < builder.indices.size(); t += 3) {
    const glm::dvec3 p0 = at(builder, builder.indices[t]), p1 = at(builder, builder.indices[t + 1]),
                     p2 = at(builder, builder.indices[t + 2]);
    volume += glm::dot(p0, glm::cross(p1, p2));
  }
  if (volume < 0.0) {
    // Swapping two corners reverses a triangle without touching its vertices.
    for (std::size_t t = first_index; t < builder.indices.size(); t += 3) std::swap(builder.indices[t + 1], builder.indices[t + 2]);
  }
}

FigureBuilder revolve(std::span<const ProfileRow> rows, bool tall, std::uint32_t segments, std::uint32_t steps,
                      float squareness) {
  std::vector<Ring> rings;
  rings.reserve(rows.size());
  for (const ProfileRow& row : rows) {
    // `shift` moves the ring's centre along z, and the default axes lay the ring flat in XZ.
    Ring r = ring({.points = segments, .width = row.width, .depth = row.depth, .flat = row.flat,
                   .squareness = squareness, .centre = {0.0f, row.y, row.shift}});
    clamp_ring(r, tall);
    rings.push_back(std::move(r));
  }
  FigureBuilder builder;
  loft(builder, rings, steps);
  return builder;
}

void loft_onto(FigureBuilder& builder, std::span<const PieceRow, 3> rows, glm::vec3 axis_a, glm::vec3 axis_b,
               std::uint32_t segments) {
  std::vector<Ring> rings;
  for (const PieceRow& row : rows) {
    Ring r = ring({.points = segments, .width = row.width, .depth = row.depth, .flat = 0.0f,
                   .squareness = row.squareness, .centre = {row.x, row.y, row.z}, .axis_a = axis_a, .axis_b = axis_b});
    // Pieces get the +-0.498 limit on all three axes, with no tall variant.
    clamp_ring(r, false);
    rings.push_back(std::move(r));
  }
  loft(builder, rings, PIECE_STEPS);
}

Mesh from_table(std::span<const TableRow> rows, glm::vec3 axis_b) {
  std::vector<Ring> rings;
  for (const TableRow& row : rows) {
    rings.push_back(ring({.points = TABLE_POINTS, .width = row.width, .depth = row.depth, .flat = 0.0f,
                          .squareness = TABLE_SQUARENESS, .centre = {row.x, row.y, row.z}, .axis_a = AXIS_X,
                          .axis_b = axis_b}));
  }
  FigureBuilder builder;
  loft(builder, rings, TABLE_STEPS);
  return into_mesh(std::move(builder));
}

Mesh into_mesh(FigureBuilder builder) {
  const std::size_t count = builder.positions.size();
  std::vector<glm::vec3> sums(count, glm::vec3(0.0f));
  for (std::size_t t = 0; t + 2 < builder.indices.size(); t += 3) {
    const std::uint32_t a = builder.indices[t], b = builder.indices[t + 1], c = builder.indices[t + 2];
    // Checked before the positions are read through these indices.
    if (a >= count || b >= count || c >= count) fatal::end("figure mesh index out of range");
    // Left unnormalised: the cross product's length is twice the triangle's area, so large faces
    // weigh more in the shared normal.
    const glm::vec3 face = glm::cross(builder.positions[b] - builder.positions[a], builder.positions[c] - builder.positions[a]);
    sums[a] += face;
    sums[b] += face;
    sums[c] += face;
  }
  for (std::size_t v = 0; v < count; ++v) {
    // A vertex with no triangles, or whose faces cancel out, has a zero sum and an infinite
    // inverse; it keeps (0, 1, 0) instead of receiving NaN.
    const float inverse = 1.0f / std::sqrt(glm::dot(sums[v], sums[v]));
    builder.normals[v] = std::isfinite(inverse) && inverse > 0.0f ? sums[v] * inverse : PLACEHOLDER_NORMAL;
  }
  return {std::move(builder.positions), std::move(builder.normals), std::move(builder.uvs), std::move(builder.indices)};
}

}  // namespace figure
