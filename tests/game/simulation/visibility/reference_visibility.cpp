// The sight test as it stood before its inner loops were reworked, kept as the reference that the
// equivalence tests hold the current one to (answers and work left, budget for budget).

#include "reference_visibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace visibility_reference {

using visibility::Sighting;
using visibility::VisibilityBody;
using visibility::WorkBudget;
using visibility::VELOCITY_LOOKAHEAD;

namespace {

using simulation::Fighter;

constexpr float FACE_STEP = 0.15f;
constexpr float SAME_POINT = 0.01f;
constexpr float TOUCHING = 1e-4f;

float len(glm::vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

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

// Whether the rounded box is struck before `limit`. The rounded box lies between the plain box and the
// plain box shrunk by its edge radius, so those two settle most rays without the edge and corner tests.
bool rounded_box_before(const world::ColliderBox& b, glm::vec3 o, glm::vec3 d, float limit) {
  const auto outer = slab_entry(b.min, b.max, o, d);
  if (!outer || !(*outer < limit)) return false;
  const glm::vec3 h = (b.max - b.min) * 0.5f;
  const float m = std::fmin(std::fmin(h.x, h.y), h.z);
  const float r = m > 0.02f ? std::fmin(0.49f * m, 0.2f) : 0.0f;
  if (r == 0.0f) return true;
  if (const auto inner = slab_entry(b.min + r, b.max - r, o, d); inner && *inner < limit) return true;
  const auto t = world::ray_rounded_box(o, d, b);
  return t && *t < limit;
}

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

bool line_blocked(const world::Arena& local, glm::vec3 from, glm::vec3 dir, float max_distance, glm::vec3 to) {
  const glm::vec3 lo = glm::min(from, to);
  const glm::vec3 hi = glm::max(from, to);
  for (const world::ColliderBox& b : local.boxes) {
    if (box_touches(b, lo, hi) && rounded_box_before(b, from, dir, max_distance)) return true;
  }
  return line_blocked_past_boxes(local, from, dir, max_distance);
}

// One test of a pair: the local arena around it and the shared budget.
struct Test {
  world::Arena local;
  std::uint64_t line_cost = 1;
  WorkBudget budget;
  glm::vec3 eye{0.0f};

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
    const glm::vec3 d = to - eye;
    const float l = len(d);
    if (l < TOUCHING) return true;
    return !line_blocked(local, eye, d / l, l, to);
  }

  bool sample_seen(const VisibilityBody& body, glm::vec3 s) {
    if (!charge(line_cost * (body.cramped ? 2 : 1))) return budget.strict == 0;
    if (body.cramped) s = local.sweep_to(body.anchor, s);
    return line_clear(s);
  }
};

struct Face {
  int axis = 0;
  float value = 0.0f;
  glm::vec3 min{0.0f};
  glm::vec3 extent{0.0f};
  int a = 1;
  int b = 2;
  std::uint32_t na = 1;
  std::uint32_t nb = 1;
  std::vector<std::int8_t> cache;  // -1 untested, 0 hidden, 1 seen
  // Whether the line from the eye to a vertex meets a box: regions share their corners, so each line and
  // box is tested once per face (-1 untested, 0 clear, 1 blocked).
  std::vector<std::int8_t> line_meets_box;
  std::size_t box_count = 0;

  glm::vec3 point(std::uint32_t j, std::uint32_t k) const {
    glm::vec3 p(0.0f);
    p[axis] = value;
    p[a] = min[a] + extent[a] * static_cast<float>(j) / static_cast<float>(na);
    p[b] = min[b] + extent[b] * static_cast<float>(k) / static_cast<float>(nb);
    return p;
  }
};

std::uint32_t divisions(float extent) {
  const float n = std::ceil(extent / FACE_STEP);
  return n > 1.0f ? static_cast<std::uint32_t>(std::fmin(n, 100000.0f)) : 1u;
}

bool corner_seen(Test& test, Face& face, std::uint32_t j, std::uint32_t k) {
  std::int8_t& cached = face.cache[std::size_t{j} * (face.nb + 1) + k];
  if (cached >= 0) return cached == 1;
  if (!test.charge(test.line_cost)) return test.budget.strict == 0;
  const glm::vec3 p = face.point(j, k);
  const glm::vec3 d = p - test.eye;
  const float l = len(d);
  if (l < TOUCHING) {
    cached = 1;
    return true;
  }
  const glm::vec3 dir = d / l;
  const glm::vec3 lo = glm::min(test.eye, p);
  const glm::vec3 hi = glm::max(test.eye, p);
  const std::size_t vertex = std::size_t{j} * (face.nb + 1) + k;
  bool blocked = false;
  for (std::size_t i = 0; i < face.box_count && !blocked; ++i) {
    std::int8_t& known = face.line_meets_box[vertex * face.box_count + i];
    if (known < 0) {
      const world::ColliderBox& box = test.local.boxes[i];
      known = box_touches(box, lo, hi) && rounded_box_before(box, test.eye, dir, l) ? 1 : 0;
    }
    blocked = known == 1;
  }
  if (!blocked) blocked = line_blocked_past_boxes(test.local, test.eye, dir, l);
  cached = blocked ? 0 : 1;
  return cached == 1;
}

bool region_seen(Test& test, Face& face, std::uint32_t j0, std::uint32_t j1, std::uint32_t k0, std::uint32_t k1,
                 const std::vector<std::uint32_t>& candidates) {
  if (!test.charge(4 * candidates.size())) return test.budget.strict == 0;
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> vertices{
      std::pair{j0, k0}, std::pair{j0, k1}, std::pair{j1, k0}, std::pair{j1, k1}};
  std::array<glm::vec3, 4> corners;
  for (std::size_t c = 0; c < 4; ++c) corners[c] = face.point(vertices[c].first, vertices[c].second);
  glm::vec3 lo = test.eye;
  glm::vec3 hi = test.eye;
  for (const glm::vec3& c : corners) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  std::vector<std::uint32_t> kept;
  kept.reserve(candidates.size());
  for (const std::uint32_t index : candidates) {
    const world::ColliderBox& box = test.local.boxes[index];
    if (!box_touches(box, lo, hi)) continue;  // blocks none of the four lines
    int blocked = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t vertex = std::size_t{vertices[c].first} * (face.nb + 1) + vertices[c].second;
      std::int8_t& known = face.line_meets_box[vertex * face.box_count + index];
      if (known < 0) {
        const glm::vec3 d = corners[c] - test.eye;
        const float l = len(d);
        known = l >= TOUCHING && rounded_box_before(box, test.eye, d / l, l) ? 1 : 0;
      }
      blocked += known;
    }
    if (blocked == 4) return false;
    if (blocked > 0) kept.push_back(index);
  }
  const std::uint32_t span_j = j1 - j0;
  const std::uint32_t span_k = k1 - k0;
  if (span_j > 1 || span_k > 1) {
    if (span_j >= span_k) {
      const std::uint32_t mid = j0 + span_j / 2;
      return region_seen(test, face, j0, mid, k0, k1, kept) || region_seen(test, face, mid, j1, k0, k1, kept);
    }
    const std::uint32_t mid = k0 + span_k / 2;
    return region_seen(test, face, j0, j1, k0, mid, kept) || region_seen(test, face, j0, j1, mid, k1, kept);
  }
  return corner_seen(test, face, j0, k0) || corner_seen(test, face, j0, k1) || corner_seen(test, face, j1, k0) ||
         corner_seen(test, face, j1, k1);
}

bool body_seen_from(Test& test, const VisibilityBody& body, glm::vec3 eye) {
  test.eye = eye;
  for (const glm::vec3& p : body.points) {
    if (test.sample_seen(body, p)) return true;
  }
  std::vector<std::uint32_t> all(test.local.boxes.size());
  for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  const glm::vec3 extent = body.box_max - body.box_min;
  for (int i = 0; i < 3; ++i) {
    for (int side = 0; side < 2; ++side) {
      const bool faces = side == 0 ? body.box_min[i] > eye[i] : eye[i] > body.box_max[i];
      if (!faces) continue;
      Face face;
      face.axis = i;
      face.value = side == 0 ? body.box_min[i] : body.box_max[i];
      face.min = body.box_min;
      face.extent = extent;
      face.a = (i + 1) % 3;
      face.b = (i + 2) % 3;
      face.na = divisions(extent[face.a]);
      face.nb = divisions(extent[face.b]);
      if (body.cramped != 0) {
        for (std::uint32_t j = 0; j <= face.na; ++j) {
          for (std::uint32_t k = 0; k <= face.nb; ++k) {
            if (test.sample_seen(body, face.point(j, k))) return true;
          }
        }
      } else {
        face.cache.assign(std::size_t{face.na + 1} * (face.nb + 1), -1);
        face.box_count = test.local.boxes.size();
        face.line_meets_box.assign(face.cache.size() * face.box_count, -1);
        if (region_seen(test, face, 0, face.na, 0, face.nb, all)) return true;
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

Sighting sees_bodies(const world::Arena& arena, const Fighter& viewer, const VisibilityBody& now,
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
  test.local = local_arena(arena, lo, hi);
  test.line_cost = test.local.boxes.size() + test.local.ramps.size() + 1;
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

}  // namespace visibility_reference
