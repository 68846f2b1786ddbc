/*
 * Finds where a ray or segment meets a fighter's zones, a capsule or a smoke cloud, and whether a
 * fighter has a clear line to a point. The ray tests expect a unit direction and measure distance
 * along it; segment_capsule normalises its segment, calls ray_capsule and scales the answer back.
 * Nothing here keeps state. Comparisons such as !(x >= 0) are written that way round so that a NaN
 * counts as a miss.
 */
#include "game/simulation/body.h"

#include <cmath>
#include <compare>

#include <glm/geometric.hpp>

#include "game/world/arena.h"

namespace simulation {

namespace {

constexpr float FLOAT_EPSILON = 1.1920929e-7f;
// This is a cloud radius of 3.2, kept squared for comparison with squared lengths.
constexpr float SMOKE_RADIUS_SQUARED = 10.24f;
constexpr float SEEN_DISTANCE = 0.01f;
// The sight ray stops this far short of the point, so a surface the point lies on does not hide
// it.
constexpr float SIGHT_SHORTFALL = 0.05f;

// Near root of a ray against a sphere, when it is ahead.
std::optional<float> sphere_near_root(glm::vec3 origin, glm::vec3 direction, glm::vec3 centre, float r) {
  const glm::vec3 m = origin - centre;
  const float b = glm::dot(direction, m);
  const float disc = r * r - glm::dot(m, m) + b * b;
  if (!(disc >= 0.0f)) return std::nullopt;
  const float t = -b - std::sqrt(disc);
  // From inside the sphere the near root lies behind the origin, so this gives nothing.
  if (!(t >= 0.0f)) return std::nullopt;
  return t;
}

glm::vec3 nearest_on_segment(glm::vec3 p, const Capsule& c) {
  const glm::vec3 s = c.b - c.a;
  const float l = glm::dot(s, s);
  // A segment without length would divide by zero below; its one point is the answer.
  if (!(l > 0.0f)) return c.a;
  const float u = std::fmin(std::fmax(glm::dot(p - c.a, s) / l, 0.0f), 1.0f);
  return c.a + s * u;
}

std::optional<float> box_entry(glm::vec3 origin, glm::vec3 direction, float bottom, float top, float half_x,
                               float half_z) {
  const world::ColliderBox box{{-half_x, bottom, -half_z}, {half_x, top, half_z}, false};
  const std::optional<world::BoxSpan> span = world::ray_box_span(origin, direction, box);
  if (!span) return std::nullopt;
  // A span that begins behind the origin counts as struck at distance 0.
  return std::fmax(span->entry, 0.0f);
}

}  // namespace

ZoneHitResult ray_hit_zone(glm::vec3 origin, glm::vec3 direction, const RewoundPose& body, float max_distance) {
  const StanceGeometry& g = stance_geometry(body.crouched);
  // The index is cast to HitZone further down, so the order head, body, legs has to match the
  // enum's values.
  std::optional<float> zones[3];

  // Head sphere; a ray starting inside hits at its exit.
  const glm::vec3 m = origin - (body.feet + glm::vec3(0.0f, g.head_centre, 0.0f));
  const float b = glm::dot(m, direction);
  const float disc = b * b - (glm::dot(m, m) - g.head_radius * g.head_radius);
  if (disc >= 0.0f) {
    const float root = std::sqrt(disc);
    float t = -b - root;
    if (t >= 0.0f) {
      zones[0] = t;
    } else {
      t = root - b;
      if (t >= 0.0f) zones[0] = t;
    }
  }

  // Body and legs boxes in the fighter's frame (turned back by its yaw).
  const float c = std::cos(body.yaw);
  const float s = std::sin(body.yaw);
  // For a yaw of a quarter turn, c is 0 and s is 1, so the facing direction (-1, 0, 0) becomes (0,
  // 0, -1), straight ahead in the fighter's frame. Turning keeps lengths, so box distances compare
  // directly with the head's.
  const auto to_local = [&](glm::vec3 v) { return glm::vec3(c * v.x - s * v.z, v.y, s * v.x + c * v.z); };
  const glm::vec3 local_origin = to_local(origin - body.feet);
  const glm::vec3 local_direction = to_local(direction);
  zones[1] = box_entry(local_origin, local_direction, g.body_bottom, g.body_top, g.body_half_x, g.body_half_z);
  zones[2] = box_entry(local_origin, local_direction, g.legs_bottom, g.legs_top, g.legs_half_x, g.legs_half_z);

  ZoneHitResult result;
  for (int z = 0; z < 3; ++z) {
    if (!zones[z] || !(max_distance > *zones[z])) continue;
    // Zones overlap: a standing head sphere spans 1.47 to 1.85 while the body box reaches 1.55, so
    // a level ray at 1.5 can meet both and the nearer entry decides.
    if (result.zone == HitZone::None || std::strong_order(*zones[z], result.distance) < 0) {
      result = {static_cast<HitZone>(z), *zones[z]};
    }
  }
  return result;
}

CapsuleHit ray_capsule(glm::vec3 origin, glm::vec3 direction, float max_distance, const Capsule& capsule) {
  const glm::vec3 s = capsule.b - capsule.a;
  const float l = glm::dot(s, s);
  const float r = capsule.radius;
  if (l <= FLOAT_EPSILON) {
    const std::optional<float> t = sphere_near_root(origin, direction, capsule.a, r);
    if (t && max_distance >= *t) return {true, *t};
    return {};
  }
  const glm::vec3 near = nearest_on_segment(origin, capsule);
  // A start inside the capsule hits at once; the near roots used below would lie behind it.
  if (glm::dot(origin - near, origin - near) <= r * r) return {true, 0.0f};

  std::optional<float> best;
  const auto take = [&best](std::optional<float> t) {
    if (t && (!best || *t < *best)) best = t;
  };
  const float sd = glm::dot(s, direction);
  // With a unit direction this nears 0 as the ray runs along the axis. The side of the cylinder is
  // then skipped, because t divides by a, and the end spheres alone decide.
  const float a = l - sd * sd;
  if (std::fabs(a) > FLOAT_EPSILON) {
    const glm::vec3 w = origin - capsule.a;
    const float sw = glm::dot(s, w);
    const float bb = l * glm::dot(w, direction) - sd * sw;
    const float cc = l * (glm::dot(w, w) - r * r) - sw * sw;
    const float disc = bb * bb - a * cc;
    if (disc >= 0.0f) {
      // Take a (0,0,0), b (0,2,0), radius 0.5 and a ray from (-3,1,0) along +x: a is 4, bb -12, cc
      // 35 and disc 4, so t is (12 - 2) / 4 = 2.5 and u is 0.5.
      const float t = (-bb - std::sqrt(disc)) / a;
      if (t >= 0.0f) {
        const float u = glm::dot(s, origin + direction * t - capsule.a) / l;
        // The quadratic describes an endless cylinder, so a root counts only between the two end
        // points; the spheres cover the rest.
        if (u > 0.0f && u < 1.0f) take(t);
      }
    }
  }
  take(sphere_near_root(origin, direction, capsule.a, r));
  take(sphere_near_root(origin, direction, capsule.b, r));
  if (best && max_distance >= *best) return {true, *best};
  return {};
}

CapsuleHit segment_capsule(glm::vec3 from, glm::vec3 to, const Capsule& capsule) {
  const float d = glm::length(to - from);
  // Too short to give a direction, the segment is tested as a single point.
  if (d <= FLOAT_EPSILON) {
    const glm::vec3 near = nearest_on_segment(from, capsule);
    const bool inside = glm::dot(from - near, from - near) <= capsule.radius * capsule.radius;
    return {inside, 0.0f};
  }
  const CapsuleHit hit = ray_capsule(from, (to - from) / d, d, capsule);
  if (!hit.hit) return {};
  // A hit 2.5 along a segment of length 10 comes back as 0.25.
  return {true, hit.distance / d};
}

bool line_through_smoke(std::span<const Mark> marks, glm::vec3 from, glm::vec3 to) {
  const float d = glm::length(to - from);
  if (d < 1e-4f) {
    for (const Mark& m : marks) {
      const glm::vec3 v = m.centre - from;
      if (glm::dot(v, v) < SMOKE_RADIUS_SQUARED) return true;
    }
    return false;
  }
  const glm::vec3 direction = (to - from) / d;
  for (const Mark& m : marks) {
    const glm::vec3 w = from - m.centre;
    const float b = glm::dot(w, direction);
    // This is the squared radius less the squared distance from the centre to the line, so a
    // negative value means the line passes the cloud by.
    const float disc = b * b - (glm::dot(w, w) - SMOKE_RADIUS_SQUARED);
    if (!(disc >= 0.0f)) continue;
    const float root = std::sqrt(disc);
    float t = -b - root;
    if (!(t >= 0.0f)) {
      t = root - b;
      if (!(t >= 0.0f)) continue;
    }
    if (t < d) return true;
  }
  return false;
}

namespace {

bool clear_from(const world::Arena& arena, glm::vec3 eye, glm::vec3 point) {
  const float d = glm::length(point - eye);
  // A point at the eye counts as seen, which also avoids dividing by a length near zero.
  if (d < SEEN_DISTANCE) return true;
  return !arena.ray_blocked(eye, (point - eye) / d, d - SIGHT_SHORTFALL);
}

}  // namespace

bool fighter_sees_point(const world::Arena& arena, const Fighter& fighter, glm::vec3 point) {
  if (clear_from(arena, eye_point(fighter), point)) return true;
  return clear_from(arena, fighter.feet + glm::vec3(0.0f, EYE_HEIGHT_STANDING, 0.0f), point);
}

bool either_sees_point(const world::Arena& arena, const Fighter& first, const Fighter* second, glm::vec3 point) {
  return fighter_sees_point(arena, first, point) || (second != nullptr && fighter_sees_point(arena, *second, point));
}

}  // namespace simulation
