/*
 * Spawns the short-lived visuals of one shot: tracer, body burst, marks, sparks, dust, debris and
 * glowing chips. spawn_shot_effects first settles the end point and normal, moving the end onto a
 * nearby box surface if the ray enters one, and then picks the surface kind that selects materials
 * and chip counts. Everything after that uses the settled point, so the order matters. A separate
 * trace through the arena marks the entry and exit faces of what the shot passed through. Most
 * scatter is spread by golden-angle turns from a base angle taken from the shot's seed.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "client/effects/effects.h"
#include "client/effects/spawning.h"

namespace effects {
namespace {

using spawning::GOLDEN;
using spawning::normalized_or;
using spawning::tangent;

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};

// Shots beyond this reach (not body hits) show nothing at all.
constexpr float MAX_SHOT = 149.8f;
// A box surface catches the impact only when the ray enters it this near the simulated end; the search
// starts this far past the end.
constexpr float BOX_END_TOLERANCE = 0.8f;
constexpr float BOX_SEARCH_PAST_END = 0.25f;
constexpr float PARALLEL = 0.0000001f;
constexpr float TRACE_PAST_END = 0.05f;

constexpr float VIEW_SIZE_DISTANCE = 18.0f;
constexpr float MIN_VIEW_SIZE = 1.0f, MAX_VIEW_SIZE = 6.0f;

// The minimum exceeds the back-off, so a drawn streak is at least 1.2 long.
constexpr float TRACER_MIN_LENGTH = 5.2f;
constexpr float TRACER_BACK_OFF = 4.0f;
constexpr float TRACER_MAX_STREAK = 20.0f;
constexpr float TRACER_WIDTH = 0.011f;
constexpr float TRACER_LIFE = 0.1f;

constexpr float FLASH_LIFT = 0.09f, FLASH_SCALE = 0.15f, FLASH_LIFE = 0.11f;

// The surface-sparks: a ricochet, then three thrown off the surface at golden-angle turns.
struct Spark {
  float length, speed, life;
};
constexpr std::array<Spark, 4> SPARKS = {{{0.9f, 34.0f, 0.13f}, {0.7f, 22.0f, 0.14f}, {0.6f, 20.0f, 0.12f}, {0.5f, 18.0f, 0.11f}}};
constexpr float SPARK_LIFT = 0.02f, SPARK_WIDTH = 0.02f;
constexpr float RICOCHET_LIFT = 0.35f, RICOCHET_RISE = 0.1f;
constexpr float SPARK_SPREAD = 0.55f, SPARK_RISE = 0.3f, SPARK_TURN = 0.43f;

constexpr int DUST_PUFFS = 5;
constexpr float DUST_TURN = 0.29f;

constexpr int DEBRIS_CHIPS = 7;
constexpr float DEBRIS_TURN = 0.37f, DEBRIS_SPIN = 9.0f, DEBRIS_LIFT = 0.015f;
constexpr glm::vec3 DEBRIS_SHAPE{0.017f, 0.01f, 0.023f};

constexpr float GLOW_TURN = 0.71f, GLOW_LIFT = 0.02f;
constexpr glm::vec3 GLOW_SHAPE{0.006f, 0.006f, 0.055f};

// The outer scuff and the inner hole of a mark: offset along the normal, uniform scale.
constexpr float MARK_LIFE = 18.0f;
constexpr float SCUFF_OFFSET = 0.003f, SCUFF_SCALE = 0.062f;
constexpr float HOLE_OFFSET = 0.005f, HOLE_SCALE = 0.033f;

// Surface normals: the ground within this of y = 0; collider boxes widened by this.
constexpr float GROUND_BAND = 0.06f;
constexpr float BOX_WIDEN = 0.03f;
constexpr float MIN_RAMP_RUN = 0.0001f;

// The map's surface style, by map identifier (catalogue order).
constexpr std::array<std::uint8_t, 14> SURFACE_STYLES = {0, 1, 2, 3, 1, 2, 2, 3, 0, 2, 0, 0, 2, 2};
constexpr float STEEP = 0.45f;    // |n.y| below this is a wall
constexpr float HIGH = 1.45f;     // hits at or above this height take the plain rule
// These values also index the scuff, chip and glow material arrays, so renumbering them means
// reordering those arrays too.
constexpr std::uint8_t METAL = 0, PLASTER = 1, SAND = 2, RUST = 3, STONE = 4;

// t is the distance along the unit shot direction and normal is in world space.
struct BoxHit {
  float t;
  glm::vec3 normal;
};

// The ray's entry into the box surface `m` (the unit cube's placement), within the search bound.
std::optional<BoxHit> enter_box(const glm::mat4& m, glm::vec3 origin, glm::vec3 dir, float best, float dist) {
  const glm::mat3 basis(m);
  const float det = glm::determinant(basis);
  // A placement squashed flat has no inverse. The negated comparison turns away a NaN determinant
  // as well.
  if (!(std::abs(det) > 0.0f) || !std::isfinite(det)) return std::nullopt;
  const glm::mat3 inverse = glm::inverse(basis);
  const glm::vec3 o = inverse * (origin - glm::vec3(m[3]));
  // The local direction is deliberately not normalized: t then keeps its world length and can be
  // compared between boxes of different scale and with dist.
  const glm::vec3 d = inverse * dir;
  // near and far narrow to the stretch of the ray that lies inside all three pairs of faces; the
  // box is missed if that stretch is empty.
  float near = -INFINITY, far = INFINITY;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to a pair of faces never crosses them, so it either misses outright or leaves
    // the range as it is. This also avoids dividing by about zero.
    if (std::abs(d[a]) < PARALLEL) {
      if (o[a] < -0.5f || o[a] > 0.5f) return std::nullopt;
      continue;
    }
    float t1 = (-0.5f - o[a]) / d[a], t2 = (0.5f - o[a]) / d[a];
    if (t1 > t2) std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
  }
  // An origin inside the box has a negative near, so its entry counts as distance 0.
  const float t = std::max(near, 0.0f);
  if (!(far >= t) || !(t < best) || !(std::abs(t - dist) < BOX_END_TOLERANCE)) return std::nullopt;
  const glm::vec3 h = o + t * d;
  int face = 0;
  // The face hit is the axis whose coordinate lies closest to half a unit: (0.5, 0.1, -0.3) gives
  // axis 0 and the +x side. On a tie the lower axis stays.
  for (int a = 1; a < 3; ++a)
    if (std::abs(std::abs(h[a]) - 0.5f) < std::abs(std::abs(h[face]) - 0.5f)) face = a;
  glm::vec3 local(0.0f);
  local[face] = h[face] < 0.0f ? -1.0f : 1.0f;
  // Carrying the local axis through the basis gives the outward normal as long as the placement's
  // axes are at right angles; a sheared box would need the inverse transpose.
  return BoxHit{t, normalized_or(basis * local, -dir)};
}

// The nearest accepted box surface along the shot.
std::optional<BoxHit> nearest_box(std::span<const glm::mat4> boxes, glm::vec3 origin, glm::vec3 dir, float dist) {
  std::optional<BoxHit> best;
  // For a dist of 10, the first box is accepted with an entry between 9.2 and 10.25.
  float bound = dist + BOX_SEARCH_PAST_END;
  for (const glm::mat4& m : boxes) {
    if (const std::optional<BoxHit> hit = enter_box(m, origin, dir, bound, dist)) {
      best = hit;
      // Lowering the bound makes a later box win only when it is strictly nearer; at equal
      // distance the earlier one stays.
      bound = hit->t;
    }
  }
  return best;
}

void spawn_tracer(ecs::Commands& commands, const EffectAssets& a, glm::vec3 origin, glm::vec3 end, glm::vec3 dir) {
  const float length = glm::length(end - origin);
  if (length < TRACER_MIN_LENGTH || dir == glm::vec3(0.0f)) return;
  // A shot of length 10 gives a streak of 6, and from 24 upwards it stays at 20. The streak is
  // centred half its length behind the end, which leaves the first 4 units from the origin clear.
  const float streak = std::min(length - TRACER_BACK_OFF, TRACER_MAX_STREAK);
  const math::Transform at{end - dir * (streak * 0.5f), from_forward(dir), glm::vec3(TRACER_WIDTH, TRACER_WIDTH, streak * 0.5f)};
  spawning::spawn_particle(commands, a.sphere_mesh, a.tracer_material, at, glm::vec3(0.0f), TRACER_LIFE);
}

// The flash, four sparks and five dust puffs of a surface hit.
void spawn_surface_impact(ecs::Commands& commands, const EffectAssets& a, glm::vec3 end, glm::vec3 dir, glm::vec3 n,
                          float base, float size) {
  // Lengths and speeds grow with the square root of size but widths with size itself: at size 4
  // sparks are twice as long and fast and four times as wide.
  const float y = std::sqrt(size);
  const glm::quat across = from_forward(n);
  const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
  spawning::spawn_particle(commands, a.sphere_mesh, a.flash_material,
                         math::Transform{end + FLASH_LIFT * size * n, none, glm::vec3(FLASH_SCALE * size)}, glm::vec3(0.0f), FLASH_LIFE);
  for (std::size_t i = 0; i < SPARKS.size(); ++i) {
    // Spark 0 mirrors the shot direction about the surface, then tilts it outwards and up.
    // Straight down onto level ground, (0,-1,0) becomes (0,1,0) and, with the lifts, (0,1.45,0)
    // before normalizing.
    const glm::vec3 raw = i == 0 ? dir - 2.0f * glm::dot(dir, n) * n + RICOCHET_LIFT * n + glm::vec3(0.0f, RICOCHET_RISE, 0.0f)
                                 : n + SPARK_SPREAD * tangent(across, SPARK_TURN * base + GOLDEN * static_cast<float>(i)) +
                                       glm::vec3(0.0f, SPARK_RISE, 0.0f);
    const Spark& s = SPARKS[i];
    spawn_streak(commands, a.sphere_mesh, a.spark_material, end + SPARK_LIFT * n, normalized_or(raw, n), s.length * y,
                 SPARK_WIDTH * size, s.speed * y, s.life);
  }
  for (int j = 0; j < DUST_PUFFS; ++j) {
    const float fj = static_cast<float>(j);
    const glm::vec3 t = tangent(across, DUST_TURN * base + GOLDEN * fj);
    // Radii run from 0.09 for the first puff to 0.17 for the last, times size. Each centre is
    // lifted by half its radius, so the puff starts partly sunk in the surface.
    const float r = (0.09f + 0.02f * fj) * size;
    const glm::vec3 velocity = y * (1.2f * n + 0.5f * t + glm::vec3(0.0f, 0.6f + 0.15f * fj, 0.0f));
    spawning::spawn_particle(commands, a.sphere_mesh, a.dust_material, math::Transform{end + 0.5f * r * n, none, glm::vec3(r)},
                           velocity, 0.55f + 0.06f * fj);
  }
}

void spawn_debris(ecs::Commands& commands, const EffectAssets& a, glm::vec3 end, glm::vec3 n, float base,
                  std::optional<std::uint8_t> kind) {
  const glm::quat across = from_forward(n);
  // No kind means there is no surface to match, as for a body hit, and the general debris material
  // is used.
  const auto& material = kind ? a.chip_materials[*kind] : a.debris_material;
  for (int i = 0; i < DEBRIS_CHIPS; ++i) {
    const float fi = static_cast<float>(i);
    const glm::vec3 t = tangent(across, DEBRIS_TURN * base + GOLDEN * fi);
    const float h = 0.6f + 0.1f * fi;
    const glm::vec3 velocity = (0.5f + 0.13f * fi) * t + (0.65f + 0.13f * fi) * n + glm::vec3(0.0f, 0.5f, 0.0f);
    const math::Transform at{end + DEBRIS_LIFT * n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), DEBRIS_SHAPE * h};
    spawning::spawn_piece(commands, a.sphere_mesh, material, at)
        .insert(Particle{velocity, DEBRIS_SPIN * t, 0.28f + 0.045f * fi, 0.28f + 0.045f * fi});
  }
}

// toward is the direction in which the face is approached. Normal and kind are worked out afresh
// for each face, because two faces of one wall can differ in height or slope.
void mark_face(ecs::Commands& commands, const EffectAssets& a, const world::Arena& arena, glm::vec3 point, glm::vec3 toward,
               const ShotEffect& shot) {
  const glm::vec3 n = surface_normal(arena, point, toward);
  const std::uint8_t kind = surface_kind(shot.map, shot.surface_flag, point, n);
  spawn_marks(commands, a, point, n, kind);
  spawn_glow_chips(commands, a, point, n, from_forward(n), shot.seed, kind);
}

}  // namespace

// A map past the end of the table takes its last style. On map 2 (style 2) a floor hit at height
// 0.5 is SAND and a wall hit STONE; at 1.45 or higher the flag decides instead, giving STONE for a
// flagged wall and METAL without the flag.
std::uint8_t surface_kind(std::uint8_t map, bool surface_flag, glm::vec3 point, glm::vec3 normal) {
  const std::uint8_t style = SURFACE_STYLES[std::min<std::size_t>(map, SURFACE_STYLES.size() - 1)];
  // A limit of 0.45 on the normal's height counts surfaces tilted more than about 63 degrees as
  // walls.
  const bool steep = std::abs(normal.y) < STEEP;
  const bool high = point.y >= HIGH;
  if (style == 0 || (style >= 2 && high)) return surface_flag ? (steep ? STONE : PLASTER) : METAL;
  if (style == 1) return high || steep ? METAL : RUST;
  return steep ? STONE : SAND;
}

// Ground, box faces and ramps compete, and the nearest one closer than 0.06 supplies the normal.
// Comparisons are strict, so the earlier candidate keeps a tie. With nothing in range, the normal
// points back against the given direction.
glm::vec3 surface_normal(const world::Arena& arena, glm::vec3 p, glm::vec3 d) {
  glm::vec3 candidate = -d;
  float best = GROUND_BAND;
  if (std::abs(p.y) < GROUND_BAND) {
    candidate = UP;
    best = std::abs(p.y);
  }
  for (const world::ColliderBox& box : arena.boxes) {
    // Widening the box lets a point just outside a face still count as on it.
    if (glm::any(glm::lessThan(p, box.min - BOX_WIDEN)) || glm::any(glm::greaterThan(p, box.max + BOX_WIDEN))) continue;
    const std::array<float, 6> distances = {std::abs(p.x - box.min.x), std::abs(p.x - box.max.x), std::abs(p.y - box.min.y),
                                            std::abs(p.y - box.max.y), std::abs(p.z - box.min.z), std::abs(p.z - box.max.z)};
    for (std::size_t f = 0; f < distances.size(); ++f) {
      if (!(distances[f] < best)) continue;
      best = distances[f];
      candidate = glm::vec3(0.0f);
      // The distances come in min and max pairs per axis: index 3 is axis 1 on the max side, so
      // the normal is +y.
      candidate[static_cast<int>(f / 2)] = f % 2 == 0 ? -1.0f : 1.0f;
    }
  }
  for (const world::Ramp& r : arena.ramps) {
    if (p.x < r.x0 || p.x > r.x1 || p.z < r.z0 || p.z > r.z1) continue;
    // A ramp with no run (x1 = x0) takes the same floor under its run as its height does.
    const float run = std::max(r.x1 - r.x0, MIN_RAMP_RUN);
    // Height rises in a straight line along x: a ramp from x 0 to 4 and y 0 to 2 has height 0.5 at
    // x = 1. The distance compared is vertical, and the normal before scaling is (-0.5, 1, 0).
    const float height = r.y0 + (p.x - r.x0) / run * (r.y1 - r.y0);
    if (!(std::abs(p.y - height) < best)) continue;
    best = std::abs(p.y - height);
    candidate = glm::vec3(-(r.y1 - r.y0) / run, 1.0f, 0.0f);
  }
  // A zero direction with no surface nearby yields a zero normal, so callers must not count on
  // unit length.
  return normalized_or(candidate, glm::vec3(0.0f));
}

void spawn_marks(ecs::Commands& commands, const EffectAssets& a, glm::vec3 point, glm::vec3 normal, std::uint8_t kind) {
  const glm::quat lying = from_forward(normal);
  const auto mark = [&](const render::StrongHandle<render::StandardMaterial>& material, float offset, float scale) {
    spawning::spawn_piece(commands, a.disc_mesh, material, math::Transform{point + offset * normal, lying, glm::vec3(scale)})
        .insert(Mark{MARK_LIFE});
  };
  mark(a.scuff_materials[std::min<std::size_t>(kind, SURFACE_KINDS - 1)], SCUFF_OFFSET, SCUFF_SCALE);
  // The hole sits at 0.005, in front of the scuff at 0.003, and both stand clear of the surface so
  // the layers do not fight for the same depth.
  mark(a.puncture_material, HOLE_OFFSET, HOLE_SCALE);
}

void spawn_glow_chips(ecs::Commands& commands, const EffectAssets& a, glm::vec3 point, glm::vec3 n, glm::quat rotation,
                      std::uint64_t seed, std::uint8_t kind) {
  // Kinds other than METAL and RUST spawn no chips, so glow_materials is indexed here with those
  // two alone.
  const int count = kind == METAL ? 4 : kind == RUST ? 3 : 0;
  const float base = spawning::angle_base(seed);
  for (int i = 0; i < count; ++i) {
    const float fi = static_cast<float>(i);
    const glm::vec3 t = tangent(rotation, GLOW_TURN * base + GOLDEN * fi);
    const glm::vec3 velocity = (1.5f + 0.25f * fi) * n + (1.2f + 0.3f * fi) * t + glm::vec3(0.0f, 0.4f, 0.0f);
    // Each chip is turned to its flight direction, so its long z side trails along the path.
    const math::Transform at{point + GLOW_LIFT * n, from_forward(normalized_or(velocity, n)), GLOW_SHAPE};
    spawning::spawn_particle(commands, a.sphere_mesh, a.glow_materials[kind], at, velocity, 0.13f + 0.035f * fi);
  }
}

glm::vec3 spawn_shot_effects(ecs::Commands& commands, const EffectAssets& a, const world::Arena& arena,
                             std::span<const glm::mat4> box_surfaces, const ShotEffect& shot) {
  const glm::vec3 origin = shot.origin;
  glm::vec3 end = shot.end;
  const glm::vec3 dir = normalized_or(end - origin, glm::vec3(0.0f));
  glm::vec3 n = -dir;
  // A body hit keeps the simulated end and a normal facing back along the shot.
  if (!shot.body_hit) {
    const float dist = glm::length(end - origin);
    if (dist > MAX_SHOT) return end;
    const std::optional<BoxHit> box = nearest_box(box_surfaces, origin, dir, dist);
    const glm::vec3 near_surface = surface_normal(arena, end, dir);
    if (box) {
      // From here on the corrected end is used, by the effects below and by the caller through the
      // return value.
      end = origin + box->t * dir;
      n = box->normal;
    } else {
      n = near_surface;
    }
  }
  // An empty kind also acts as the switch for surface effects. Test the optional itself, not its
  // value, because METAL is 0.
  std::optional<std::uint8_t> kind;
  if (!shot.body_hit && !shot.no_impact) kind = surface_kind(shot.map, shot.surface_flag, end, n);
  // Distant hits are enlarged to stay visible: a viewer 36 away gives size 2, anything within 18
  // gives 1, and from 108 on it stays at 6.
  const float size = std::clamp(glm::length(shot.viewer - end) / VIEW_SIZE_DISTANCE, MIN_VIEW_SIZE, MAX_VIEW_SIZE);
  const float base = spawning::angle_base(shot.seed);

  spawn_tracer(commands, a, origin, end, dir);
  if (shot.body_hit) spawn_burst(commands, a, end, dir, shot.seed, size);
  if (kind) {
    spawn_marks(commands, a, end, n, *kind);
    spawn_surface_impact(commands, a, end, dir, n, base, size);
  }
  // The trace runs 0.05 past the end so that a face lying right at the end is still reached. Its
  // marks do not depend on no_impact.
  const world::ShotTrace trace = arena.trace_shot(origin, dir, glm::length(end - origin) + TRACE_PAST_END);
  for (const world::ShotSpan& span : trace.spans) {
    mark_face(commands, a, arena, origin + span.entry * dir, dir, shot);
    // The exit face is approached from the far side, so the reversed direction makes the fallback
    // normal point out of the surface.
    mark_face(commands, a, arena, origin + span.exit * dir, -dir, shot);
  }
  // A body hit throws debris even when no_impact is set.
  if (shot.body_hit || !shot.no_impact) spawn_debris(commands, a, end, n, base, kind);
  if (kind) spawn_glow_chips(commands, a, end, n, from_forward(n), shot.seed, *kind);
  return end;
}

}  // namespace effects
