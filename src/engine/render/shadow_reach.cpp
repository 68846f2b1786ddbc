#include "engine/render/shadow_reach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {
namespace {

// The slice's faces as corner places, each wound alike.
constexpr std::array<std::array<int, 4>, 6> kFaces = {{
    {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7},
}};

// A point that lies on a plane within this many metres counts as inside it.
constexpr float kOnPlane = 1e-4f;
// A box whose corners all lie this many metres beyond one of the slice's planes is out of it, the
// rounding of the clipping (and kOnPlane) far below that.
constexpr float kBeyond = 1e-2f;
// A box whose corners all lie this many metres inside every plane of the slice has no point within
// kOnPlane of a face along each axis (those lie within kOnPlane * sqrt(3) of the box), the rounding far
// below the difference.
constexpr float kWhollyInside = 1e-3f;

// A light box's widening against rounding, for each metre of its world coordinates and its extent:
// several times a float's relative step.
constexpr float kLightBoxRounding = 4e-6f;

std::array<glm::vec3, 8> corners_of(const WorldBox& box) {
  std::array<glm::vec3, 8> c;
  for (int i = 0; i < 8; ++i) {
    c[i] = glm::vec3(i & 1 ? box.high.x : box.low.x, i & 2 ? box.high.y : box.low.y, i & 4 ? box.high.z : box.low.z);
  }
  return c;
}

// Keeps the part of a convex polygon on the side of the plane where `inside` is at least 0.
template <class Inside>
void clip(std::vector<glm::vec3>& polygon, std::vector<glm::vec3>& spare, Inside&& inside) {
  spare.clear();
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const glm::vec3& a = polygon[i];
    const glm::vec3& b = polygon[(i + 1) % polygon.size()];
    const float da = inside(a), db = inside(b);
    if (da >= 0.0f) spare.push_back(a);
    if ((da >= 0.0f) != (db >= 0.0f)) spare.push_back(a + (b - a) * (da / (da - db)));
  }
  polygon.swap(spare);
}

float cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of `points` (sorted and thinned in place), counter-clockwise into `out` (points on its
// edges left out).
void hull(std::vector<glm::vec2>& points, std::vector<glm::vec2>& out) {
  std::sort(points.begin(), points.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) {
    out.assign(points.begin(), points.end());
    return;
  }
  out.resize(points.size() * 2);
  std::size_t k = 0;
  for (const glm::vec2 p : points) {
    while (k >= 2 && cross(out[k - 2], out[k - 1], p) <= 0.0f) --k;
    out[k++] = p;
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(out[k - 2], out[k - 1], points[i]) <= 0.0f) --k;
    out[k++] = points[i];
  }
  out.resize(k - 1);
}

}  // namespace

WorldBox light_box(const WorldBox& box, const glm::mat4& light_view) {
  // The placed centre and the half extent along each light axis span the eight placed corners exactly;
  // the widening covers what rounding may leave between the two ways of working them out (a placed
  // corner rounds by a step of the world coordinates' size), so the box never falls short of a corner.
  const glm::vec3 centre(light_view * glm::vec4((box.low + box.high) * 0.5f, 1.0f));
  const glm::vec3 half = (box.high - box.low) * 0.5f;
  glm::vec3 extent = glm::abs(glm::vec3(light_view[0])) * half.x + glm::abs(glm::vec3(light_view[1])) * half.y +
                     glm::abs(glm::vec3(light_view[2])) * half.z;
  const glm::vec3 size = glm::max(glm::abs(box.low), glm::abs(box.high));
  extent += (std::max({size.x, size.y, size.z}) + extent) * kLightBoxRounding;
  return {centre - extent, centre + extent};
}

Slice slice_of(const std::array<glm::vec3, 8>& corners) {
  Slice slice;
  slice.corners = corners;
  glm::vec3 middle(0.0f);
  for (const glm::vec3& c : corners) middle += c / 8.0f;
  // Newell's normal: a face squeezed to a point has none and bounds nothing.
  for (std::size_t f = 0; f < kFaces.size(); ++f) {
    glm::vec3 n(0.0f), on(0.0f);
    for (int i = 0; i < 4; ++i) {
      const glm::vec3 a = corners[kFaces[f][i]], b = corners[kFaces[f][(i + 1) % 4]];
      n += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
      on += a / 4.0f;
    }
    const float length = glm::length(n);
    if (length <= 0.0f) continue;
    n /= length;
    if (glm::dot(n, middle - on) < 0.0f) n = -n;
    slice.planes[f] = glm::vec4(n, -glm::dot(n, on));
  }
  return slice;
}

bool reach_of(const Slice& slice, const WorldBox& box, const glm::mat4& light_view, Reach& out, ReachScratch& scratch) {
  // A box wholly beyond one of the planes meets nothing of the slice: the clipping below would find no
  // point, at the cost of its lists. One whose corners all lie inside every plane by more than the
  // clipping's tolerance across the box's diagonal meets none of the slice's faces: its corners are
  // all the points there are.
  const std::array<glm::vec3, 8> corners = corners_of(box);
  bool inside = true;
  for (const glm::vec4& p : slice.planes) {
    if (glm::vec3(p) == glm::vec3(0.0f)) continue;
    float least = std::numeric_limits<float>::max(), most = -least;
    for (const glm::vec3& c : corners) {
      const float d = glm::dot(glm::vec3(p), c) + p.w;
      least = std::min(least, d);
      most = std::max(most, d);
    }
    if (most < -kBeyond) return false;
    inside = inside && least > kWhollyInside;
  }

  std::vector<glm::vec3>& points = scratch.points;
  points.clear();
  if (inside) {
    points.assign(corners.begin(), corners.end());
  } else {
    for (const auto& face : kFaces) {
      scratch.polygon.assign({slice.corners[face[0]], slice.corners[face[1]], slice.corners[face[2]], slice.corners[face[3]]});
      for (int axis = 0; axis < 3 && !scratch.polygon.empty(); ++axis) {
        clip(scratch.polygon, scratch.spare, [&](const glm::vec3& p) { return p[axis] - box.low[axis] + kOnPlane; });
        clip(scratch.polygon, scratch.spare, [&](const glm::vec3& p) { return box.high[axis] - p[axis] + kOnPlane; });
      }
      points.insert(points.end(), scratch.polygon.begin(), scratch.polygon.end());
    }
    for (const glm::vec3& c : corners) {
      if (std::all_of(slice.planes.begin(), slice.planes.end(),
                      [&](const glm::vec4& p) { return glm::dot(glm::vec3(p), c) + p.w >= -kOnPlane; })) {
        points.push_back(c);
      }
    }
  }
  if (points.empty()) return false;
  std::vector<glm::vec2>& across = scratch.across;
  across.clear();
  out.lowest = std::numeric_limits<float>::max();
  for (const glm::vec3& w : points) {
    const glm::vec3 p(light_view * glm::vec4(w, 1.0f));
    across.emplace_back(p.x, p.y);
    out.lowest = std::min(out.lowest, p.z);
  }
  hull(across, out.outline);
  return true;
}

namespace {

glm::vec4 outline_box(const std::vector<glm::vec2>& outline) {
  glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const glm::vec2 p : outline) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  return {low, high};
}

// may_shadow with the outline's box (low x y, high x y) at hand.
bool meets(const Reach& reach, const glm::vec4& box, glm::vec3 low, glm::vec3 high, float margin) {
  if (reach.outline.empty() || high.z + margin <= reach.lowest) return false;
  const glm::vec2 lo = glm::vec2(low) - margin, hi = glm::vec2(high) + margin;
  if (box.x > hi.x || box.z < lo.x || box.y > hi.y || box.w < lo.y) return false;
  // An edge of the outline with the whole footprint beyond it (on its outer side) parts them.
  const std::size_t n = reach.outline.size();
  for (std::size_t i = 0; n >= 2 && i < n; ++i) {
    const glm::vec2 a = reach.outline[i], b = reach.outline[(i + 1) % n];
    const glm::vec2 outward(b.y - a.y, a.x - b.x);
    // The footprint's corner least far along the outward normal.
    const glm::vec2 nearest(outward.x > 0.0f ? lo.x : hi.x, outward.y > 0.0f ? lo.y : hi.y);
    if (glm::dot(outward, nearest - a) > 0.0f) return false;
  }
  return true;
}

// The most cells an index has a side: a reach covers at most this many squared.
constexpr int kMostCells = 32;

// The cells of the index from `low` to `high` across the light, clamped to the grid. Monotonic in
// each bound, so a box and a footprint that overlap share the cell of their overlap's low corner.
glm::ivec4 cells_of(const ReachIndex& index, glm::vec2 low, glm::vec2 high) {
  const auto at = [&](glm::vec2 p) {
    const glm::vec2 c = glm::floor((p - index.origin) / index.cell);
    const glm::vec2 last(index.cells - 1);
    // Written so that a point that is not a number lands in the first cell.
    return glm::ivec2(c.x >= 0.0f ? std::min(c.x, last.x) : 0.0f, c.y >= 0.0f ? std::min(c.y, last.y) : 0.0f);
  };
  return {at(low), at(high)};
}

}  // namespace

bool may_shadow(const Reach& reach, glm::vec3 low, glm::vec3 high, float margin) {
  return meets(reach, outline_box(reach.outline), low, high, margin);
}

void index_reaches(std::span<const Reach> reaches, ReachIndex& index) {
  index.boxes.clear();
  index.spans.clear();
  index.starts.clear();
  index.entries.clear();
  index.cells = {0, 0};
  glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const Reach& r : reaches) {
    const glm::vec4 box = outline_box(r.outline);
    index.boxes.push_back(box);
    if (r.outline.empty()) continue;
    low = glm::min(low, glm::vec2(box.x, box.y));
    high = glm::max(high, glm::vec2(box.z, box.w));
  }
  if (!(low.x <= high.x && low.y <= high.y)) return;  // no outline: nothing can be shadowed
  const int side = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<float>(reaches.size())))), 1, kMostCells);
  index.cells = {side, side};
  index.origin = low;
  index.cell = glm::max((high - low) / static_cast<float>(side), glm::vec2(1e-6f));
  // Counted first, then filed: each cell's entries in the order of the reaches.
  index.starts.assign(static_cast<std::size_t>(side * side) + 1, 0u);
  for (std::size_t i = 0; i < reaches.size(); ++i) {
    const glm::vec4& box = index.boxes[i];
    const glm::ivec4 span = reaches[i].outline.empty() ? glm::ivec4(0, 0, -1, -1)
                                                       : cells_of(index, glm::vec2(box.x, box.y), glm::vec2(box.z, box.w));
    index.spans.push_back(span);
    for (int y = span.y; y <= span.w; ++y) {
      for (int x = span.x; x <= span.z; ++x) ++index.starts[static_cast<std::size_t>(y * side + x) + 1];
    }
  }
  for (std::size_t c = 1; c < index.starts.size(); ++c) index.starts[c] += index.starts[c - 1];
  index.entries.resize(index.starts.back());
  std::vector<std::uint32_t> next(index.starts.begin(), index.starts.end() - 1);
  for (std::size_t i = 0; i < reaches.size(); ++i) {
    const glm::ivec4& span = index.spans[i];
    for (int y = span.y; y <= span.w; ++y) {
      for (int x = span.x; x <= span.z; ++x) index.entries[next[static_cast<std::size_t>(y * side + x)]++] = static_cast<std::uint32_t>(i);
    }
  }
}

bool any_may_shadow(const ReachIndex& index, std::span<const Reach> reaches, glm::vec3 low, glm::vec3 high, float margin) {
  if (index.cells.x == 0) return false;
  const glm::ivec4 query = cells_of(index, glm::vec2(low) - margin, glm::vec2(high) + margin);
  for (int y = query.y; y <= query.w; ++y) {
    for (int x = query.x; x <= query.z; ++x) {
      const auto cell = static_cast<std::size_t>(y * index.cells.x + x);
      for (std::uint32_t e = index.starts[cell]; e < index.starts[cell + 1]; ++e) {
        const std::uint32_t r = index.entries[e];
        const glm::ivec4& span = index.spans[r];
        // A reach covering several of the footprint's cells is tested in the first of them only.
        if (x != std::max(query.x, span.x) || y != std::max(query.y, span.y)) continue;
        if (meets(reaches[r], index.boxes[r], low, high, margin)) return true;
      }
    }
  }
  return false;
}

}  // namespace render
