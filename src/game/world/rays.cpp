#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "game/world/arena.h"
#include "game/world/convert.h"
#include "game/world/fminmax.h"
#include "game/world/ray_filter.h"

namespace world {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float PARALLEL = 1e-7f;
constexpr float DOWNWARD = -0.00001f;

// Shortens [start, end] to the slab lo..hi of one axis; false when the ray misses it.
bool clip_slab(float o, float d, float lo, float hi, float& start, float& end) {
  if (std::fabs(d) < PARALLEL) return lo <= o && o <= hi;
  const float t1 = (lo - o) / d;
  const float t2 = (hi - o) / d;
  start = max_ignoring_nan(start, min_ignoring_nan(t1, t2));
  end = min_ignoring_nan(end, max_ignoring_nan(t1, t2));
  return !(start > end);
}

// Entry distance of a ray into a sphere, when it is ahead.
std::optional<float> sphere_entry(glm::vec3 origin, glm::vec3 direction, glm::vec3 centre, float r) {
  const glm::vec3 oc = origin - centre;
  const float b = glm::dot(direction, oc);
  const float k = glm::dot(oc, oc) - r * r;
  const float disc = b * b - k;
  if (!(disc >= 0.0f)) return std::nullopt;
  const float t = -b - std::sqrt(disc);
  if (!(t >= 0.0f)) return std::nullopt;
  return t;
}

// A ray's origin and direction as arrays, so that the edge tests pick axes by index cheaply.
struct AxisRay {
  float o[3];
  float d[3];
};

AxisRay axis_ray(glm::vec3 origin, glm::vec3 direction) {
  return {{origin.x, origin.y, origin.z}, {direction.x, direction.y, direction.z}};
}

// Entry distance into an infinite cylinder along axis a through (cu, cv) on the other two axes, accepted
// only where the point lies within lo..hi along a.
std::optional<float> edge_entry(const AxisRay& ray, int a, float cu, float cv, float r, float lo, float hi) {
  const int u = (a + 1) % 3;
  const int v = (a + 2) % 3;
  const float du = ray.d[u], dv = ray.d[v];
  const float q = du * du + dv * dv;
  if (q < 1e-12f) return std::nullopt;
  const float ou = ray.o[u] - cu, ov = ray.o[v] - cv;
  const float b = du * ou + dv * ov;
  const float k = ou * ou + ov * ov - r * r;
  const float disc = b * b - k * q;
  if (!(disc >= 0.0f)) return std::nullopt;
  const float t = (-b - std::sqrt(disc)) / q;
  if (!(t >= 0.0f)) return std::nullopt;
  const float along = ray.o[a] + ray.d[a] * t;
  if (!(lo <= along && along <= hi)) return std::nullopt;
  return t;
}

}  // namespace

float Ramp::top(float x) const { return y0 + (y1 - y0) * (x - x0) / max_ignoring_nan(x1 - x0, 0.0001f); }

std::optional<BoxSpan> ray_box_span(glm::vec3 origin, glm::vec3 direction, const ColliderBox& box) {
  float tmin = 0.0f;
  float tmax = INF;
  for (int a = 0; a < 3; ++a) {
    if (!clip_slab(origin[a], direction[a], box.min[a], box.max[a], tmin, tmax)) return std::nullopt;
  }
  if (!(tmax >= 0.0f)) return std::nullopt;
  return BoxSpan{tmin, tmax};
}

std::optional<float> ray_box_exit(glm::vec3 origin, glm::vec3 direction, const ColliderBox& box) {
  const std::optional<BoxSpan> span = ray_box_span(origin, direction, box);
  if (!span) return std::nullopt;
  return span->exit;
}

// The edge radius of a box: thin boxes stay sharp, everything else is rounded by at most 0.2.
static float edge_radius(const ColliderBox& box) {
  const glm::vec3 h = (box.max - box.min) / 2.0f;
  const float m = min_ignoring_nan(min_ignoring_nan(h.x, h.y), h.z);
  return m > 0.02f ? min_ignoring_nan(0.49f * m, 0.2f) : 0.0f;
}

// Whether the entry point p into the plain box lies on the flat part of its face, away from the rounded
// edges: the face is the one p is nearest to.
static bool flat_entry(const ColliderBox& box, glm::vec3 p, float r) {
  const float fx = min_ignoring_nan(p.x - box.min.x, box.max.x - p.x);
  const float fy = min_ignoring_nan(p.y - box.min.y, box.max.y - p.y);
  const float fz = min_ignoring_nan(p.z - box.min.z, box.max.z - p.z);
  const int face = (fy >= fx && fz >= fx) ? 0 : (fz >= fy ? 1 : 2);
  for (int a = 0; a < 3; ++a) {
    if (a == face) continue;
    if (!(box.min[a] + r <= p[a] && p[a] <= box.max[a] - r)) return false;
  }
  return true;
}

static glm::vec3 inner_corner(const ColliderBox& inner, int c) {
  return {(c & 1) ? inner.max.x : inner.min.x, (c & 2) ? inner.max.y : inner.min.y,
          (c & 4) ? inner.max.z : inner.min.z};
}

std::optional<float> ray_rounded_box(glm::vec3 origin, glm::vec3 direction, const ColliderBox& box) {
  const std::optional<BoxSpan> span = ray_box_span(origin, direction, box);
  if (!span || span->entry < 0.0f) return std::nullopt;
  const float r = edge_radius(box);
  if (r == 0.0f) return span->entry;

  const glm::vec3 p = origin + direction * span->entry;
  if (flat_entry(box, p, r)) return span->entry;

  // Edge or corner zone: the inner box, its eight corner spheres and its twelve edge cylinders.
  const ColliderBox inner{box.min + r, box.max - r, false};
  std::optional<float> best;
  const auto take = [&best](std::optional<float> t) {
    if (t && (!best || *t < *best)) best = t;
  };
  if (const std::optional<BoxSpan> s = ray_box_span(origin, direction, inner)) take(s->entry);
  for (int c = 0; c < 8; ++c) {
    take(sphere_entry(origin, direction, inner_corner(inner, c), r));
  }
  const AxisRay ray = axis_ray(origin, direction);
  const float lo[3] = {inner.min.x, inner.min.y, inner.min.z};
  const float hi[3] = {inner.max.x, inner.max.y, inner.max.z};
  for (int a = 0; a < 3; ++a) {
    const int u = (a + 1) % 3;
    const int v = (a + 2) % 3;
    for (int e = 0; e < 4; ++e) {
      const float cu = (e & 1) ? hi[u] : lo[u];
      const float cv = (e & 2) ? hi[v] : lo[v];
      take(edge_entry(ray, a, cu, cv, r, lo[a], hi[a]));
    }
  }
  return best;
}

// Past the inner box, whether a corner sphere or an edge cylinder is struck within the limit. The nearest
// hit lies within the limit exactly when one of the candidates does, so this stops at the first one
// within it instead of taking the minimum; the edges and the corner on the entry point's side go first,
// as most edge-zone rays strike one of them.
static bool edges_within(const ColliderBox& inner, float r, glm::vec3 origin, glm::vec3 direction, glm::vec3 p,
                         float max_distance) {
  const auto within = [max_distance](std::optional<float> t) { return t && *t < max_distance; };
  const AxisRay ray = axis_ray(origin, direction);
  const float lo[3] = {inner.min.x, inner.min.y, inner.min.z};
  const float hi[3] = {inner.max.x, inner.max.y, inner.max.z};
  const auto edge_struck = [&](int a, int e) {
    const int u = (a + 1) % 3;
    const int v = (a + 2) % 3;
    const float cu = (e & 1) ? hi[u] : lo[u];
    const float cv = (e & 2) ? hi[v] : lo[v];
    return within(edge_entry(ray, a, cu, cv, r, lo[a], hi[a]));
  };
  const auto sphere_struck = [&](int c) { return within(sphere_entry(origin, direction, inner_corner(inner, c), r)); };
  // The corner nearest the entry point, as bits of inner_corner, and the edge along each axis through it.
  const int near = (p.x + p.x > inner.min.x + inner.max.x ? 1 : 0) | (p.y + p.y > inner.min.y + inner.max.y ? 2 : 0) |
                   (p.z + p.z > inner.min.z + inner.max.z ? 4 : 0);
  const auto near_edge = [near](int a) { return ((near >> ((a + 1) % 3)) & 1) | (((near >> ((a + 2) % 3)) & 1) << 1); };
  for (int a = 0; a < 3; ++a) {
    if (edge_struck(a, near_edge(a))) return true;
  }
  if (sphere_struck(near)) return true;
  for (int a = 0; a < 3; ++a) {
    for (int e = 0; e < 4; ++e) {
      if (e != near_edge(a) && edge_struck(a, e)) return true;
    }
  }
  for (int c = 0; c < 8; ++c) {
    if (c != near && sphere_struck(c)) return true;
  }
  return false;
}

bool ray_rounded_box_within(const ColliderBox& box, glm::vec3 origin, glm::vec3 direction, float max_distance) {
  const std::optional<BoxSpan> span = ray_box_span(origin, direction, box);
  if (!span || span->entry < 0.0f) return false;
  const float r = edge_radius(box);
  if (r == 0.0f) return span->entry < max_distance;
  const glm::vec3 p = origin + direction * span->entry;
  if (flat_entry(box, p, r)) return span->entry < max_distance;
  const ColliderBox inner{box.min + r, box.max - r, false};
  if (const std::optional<BoxSpan> s = ray_box_span(origin, direction, inner); s && s->entry < max_distance) {
    return true;
  }
  return edges_within(inner, r, origin, direction, p, max_distance);
}

bool rounded_box_within_past_inner(const ColliderBox& box, float radius, glm::vec3 origin, glm::vec3 direction,
                                   float entry, float max_distance) {
  const glm::vec3 p = origin + direction * entry;
  if (flat_entry(box, p, radius)) return entry < max_distance;
  return edges_within(ColliderBox{box.min + radius, box.max - radius, false}, radius, origin, direction, p,
                      max_distance);
}

std::optional<float> ray_ramp(glm::vec3 origin, glm::vec3 direction, const Ramp& ramp, float limit) {
  // The ramp is the intersection of half-spaces n . p <= k; the segment [0, limit] is clipped by each.
  // The order of the clips does not change the result, so the cheap axis planes go first.
  float start = 0.0f;
  float end = limit;
  const auto clip = [&](float den, float num) {
    if (std::fabs(den) < PARALLEL) return num >= 0.0f;
    if (den > 0.0f) {
      end = min_ignoring_nan(end, num / den);
    } else {
      start = max_ignoring_nan(start, num / den);
    }
    return !(start > end);
  };
  if (!clip(-direction.x, -ramp.x0 + origin.x)) return std::nullopt;  // x >= x0
  if (!clip(direction.x, ramp.x1 - origin.x)) return std::nullopt;    // x <= x1
  if (!clip(-direction.z, -ramp.z0 + origin.z)) return std::nullopt;  // z >= z0
  if (!clip(direction.z, ramp.z1 - origin.z)) return std::nullopt;    // z <= z1
  if (!clip(-direction.y, origin.y)) return std::nullopt;             // y >= 0
  const float slope = (ramp.y1 - ramp.y0) / (ramp.x1 - ramp.x0);
  const float surface = ramp.y0 - slope * ramp.x0;  // top(x) = surface + slope * x
  // y <= surface + slope x
  if (!clip(direction.y - slope * direction.x, surface - (origin.y - slope * origin.x))) return std::nullopt;
  // a deck: y >= surface + slope x - thickness
  if (ramp.kind == RAMP_DECK &&
      !clip(slope * direction.x - direction.y, (ramp.thickness - surface) - (slope * origin.x - origin.y))) {
    return std::nullopt;
  }
  if (end >= 0.0f && start <= limit) return start;
  return std::nullopt;
}

HeightField HeightField::borrow(const std::vector<float>& heights, std::uint32_t n, float origin, float cell) {
  return HeightField{std::shared_ptr<const std::vector<float>>(std::shared_ptr<void>(), &heights), n, origin, cell};
}

float HeightField::height_at(float x, float z) const {
  const float last = static_cast<float>(n - 1);
  const auto grid_coord = [&](float w) {
    const float u = (w - origin) / cell;
    if (std::isnan(u)) return 0.0f;
    return std::clamp(u, 0.0f, last);
  };
  const float u = grid_coord(x);
  const float v = grid_coord(z);
  const std::uint32_t i = std::min(saturating_u32(std::floor(u)), n - 2);
  const std::uint32_t j = std::min(saturating_u32(std::floor(v)), n - 2);
  const float fu = u - static_cast<float>(i);
  const float fv = v - static_cast<float>(j);
  const float h00 = sample(i, j), h10 = sample(i + 1, j), h01 = sample(i, j + 1), h11 = sample(i + 1, j + 1);
  if (fu + fv <= 1.0f) return h00 + fu * (h10 - h00) + fv * (h01 - h00);
  return h11 + (1.0f - fu) * (h01 - h11) + (1.0f - fv) * (h10 - h11);
}

namespace {

// Distance along the ray to the plane of a triangle, accepted within the cell's stretch and inside the
// triangle (with the grid's tolerances); `upper` picks the triangle on the far side of the diagonal.
std::optional<float> cell_triangle(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b, glm::vec3 c, bool upper,
                                   float cell_start, float cell_end, float max_distance, float x0, float z0,
                                   float cell) {
  const glm::vec3 normal = glm::cross(b - a, c - a);
  const float den = glm::dot(normal, d);
  if (std::fabs(den) < 1e-8f) return std::nullopt;
  const float t = glm::dot(normal, a - o) / den;
  if (!(t >= cell_start - 0.0001f && t <= cell_end + 0.0001f && t < max_distance)) return std::nullopt;
  const float u = (o.x + d.x * t - x0) / cell;
  const float v = (o.z + d.z * t - z0) / cell;
  if (!(u >= -0.0001f && u <= 1.0001f && v >= -0.0001f && v <= 1.0001f)) return std::nullopt;
  if (upper ? !(u + v >= 0.9999f) : !(u + v <= 1.0001f)) return std::nullopt;
  return max_ignoring_nan(t, 0.0f);
}

}  // namespace

std::optional<float> HeightField::ray_hit(glm::vec3 o, glm::vec3 d, float max_distance) const {
  const float lo = origin;
  const float hi = origin + static_cast<float>(n - 1) * cell;
  float start = 0.0f;
  float end = max_distance;
  if (!clip_slab(o.x, d.x, lo, hi, start, end)) return std::nullopt;
  if (!clip_slab(o.z, d.z, lo, hi, start, end)) return std::nullopt;
  if (start > end || end < 0.0f) return std::nullopt;

  const glm::vec3 s = o + d * start;
  if (height_at(s.x, s.z) - 0.001f > s.y) return start;

  const std::int32_t last_cell = static_cast<std::int32_t>(n) - 2;
  std::int32_t i = std::clamp(saturating_i32(std::floor((s.x - origin) / cell)), 0, last_cell);
  std::int32_t j = std::clamp(saturating_i32(std::floor((s.z - origin) / cell)), 0, last_cell);
  const std::int32_t step_i = d.x > 0.0f ? 1 : -1;
  const std::int32_t step_j = d.z > 0.0f ? 1 : -1;
  const auto first_boundary = [&](std::int32_t index, float od, float dd) {
    if (std::fabs(dd) < PARALLEL) return INF;
    const float b = (static_cast<float>(index + (dd > 0.0f ? 1 : 0)) * cell + origin - od) / dd;
    return max_ignoring_nan(b, start);
  };
  float next_x = first_boundary(i, o.x, d.x);
  float next_z = first_boundary(j, o.z, d.z);
  const float delta_x = std::fabs(d.x) < PARALLEL ? INF : cell / std::fabs(d.x);
  const float delta_z = std::fabs(d.z) < PARALLEL ? INF : cell / std::fabs(d.z);

  float cell_start = start;
  const std::uint32_t max_cells = 2 * n + 4;
  for (std::uint32_t visited = 0; visited < max_cells && i >= 0 && i <= last_cell && j >= 0 && j <= last_cell;
       ++visited) {
    const float cell_end = min_ignoring_nan(end, min_ignoring_nan(next_x, next_z));
    const float x0 = origin + static_cast<float>(i) * cell;
    const float z0 = origin + static_cast<float>(j) * cell;
    const auto ui = static_cast<std::uint32_t>(i), uj = static_cast<std::uint32_t>(j);
    const glm::vec3 p00(x0, sample(ui, uj), z0);
    const glm::vec3 p10(x0 + cell, sample(ui + 1, uj), z0);
    const glm::vec3 p01(x0, sample(ui, uj + 1), z0 + cell);
    const glm::vec3 p11(x0 + cell, sample(ui + 1, uj + 1), z0 + cell);
    // A ray that stays clearly above every corner of the cell over its stretch cannot meet either
    // triangle there (the margin covers the triangles' acceptance tolerances).
    const float top = std::max(std::max(p00.y, p10.y), std::max(p01.y, p11.y));
    const float bottom = std::min(std::min(p00.y, p10.y), std::min(p01.y, p11.y));
    const float ray_low = std::min(o.y + d.y * (cell_start - 0.0001f), o.y + d.y * (cell_end + 0.0001f));
    if (!(ray_low > top + 0.05f + (top - bottom) * 0.001f)) {
      const std::optional<float> ta =
          cell_triangle(o, d, p00, p10, p01, false, cell_start, cell_end, max_distance, x0, z0, cell);
      const std::optional<float> tb =
          cell_triangle(o, d, p10, p11, p01, true, cell_start, cell_end, max_distance, x0, z0, cell);
      if (ta || tb) {
        if (ta && tb) return min_ignoring_nan(*ta, *tb);
        return ta ? ta : tb;
      }
    }
    if (cell_end >= end) return std::nullopt;
    const bool step_x = next_x <= cell_end;
    const bool step_z = next_z <= cell_end;
    if (step_x) {
      i += step_i;
      next_x += delta_x;
    }
    if (step_z) {
      j += step_j;
      next_z += delta_z;
    }
    cell_start = cell_end;
  }
  return std::nullopt;
}

namespace {

// Calls visit(ramp) for each ramp, in list order, whose bounds (footprint from the ground plane to the
// higher end) the ray may meet within the limit. The bounds are tested 64 at a time into a bit mask, so
// the many misses cost no mispredicted branches.
template <class Visit>
void for_each_ramp_near(const RayFilter& filter, const std::vector<Ramp>& ramps, float limit, Visit&& visit) {
  for (std::size_t first = 0; first < ramps.size(); first += 64) {
    const std::size_t count = std::min<std::size_t>(64, ramps.size() - first);
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const Ramp& r = ramps[first + k];
      const bool near = filter.may_hit({r.x0, 0.0f, r.z0}, {r.x1, std::max(r.y0, r.y1), r.z1}, limit);
      mask |= std::uint64_t{near} << k;
    }
    while (mask != 0) {
      const int k = std::countr_zero(mask);
      mask &= mask - 1;
      if (!visit(ramps[first + static_cast<std::size_t>(k)])) return;
    }
  }
}

}  // namespace

float Arena::terrain_height(float x, float z) const { return terrain ? terrain->height_at(x, z) : 0.0f; }

bool Arena::in_hole(glm::vec3 point) const {
  for (const HoleRect& h : holes) {
    if (h.min_x <= point.x && point.x <= h.max_x && h.min_z <= point.z && point.z <= h.max_z) return true;
  }
  return false;
}

std::optional<float> Arena::ray_cast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                     bool include_pass_through) const {
  return ray_probe().cast(origin, direction, max_distance, include_pass_through);
}

std::optional<float> RayProbe::cast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                    bool include_pass_through) const {
  const std::vector<ColliderBox>& boxes = arena->boxes;
  const std::vector<Ramp>& ramps = arena->ramps;
  const std::optional<HeightField>& terrain = arena->terrain;
  float best = max_distance;
  bool hit = false;
  const RayFilter filter(origin, direction);
  if (grid) {
    if (const std::optional<float> t =
            grid->march_ray(boxes, origin, direction, best, include_pass_through, false)) {
      best = *t;
      hit = true;
    }
  } else {
    for (const ColliderBox& box : boxes) {
      if (box.pass_through && !include_pass_through) continue;
      if (!filter.may_hit(box.min, box.max, best)) continue;
      const std::optional<float> t = ray_rounded_box(origin, direction, box);
      if (t && *t >= 0.0f && *t < best) {
        best = *t;
        hit = true;
      }
    }
  }
  // Filtering against the best distance so far is safe: it only shrinks as ramps are taken.
  for_each_ramp_near(filter, ramps, best, [&](const Ramp& ramp) {
    if (const std::optional<float> t = ray_ramp(origin, direction, ramp, best)) {
      best = *t;
      hit = true;
    }
    return true;
  });
  if (terrain) {
    if (const std::optional<float> t = terrain->ray_hit(origin, direction, best)) return t;
  } else if (direction.y < DOWNWARD) {
    const float t = -origin.y / direction.y;
    if (t >= 0.0f && t < best) {
      best = t;
      hit = true;
    }
  }
  if (hit) return best;
  return std::nullopt;
}

bool Arena::ray_blocked(glm::vec3 origin, glm::vec3 direction, float max_distance) const {
  return ray_probe().blocked(origin, direction, max_distance);
}

RayProbe Arena::ray_probe() const { return RayProbe{this, valid_box_grid()}; }

bool RayProbe::blocked(glm::vec3 origin, glm::vec3 direction, float max_distance) const {
  const std::vector<ColliderBox>& boxes = arena->boxes;
  const std::vector<Ramp>& ramps = arena->ramps;
  const std::optional<HeightField>& terrain = arena->terrain;
  const RayFilter filter(origin, direction);
  if (grid) {
    if (grid->march_ray(boxes, origin, direction, max_distance, true, true)) return true;
  } else {
    for (const ColliderBox& box : boxes) {
      if (!filter.may_hit(box.min, box.max, max_distance)) continue;
      if (ray_rounded_box_within(box, origin, direction, max_distance)) return true;
    }
  }
  bool ramp_hit = false;
  for_each_ramp_near(filter, ramps, max_distance, [&](const Ramp& ramp) {
    ramp_hit = ray_ramp(origin, direction, ramp, max_distance).has_value();
    return !ramp_hit;
  });
  if (ramp_hit) return true;
  if (terrain) {
    const std::optional<float> t = terrain->ray_hit(origin, direction, max_distance);
    return t && *t < max_distance;
  }
  if (direction.y < DOWNWARD) {
    const float t = -origin.y / direction.y;
    return t >= 0.0f && t < max_distance;
  }
  return false;
}

ShotTrace Arena::trace_shot(glm::vec3 origin, glm::vec3 direction, float max_distance) const {
  ShotTrace trace;
  const std::optional<float> solid = ray_cast(origin, direction, max_distance, false);
  trace.hit = solid.has_value();
  float stop = solid ? *solid : max_distance;

  // Crossings of thin cover, in ascending box order, then stably by entry.
  struct Crossing {
    float entry, exit;
  };
  std::vector<Crossing> crossings;
  const RayFilter filter(origin, direction);
  const auto cross = [&](const ColliderBox& box) {
    if (!box.pass_through || !filter.may_hit(box.min, box.max, stop)) return;
    const std::optional<float> entry = ray_rounded_box(origin, direction, box);
    const std::optional<float> exit = ray_box_exit(origin, direction, box);
    if (entry && exit && *entry < stop) crossings.push_back({*entry, max_ignoring_nan(*exit, *entry)});
  };
  if (const BoxGrid* grid = valid_box_grid()) {
    for (std::uint32_t i : grid->pass_boxes) cross(boxes[i]);
  } else {
    for (const ColliderBox& box : boxes) cross(box);
  }
  std::stable_sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
    return std::strong_order(a.entry, b.entry) < 0;
  });
  for (std::size_t k = 0; k < crossings.size() && k < 3; ++k) {
    if (!(crossings[k].entry < stop)) break;
    if (k == 2) {
      stop = crossings[k].entry;
      trace.hit = true;
      break;
    }
    trace.spans.push_back({crossings[k].entry, min_ignoring_nan(crossings[k].exit, stop)});
  }
  trace.distance = stop;
  return trace;
}

}  // namespace world
