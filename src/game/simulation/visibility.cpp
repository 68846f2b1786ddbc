#include "game/simulation/visibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "game/world/ray_filter.h"

namespace visibility {

namespace {

using simulation::Fighter;

constexpr float HEAD_STANDING = 1.66f;
constexpr float HEAD_CROUCHED = 1.12f;
constexpr float LOW_POINT = 0.5f;
constexpr std::array<float, 6> PROBE_DISTANCES{0.6f, 0.85f, 1.1f, 1.35f, 1.6f, 1.85f};
constexpr float BODY_HALF_WIDTH = 0.38f;
constexpr float BODY_BOTTOM = 0.02f;
constexpr float BODY_TOP_STANDING = 1.85f;
constexpr float BODY_TOP_CROUCHED = 1.31f;
constexpr glm::vec3 FIGHTER_GROW{0.72f, 0.5f, 0.72f};
constexpr float POINT_HALF = 0.45f;
constexpr glm::vec3 POINT_GROW{0.25f, 0.25f, 0.25f};
constexpr float DECK_MARGIN = 0.05f;
constexpr float FACE_STEP = 0.15f;
constexpr float SAME_POINT = 0.01f;
constexpr float TOUCHING = 1e-4f;

float len(glm::vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

world::ColliderBox box_of(glm::vec3 min, glm::vec3 max) { return world::ColliderBox{min, max, false}; }

// Whether a box can touch anything inside the bounds (touching counts). A line between two points lies
// inside their bounds, so a box outside them cannot block it: checking this first skips the exact test.
bool box_touches(const world::ColliderBox& b, glm::vec3 lo, glm::vec3 hi) {
  return !(b.max.x < lo.x || b.min.x > hi.x || b.max.y < lo.y || b.min.y > hi.y || b.max.z < lo.z || b.min.z > hi.z);
}

// Entry of a ray into a plain box within [0, limit), or none: the slab test of the arena's rays.
std::optional<float> slab_entry(glm::vec3 lo, glm::vec3 hi, glm::vec3 o, glm::vec3 d) {
  float start = 0.0f;
  float end = std::numeric_limits<float>::infinity();
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(d[a]) < 1e-7f) {
      if (!(lo[a] <= o[a] && o[a] <= hi[a])) return std::nullopt;
      continue;
    }
    float t1 = (lo[a] - o[a]) / d[a];
    float t2 = (hi[a] - o[a]) / d[a];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > start) start = t1;
    if (t2 < end) end = t2;
    if (start > end) return std::nullopt;
  }
  if (!(end >= 0.0f)) return std::nullopt;
  return start;
}

// What the rounded-edge test of one local box needs besides the box, worked out once per test.
struct EdgeZone {
  float radius = 0.0f;
  glm::vec3 inner_min{0.0f};
  glm::vec3 inner_max{0.0f};
};

EdgeZone edge_zone(const world::ColliderBox& b) {
  const glm::vec3 h = (b.max - b.min) * 0.5f;
  const float m = std::fmin(std::fmin(h.x, h.y), h.z);
  const float r = m > 0.02f ? std::fmin(0.49f * m, 0.2f) : 0.0f;
  return {r, b.min + r, b.max - r};
}

// Whether the rounded box is struck before `limit`. The rounded box lies between the plain box and the
// plain box shrunk by its edge radius, so those two settle most rays without the edge and corner tests.
bool rounded_box_before(const world::ColliderBox& b, const EdgeZone& zone, glm::vec3 o, glm::vec3 d, float limit) {
  const auto outer = slab_entry(b.min, b.max, o, d);
  if (!outer || !(*outer < limit)) return false;
  if (zone.radius == 0.0f) return true;
  if (const auto inner = slab_entry(zone.inner_min, zone.inner_max, o, d); inner && *inner < limit) return true;
  return world::rounded_box_within_past_inner(b, zone.radius, o, d, *outer, limit);
}

// The line from the eye to one point. The filter is a cheap conservative reject in front of the exact
// box test: whatever it turns away the exact test would not hit before the point either.
struct SightLine {
  glm::vec3 dir{0.0f};
  float length = 0.0f;
  glm::vec3 lo{0.0f};  // bounds of the eye and the point
  glm::vec3 hi{0.0f};
  world::RayFilter filter;

  SightLine() = default;
  SightLine(glm::vec3 eye, glm::vec3 point)
      : length(len(point - eye)), lo(glm::min(eye, point)), hi(glm::max(eye, point)) {
    if (length >= TOUCHING) {
      dir = (point - eye) / length;
      filter = world::RayFilter(eye, dir);
    }
  }

  bool meets(const world::ColliderBox& b, const EdgeZone& zone, glm::vec3 eye) const {
    return filter.may_hit(b.min, b.max, length) && rounded_box_before(b, zone, eye, dir, length);
  }
};

// The arena's blocked-line rule over the local arena: boxes (thin cover too), ramps, then the terrain or
// the ground plane. Boxes away from the line are skipped before the exact test.
bool line_blocked_past_boxes(const world::Arena& local, glm::vec3 from, glm::vec3 dir, float max_distance) {
  for (const world::Ramp& r : local.ramps) {
    if (world::ray_ramp(from, dir, r, max_distance)) return true;
  }
  if (local.terrain) {
    const auto t = local.terrain->ray_hit(from, dir, max_distance);
    return t && *t < max_distance;
  }
  if (dir.y < -0.00001f) {
    const float t = -from.y / dir.y;
    return t >= 0.0f && t < max_distance;
  }
  return false;
}

VisibilityBody finish(const world::Arena& arena, VisibilityBody body, glm::vec3 keep_min, glm::vec3 keep_max,
                      glm::vec3 grow) {
  const world::ColliderBox keep = box_of(keep_min, keep_max);
  world::ColliderBox query = box_of(keep_min - glm::vec3(grow.x, 0.0f, grow.z), keep_max + grow);
  bool cramped = false;
  const glm::vec3 region_min = query.min;
  const glm::vec3 region_max = query.max;
  arena.for_each_box_near(region_min, region_max,
                          [&](const world::ColliderBox& box) { world::fit_clear_of_box(query, keep, cramped, box); });
  for (const world::Ramp& ramp : arena.ramps) {
    if (ramp.kind != world::RAMP_DECK) continue;
    if (ramp.x1 < query.min.x || ramp.x0 > query.max.x || ramp.z1 < query.min.z || ramp.z0 > query.max.z) continue;
    const float lo = std::max(ramp.x0, query.min.x);
    const float hi = std::min(ramp.x1, query.max.x);
    const float top_lo = ramp.top(lo);
    const float top_hi = ramp.top(hi);
    const float under_lo = std::fmax(top_lo - ramp.thickness, 0.0f);
    const float under_hi = std::fmax(top_hi - ramp.thickness, 0.0f);
    const float higher_top = std::fmax(top_lo, top_hi);
    const float lower_under = std::fmin(under_lo, under_hi);
    if (query.min.y >= higher_top || lower_under >= query.max.y) continue;
    if (lower_under >= keep.max.y) {
      query.max.y = std::fmax(lower_under - DECK_MARGIN, keep.max.y);
    } else {
      cramped = true;
    }
  }
  body.box_min = query.min;
  body.box_max = query.max;
  body.cramped = cramped ? 1 : 0;
  return body;
}

// How far beyond a sweep's bounds a box or ramp is still kept for it: more than the widening and the
// margins of the ray filter, so that nothing a sweep could stop at is left out.
constexpr float SWEEP_REACH = 0.1f;

// The boxes and ramps of `local` that a sweep from the body's anchor to any of its samples (its points and
// its box) can reach. A cramped body sweeps every sample toward its anchor; over this short list those
// sweeps stop exactly where they stop over the whole local arena. None when the body is not finite.
std::optional<world::Arena> sweep_arena(const world::Arena& local, const VisibilityBody& body) {
  glm::vec3 lo = glm::min(body.anchor, body.box_min);
  glm::vec3 hi = glm::max(body.anchor, body.box_max);
  for (const glm::vec3& p : body.points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return std::nullopt;
  }
  lo -= glm::vec3(SWEEP_REACH);
  hi += glm::vec3(SWEEP_REACH);
  world::Arena out;
  out.hx = local.hx;
  out.hz = local.hz;
  out.terrain = local.terrain;
  for (const world::ColliderBox& b : local.boxes) {
    if (hi.x >= b.min.x && b.max.x >= lo.x && hi.y >= b.min.y && b.max.y >= lo.y && hi.z >= b.min.z &&
        b.max.z >= lo.z) {
      out.boxes.push_back(b);
    }
  }
  for (const world::Ramp& r : local.ramps) {
    // The bounds the ray filter uses for a ramp: its footprint from the ground to its top.
    if (hi.x >= r.x0 && r.x1 >= lo.x && hi.y >= 0.0f && std::fmax(r.y0, r.y1) >= lo.y && hi.z >= r.z0 &&
        r.z1 >= lo.z) {
      out.ramps.push_back(r);
    }
  }
  return out;
}

// One test of a pair: the local arena around it, the shared budget, and working buffers reused from face
// to face so that the inner loops allocate nothing.
struct Test {
  world::Arena local;
  std::vector<EdgeZone> zones;  // one per local box
  std::uint64_t line_cost = 1;
  WorkBudget budget;
  glm::vec3 eye{0.0f};

  // Candidate box lists of the face regions: all boxes first, then one kept list per open region, each
  // dropped when its region returns.
  std::vector<std::uint32_t> candidates;
  // The face being sampled: its grid coordinates, answers per vertex (-1 untested, 0 hidden, 1 seen) and,
  // since regions share their corners, whether the line to a vertex meets a box (-1 untested, 0 clear,
  // 1 blocked), so that each line and box is tested once per face.
  std::vector<float> coord_a;
  std::vector<float> coord_b;
  std::vector<glm::vec3> points;
  std::vector<std::int8_t> vertex_seen;
  std::vector<std::int8_t> line_meets_box;
  std::vector<SightLine> lines;
  std::vector<std::uint8_t> line_ready;

  // The sweeps of the cramped body last sampled, over its short list (see sweep_arena).
  std::optional<world::Arena> sweeper;
  const VisibilityBody* swept = nullptr;

  void set_local(world::Arena arena) {
    local = std::move(arena);
    sweeper.reset();
    swept = nullptr;
    zones.clear();
    zones.reserve(local.boxes.size());
    for (const world::ColliderBox& b : local.boxes) zones.push_back(edge_zone(b));
    line_cost = local.boxes.size() + local.ramps.size() + 1;
    candidates.resize(local.boxes.size());
    for (std::uint32_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
  }

  // Spends work; false when the budget ran out (the pending sample then answers by `strict`).
  bool charge(std::uint64_t units) {
    if (units > budget.remaining) {
      budget.remaining = 0;
      return false;
    }
    budget.remaining -= units;
    return true;
  }

  bool line_clear(glm::vec3 to) const {
    const SightLine line(eye, to);
    if (line.length < TOUCHING) return true;
    for (std::size_t i = 0; i < local.boxes.size(); ++i) {
      const world::ColliderBox& b = local.boxes[i];
      if (box_touches(b, line.lo, line.hi) && line.meets(b, zones[i], eye)) return false;
    }
    return !line_blocked_past_boxes(local, eye, line.dir, line.length);
  }

  bool sample_seen(const VisibilityBody& body, glm::vec3 s) {
    if (!charge(line_cost * (body.cramped ? 2 : 1))) return budget.strict == 0;
    if (body.cramped) s = sweep_toward_anchor(body, s);
    return line_clear(s);
  }

  glm::vec3 sweep_toward_anchor(const VisibilityBody& body, glm::vec3 s) {
    if (swept != &body) {
      sweeper = sweep_arena(local, body);
      swept = &body;
    }
    return sweeper ? sweeper->sweep_to(body.anchor, s) : local.sweep_to(body.anchor, s);
  }
};

struct Face {
  int axis = 0;
  float value = 0.0f;
  int a = 1;
  int b = 2;
  std::uint32_t na = 1;
  std::uint32_t nb = 1;

  std::uint32_t vertex(std::uint32_t j, std::uint32_t k) const { return j * (nb + 1) + k; }
};

std::uint32_t divisions(float extent) {
  const float n = std::ceil(extent / FACE_STEP);
  return n > 1.0f ? static_cast<std::uint32_t>(std::fmin(n, 100000.0f)) : 1u;
}

glm::vec3 face_point(const Test& test, const Face& face, std::uint32_t j, std::uint32_t k) {
  return test.points[face.vertex(j, k)];
}

// The face's grid vertices row by row: the face value on its axis, the j-th value of a and k-th of b.
void grid_points(const Face& face, const std::vector<float>& along_a, const std::vector<float>& along_b,
                 std::vector<glm::vec3>& out) {
  out.resize(std::size_t{face.na + 1} * (face.nb + 1));
  glm::vec3* p = out.data();
  for (std::uint32_t j = 0; j <= face.na; ++j) {
    for (std::uint32_t k = 0; k <= face.nb; ++k) {
      // a = axis + 1 and b = axis + 2, both modulo 3.
      switch (face.axis) {
        case 0: *p++ = glm::vec3(face.value, along_a[j], along_b[k]); break;
        case 1: *p++ = glm::vec3(along_b[k], face.value, along_a[j]); break;
        default: *p++ = glm::vec3(along_a[j], along_b[k], face.value); break;
      }
    }
  }
}

const SightLine& line_to(Test& test, const Face& face, std::uint32_t j, std::uint32_t k) {
  const std::uint32_t v = face.vertex(j, k);
  if (test.line_ready[v] == 0) {
    test.lines[v] = SightLine(test.eye, face_point(test, face, j, k));
    test.line_ready[v] = 1;
  }
  return test.lines[v];
}

bool corner_seen(Test& test, const Face& face, std::uint32_t j, std::uint32_t k) {
  const std::uint32_t vertex = face.vertex(j, k);
  std::int8_t& cached = test.vertex_seen[vertex];
  if (cached >= 0) return cached == 1;
  if (!test.charge(test.line_cost)) return test.budget.strict == 0;
  const SightLine& line = line_to(test, face, j, k);
  if (line.length < TOUCHING) {
    cached = 1;
    return true;
  }
  const std::size_t box_count = test.local.boxes.size();
  std::int8_t* const known = &test.line_meets_box[std::size_t{vertex} * box_count];
  bool blocked = false;
  for (std::size_t i = 0; i < box_count && !blocked; ++i) {
    if (known[i] < 0) {
      const world::ColliderBox& box = test.local.boxes[i];
      known[i] = box_touches(box, line.lo, line.hi) && line.meets(box, test.zones[i], test.eye) ? 1 : 0;
    }
    blocked = known[i] == 1;
  }
  if (!blocked) blocked = line_blocked_past_boxes(test.local, test.eye, line.dir, line.length);
  cached = blocked ? 0 : 1;
  return cached == 1;
}

// The region's candidate boxes are test.candidates[first, last).
bool region_seen(Test& test, const Face& face, std::uint32_t j0, std::uint32_t j1, std::uint32_t k0,
                 std::uint32_t k1, std::size_t first, std::size_t last) {
  if (!test.charge(4 * (last - first))) return test.budget.strict == 0;
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> vertices{
      std::pair{j0, k0}, std::pair{j0, k1}, std::pair{j1, k0}, std::pair{j1, k1}};
  glm::vec3 lo = test.eye;
  glm::vec3 hi = test.eye;
  for (const auto& [j, k] : vertices) {
    const glm::vec3 c = face_point(test, face, j, k);
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  const std::size_t box_count = test.local.boxes.size();
  const std::size_t kept_first = test.candidates.size();
  for (std::size_t i = first; i < last; ++i) {
    const std::uint32_t index = test.candidates[i];
    const world::ColliderBox& box = test.local.boxes[index];
    if (!box_touches(box, lo, hi)) continue;  // blocks none of the four lines
    int blocked = 0;
    for (const auto& [j, k] : vertices) {
      std::int8_t& known = test.line_meets_box[std::size_t{face.vertex(j, k)} * box_count + index];
      if (known < 0) {
        const SightLine& line = line_to(test, face, j, k);
        known = line.length >= TOUCHING && line.meets(box, test.zones[index], test.eye) ? 1 : 0;
      }
      blocked += known;
    }
    if (blocked == 4) {
      test.candidates.resize(kept_first);
      return false;
    }
    if (blocked > 0) test.candidates.push_back(index);
  }
  const std::size_t kept_last = test.candidates.size();
  const std::uint32_t span_j = j1 - j0;
  const std::uint32_t span_k = k1 - k0;
  bool seen = false;
  if (span_j > 1 || span_k > 1) {
    if (span_j >= span_k) {
      const std::uint32_t mid = j0 + span_j / 2;
      seen = region_seen(test, face, j0, mid, k0, k1, kept_first, kept_last) ||
             region_seen(test, face, mid, j1, k0, k1, kept_first, kept_last);
    } else {
      const std::uint32_t mid = k0 + span_k / 2;
      seen = region_seen(test, face, j0, j1, k0, mid, kept_first, kept_last) ||
             region_seen(test, face, j0, j1, mid, k1, kept_first, kept_last);
    }
  } else {
    seen = corner_seen(test, face, j0, k0) || corner_seen(test, face, j0, k1) || corner_seen(test, face, j1, k0) ||
           corner_seen(test, face, j1, k1);
  }
  test.candidates.resize(kept_first);
  return seen;
}

bool body_seen_from(Test& test, const VisibilityBody& body, glm::vec3 eye) {
  test.eye = eye;
  for (const glm::vec3& p : body.points) {
    if (test.sample_seen(body, p)) return true;
  }
  const glm::vec3 extent = body.box_max - body.box_min;
  for (int i = 0; i < 3; ++i) {
    for (int side = 0; side < 2; ++side) {
      const bool faces = side == 0 ? body.box_min[i] > eye[i] : eye[i] > body.box_max[i];
      if (!faces) continue;
      Face face;
      face.axis = i;
      face.value = side == 0 ? body.box_min[i] : body.box_max[i];
      face.a = (i + 1) % 3;
      face.b = (i + 2) % 3;
      face.na = divisions(extent[face.a]);
      face.nb = divisions(extent[face.b]);
      test.coord_a.resize(face.na + 1);
      for (std::uint32_t j = 0; j <= face.na; ++j) {
        test.coord_a[j] = body.box_min[face.a] + extent[face.a] * static_cast<float>(j) / static_cast<float>(face.na);
      }
      test.coord_b.resize(face.nb + 1);
      for (std::uint32_t k = 0; k <= face.nb; ++k) {
        test.coord_b[k] = body.box_min[face.b] + extent[face.b] * static_cast<float>(k) / static_cast<float>(face.nb);
      }
      grid_points(face, test.coord_a, test.coord_b, test.points);
      if (body.cramped != 0) {
        for (std::uint32_t j = 0; j <= face.na; ++j) {
          for (std::uint32_t k = 0; k <= face.nb; ++k) {
            if (test.sample_seen(body, face_point(test, face, j, k))) return true;
          }
        }
      } else {
        const std::size_t vertices = std::size_t{face.na + 1} * (face.nb + 1);
        test.vertex_seen.assign(vertices, -1);
        test.line_meets_box.assign(vertices * test.local.boxes.size(), -1);
        test.lines.resize(vertices);
        test.line_ready.assign(vertices, 0);
        if (region_seen(test, face, 0, face.na, 0, face.nb, 0, test.local.boxes.size())) return true;
      }
    }
  }
  return false;
}

void grow_to(glm::vec3& lo, glm::vec3& hi, glm::vec3 p) {
  lo = glm::min(lo, p);
  hi = glm::max(hi, p);
}

world::Arena local_arena(const world::Arena& arena, glm::vec3 lo, glm::vec3 hi) {
  world::Arena local;
  local.hx = arena.hx;
  local.hz = arena.hz;
  local.terrain = arena.terrain;
  arena.collect_boxes_overlapping(lo, hi, local.boxes);
  if (hi.y >= 0.0f) {
    for (const world::Ramp& r : arena.ramps) {
      if (r.x1 < lo.x || r.x0 > hi.x || r.z1 < lo.z || r.z0 > hi.z) continue;
      if (std::fmax(r.y0, r.y1) < lo.y) continue;
      local.ramps.push_back(r);
    }
  }
  return local;
}

}  // namespace

VisibilityBody fighter_body(const world::Arena& arena, const Fighter& f, glm::vec3 offset) {
  const glm::vec3 p = f.feet + offset;
  const float chest = simulation::chest_height(f.crouched);
  VisibilityBody body;
  body.anchor = arena.sweep_to(f.feet + glm::vec3(0.0f, chest, 0.0f), p + glm::vec3(0.0f, chest, 0.0f));
  const glm::vec3 eye = arena.sweep_to(body.anchor, p + glm::vec3(0.0f, simulation::eye_height(f.crouched), 0.0f));
  const float head = f.crouched ? HEAD_CROUCHED : HEAD_STANDING;
  body.points.reserve(3 + PROBE_DISTANCES.size());
  body.points.push_back(body.anchor);
  body.points.push_back(arena.sweep_to(body.anchor, p + glm::vec3(0.0f, head, 0.0f)));
  body.points.push_back(arena.sweep_to(body.anchor, p + glm::vec3(0.0f, LOW_POINT, 0.0f)));
  const float cp = std::cos(f.pitch);
  const glm::vec3 view{-std::sin(f.yaw) * cp, std::sin(f.pitch), -std::cos(f.yaw) * cp};
  for (const float d : PROBE_DISTANCES) body.points.push_back(arena.sweep_to(eye, eye + d * view));
  const float top = f.crouched ? BODY_TOP_CROUCHED : BODY_TOP_STANDING;
  const glm::vec3 keep_min{p.x - BODY_HALF_WIDTH, p.y + BODY_BOTTOM, p.z - BODY_HALF_WIDTH};
  const glm::vec3 keep_max{p.x + BODY_HALF_WIDTH, p.y + top, p.z + BODY_HALF_WIDTH};
  return finish(arena, std::move(body), keep_min, keep_max, FIGHTER_GROW);
}

VisibilityBody point_body(const world::Arena& arena, glm::vec3 point, glm::vec3 offset) {
  VisibilityBody body;
  const glm::vec3 p = arena.sweep_to(point, point + offset);
  body.points = {p};
  body.anchor = p;
  return finish(arena, std::move(body), p - glm::vec3(POINT_HALF), p + glm::vec3(POINT_HALF), POINT_GROW);
}

Sighting sees_bodies_spending(const world::Arena& arena, const Fighter& viewer, const VisibilityBody& now,
                              const VisibilityBody& later, WorkBudget& budget) {
  const glm::vec3 e0 = simulation::eye_point(viewer);
  std::vector<glm::vec3> candidates;
  candidates.push_back(arena.sweep_to(e0, e0 + VELOCITY_LOOKAHEAD * viewer.velocity));
  if (viewer.crouched) {
    candidates.push_back(arena.sweep_to(e0, viewer.feet + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f)));
  }

  glm::vec3 lo = glm::min(now.box_min, later.box_min);
  glm::vec3 hi = glm::max(now.box_max, later.box_max);
  for (const auto& p : now.points) grow_to(lo, hi, p);
  for (const auto& p : later.points) grow_to(lo, hi, p);
  grow_to(lo, hi, e0);
  for (const auto& c : candidates) grow_to(lo, hi, c);

  Test test;
  test.set_local(local_arena(arena, lo, hi));
  test.budget = budget;
  const Sighting out = [&]() -> Sighting {
    if (body_seen_from(test, now, e0)) return {test.budget.remaining != 0, true};
    const bool later_moved = len(later.anchor - now.anchor) >= SAME_POINT;
    for (const glm::vec3& c : candidates) {
      if (len(c - e0) >= SAME_POINT && body_seen_from(test, now, c)) return {false, true};
      if (later_moved && body_seen_from(test, later, c)) return {false, true};
    }
    return {false, false};
  }();
  budget = test.budget;
  return out;
}

Sighting sees_bodies(const world::Arena& arena, const Fighter& viewer, const VisibilityBody& now,
                     const VisibilityBody& later, bool strict) {
  WorkBudget budget{WORK_PER_TEST, static_cast<std::uint8_t>(strict ? 1 : 0)};
  return sees_bodies_spending(arena, viewer, now, later, budget);
}

Sighting sees_fighter(const world::Arena& arena, const Fighter& viewer, const Fighter& target, bool strict) {
  const VisibilityBody now = fighter_body(arena, target, glm::vec3(0.0f));
  const VisibilityBody later = fighter_body(arena, target, VELOCITY_LOOKAHEAD * target.velocity);
  return sees_bodies(arena, viewer, now, later, strict);
}

Sighting sees_fighter_loose(const world::Arena& arena, const Fighter& viewer, const Fighter& target) {
  return sees_fighter(arena, viewer, target, false);
}

}  // namespace visibility
