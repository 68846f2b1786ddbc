#include "game/actors/ragdoll.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/actors/body.h"
#include "base/math/frames.h"

namespace actors::ragdoll {

namespace {

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
constexpr glm::quat IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
constexpr float GRAVITY = 9.81f;
constexpr int SOLVER_ITERATIONS = 8;
constexpr int EXTRACTION_PASSES = 6;
constexpr float SMALL_HALF_TURN = 0x1p-12f;

// Set-up.
constexpr glm::vec3 NECK_BASE_OFFSET{0.0f, 0.3f, 0.012f};
constexpr std::array<glm::vec3, PARTICLES - BODY_PARTICLES> RIFLE_POINTS = {{
    {0.0f, -0.035f, 0.46f},
    {0.0f, -0.095f, 0.2f},
    {0.0f, -0.085f, -0.16f},
    {0.0f, 0.12f, 0.27f},
    {0.0f, 0.0f, -0.93f},
    {0.0f, -0.27f, 0.035f},
    {0.075f, 0.035f, 0.12f},
}};
constexpr float MAX_START_SPEED = 6.0f;
constexpr float SHORTEST_PAIR = 0.001f;
constexpr float PUSH_RISE_LIMIT = 0.35f;
constexpr glm::vec3 DEFAULT_PUSH{0.0f, 0.0f, -1.0f};

// Impulses, m/s.
constexpr float ZONE2_PUSH = 3.6f, ZONE2_LIFT = 2.2f, ZONE2_LIFT_BASE = 0.6f, ZONE2_LIFT_RISE = 0.4f,
                ZONE2_HEIGHT = 1.7f;
constexpr float HEAD_PUSH = 6.5f, UPPER_PUSH = 2.8f, ABDOMEN_PUSH = 1.8f, HIP_PUSH = 0.7f, ELBOW_SPREAD = 1.4f,
                WRIST_SPREAD = 2.2f, RIFLE_PUSH = 1.4f, RIFLE_DROP = 0.6f;
constexpr float ZONE0_STRENGTH = 3.4f, ZONE1_STRENGTH = 1.8f, NO_ZONE_STRENGTH = 3.0f;
constexpr float LOWEST_REFERENCE = 0.25f, HIGHEST_REFERENCE = 1.5f;

constexpr float ARM_UPPER = 0.31f, ARM_LOWER = 0.285f, LEG_UPPER = 0.46f, LEG_LOWER = 0.45f;

struct BoneRow {
  std::size_t a, b;
  float length;  // 0: measured on the pose
};
constexpr std::array<BoneRow, 9> BONE_ROWS = {{
    {NECK_BASE, HEAD, 0.0f},
    {SHOULDER_L, ELBOW_L, ARM_UPPER},
    {ELBOW_L, WRIST_L, ARM_LOWER},
    {HIP_L, KNEE_L, LEG_UPPER},
    {KNEE_L, ANKLE_L, LEG_LOWER},
    {SHOULDER_R, ELBOW_R, ARM_UPPER},
    {ELBOW_R, WRIST_R, ARM_LOWER},
    {HIP_R, KNEE_R, LEG_UPPER},
    {KNEE_R, ANKLE_R, LEG_LOWER},
}};
// Spacers: the pose distance, at most `cap`.
constexpr std::array<BoneRow, 6> SPACER_ROWS = {{
    {KNEE_L, KNEE_R, 0.14f},
    {ANKLE_L, ANKLE_R, 0.12f},
    {SHOULDER_L, WRIST_L, 0.18f},
    {HIP_L, ANKLE_L, 0.24f},
    {SHOULDER_R, WRIST_R, 0.18f},
    {HIP_R, ANKLE_R, 0.24f},
}};
struct LimbSeparationRow {
  std::size_t particle;
  float from_spine, from_hips;
};
constexpr std::array<LimbSeparationRow, 8> LIMB_SEPARATIONS = {{
    {ELBOW_L, 0.17f, 0.14f},
    {ELBOW_R, 0.17f, 0.14f},
    {WRIST_L, 0.16f, 0.13f},
    {WRIST_R, 0.16f, 0.13f},
    {KNEE_L, 0.23f, 0.2f},
    {KNEE_R, 0.23f, 0.2f},
    {ANKLE_L, 0.17f, 0.14f},
    {ANKLE_R, 0.17f, 0.14f},
}};
constexpr std::array<std::size_t, 7> RIFLE_KEEPS_CLEAR_OF = {HEAD,       CHEST, ABDOMEN, SHOULDER_L,
                                                              SHOULDER_R, HIP_L, HIP_R};

enum class Frame { Torso, Pelvis };
struct ConeRow {
  std::size_t parent, child;
  Frame frame;
  glm::vec3 rest;  // in the frame, not normalised
  float a, b;
};
constexpr std::array<ConeRow, CONES> CONE_ROWS = {{
    {NECK_BASE, HEAD, Frame::Torso, {0.0f, 5.0f, -1.0f}, 1.0f, 0.7f},
    {HIP_L, KNEE_L, Frame::Pelvis, {0.0f, -1.0f, -1.0f}, 1.3f, 0.75f},
    {SHOULDER_L, ELBOW_L, Frame::Torso, {-2.0f, -3.0f, -3.5f}, 1.9f, 1.5f},
    {HIP_R, KNEE_R, Frame::Pelvis, {0.0f, -1.0f, -1.0f}, 1.3f, 0.75f},
    {SHOULDER_R, ELBOW_R, Frame::Torso, {2.0f, -3.0f, -3.5f}, 1.9f, 1.5f},
}};
constexpr float CONE_WIDENING = 1.02f;
constexpr float KNEE_MARGIN = 0.005f;

struct KneeRow {
  std::size_t hip, knee, ankle;
};
constexpr std::array<KneeRow, 2> KNEES = {{{HIP_L, KNEE_L, ANKLE_L}, {HIP_R, KNEE_R, ANKLE_R}}};

constexpr std::array<std::size_t, 3> PELVIS_CLUSTER = {HIP_L, HIP_R, ABDOMEN};
constexpr std::array<std::size_t, 5> TORSO_CLUSTER = {ABDOMEN, CHEST, NECK_BASE, SHOULDER_L, SHOULDER_R};
constexpr std::array<std::size_t, 7> RIFLE_CLUSTER = {RIFLE_0, RIFLE_1, RIFLE_2, RIFLE_3, RIFLE_4, RIFLE_5, RIFLE_6};

// World.
constexpr float NEAR_SIDE = 3.5f, NEAR_BELOW = 3.5f, NEAR_ABOVE = 7.0f;
constexpr float RIFLE_CLEARANCE = 0.035f, WALL_GAP = 0.02f;

// Step.
constexpr float BASE_DAMPING_RATE = 0.3f, LYING_DAMPING_RATE = 10.0f, LYING_DAMPING_START = 0.9f,
                LYING_DAMPING_RAMP = 0.4f;
constexpr float BASE_DAMPING = 0.997503102f;  // exp(-0.3 / 120)
constexpr float HOLD_WEIGHT = 0.5f;
constexpr float HOLD_START_HEAD = 0.02f, HOLD_FADE_HEAD = 0.08f, HOLD_START = 0.03f, HOLD_FADE = 0.11f;
constexpr float GRIP_TIME_HEAD = 0.05f, GRIP_TIME = 0.1f;
constexpr float SWING_LIMIT = 0.85f, TWIST_LIMIT = 0.6f;
// The spine's correction is shared in inverse proportion to the masses on either side of the abdomen:
// the upper body (29 kg) turns by 14/86 of it, the hips (14 kg) by 29/86.
constexpr float UPPER_TURN = 14.0f / 86.0f, HIP_TURN = 29.0f / 86.0f;
constexpr float KNEE_SHARE = 11.0f / 18.0f, KNEE_ENDS_SHARE = 7.0f / 18.0f;
constexpr float BONE_DAMPING = 0.05f;
constexpr std::array<std::size_t, 7> TRUNK = {HEAD, CHEST, SHOULDER_L, SHOULDER_R, ABDOMEN, HIP_L, HIP_R};
constexpr std::array<std::size_t, 7> LANDING_ORDER = {HEAD, CHEST, ABDOMEN, SHOULDER_L, SHOULDER_R, HIP_L, HIP_R};
constexpr std::array<std::size_t, 3> HIP_GROUP = {ABDOMEN, HIP_L, HIP_R};
constexpr std::array<std::size_t, 5> CHEST_GROUP = {HEAD, NECK_BASE, CHEST, SHOULDER_L, SHOULDER_R};
constexpr float LANDING_NORMAL_Y = 0.5f, IMPACT_SPEED = 1.0f;
constexpr float REST_SPEED = 0.06f, REST_TIME = 0.2999f, LYING_STOP_AFTER = 1.3f, LYING_STOP_TIME = 0.2f;
constexpr float UNSETTLED_SHARE = 0.6f;

// A squared length above this share of a squared bound lies beyond the bound however both were rounded;
// an angle below this share of a limit lies within it however the angle was worked out. The solver and
// the contacts skip what such plain cases would not change.
constexpr float PLAINLY_BEYOND = 1.0001f;
constexpr double PLAINLY_INSIDE = 0.999;

// Contacts.
constexpr float ENTRY_TOLERANCE = 0.01f;
constexpr float SLOW_CONTACT = 0.0025f, SLOW_BRAKE = 0.7f, FRICTION = 0.75f, EXTRA_FRICTION = 0.15f;
constexpr float PROBE_REACH = 0.12f;
// A step's hulls are those whose bounds come within this of a particle (one step ago and before the
// solver): more than a sphere radius plus what the solver moves a particle within one step. A sphere
// found nearer than its radius to the edge of that reach meets every hull, so the margin only trades the
// length of the lists against how often a query scans them all.
constexpr float STEP_HULL_MARGIN = 0.3f;
// The margin an open ball keeps for the turn into the world: a tenth of a millimetre, and a hundred-thousandth
// of the largest coordinate involved.
constexpr double OPEN_SLACK = 1e-4, OPEN_SLACK_SHARE = 1e-5;

// The inverse masses, worked out once: the same quotients the projections would divide out every time.
constexpr std::array<float, PARTICLES> INVERSE_MASSES = [] {
  std::array<float, PARTICLES> w{};
  for (std::size_t k = 0; k < PARTICLES; ++k) w[k] = 1.0f / MASSES[k];
  return w;
}();

float smooth(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::quat about(glm::vec3 unit_axis, float angle) { return glm::angleAxis(angle, unit_axis); }

// `about` for the turns of the rotation refinement, most of them tiny: below a half-angle of 2^-12 the sine
// of the half-angle rounds to the half-angle itself and its cosine to 1, so the quaternion is built without
// them.
inline glm::quat about_small(glm::vec3 unit_axis, float angle) {
  const float half = angle * 0.5f;
  if (!(half < SMALL_HALF_TURN)) return about(unit_axis, angle);
  const glm::vec3 xyz = unit_axis * half;
  return {1.0f, xyz.x, xyz.y, xyz.z};
}

// The shortest rotation turning direction a onto direction b.
glm::quat arc(glm::vec3 a, glm::vec3 b) {
  const float la = 1.0f / glm::length(a), lb = 1.0f / glm::length(b);
  if (!std::isfinite(la) || !std::isfinite(lb) || !finite(a * la) || !finite(b * lb)) return IDENTITY;
  a *= la;
  b *= lb;
  const float c = glm::dot(a, b);
  if (c > 0.99999976f) return IDENTITY;
  if (c < -0.99999976f) {
    const glm::vec3 o = math::any_orthonormal(a);
    return glm::quat(0.0f, o.x, o.y, o.z);
  }
  const glm::vec3 x = glm::cross(a, b);
  return glm::normalize(glm::quat(1.0f + c, x.x, x.y, x.z));
}

glm::vec3 centroid(const Points& x, std::span<const std::size_t> set) {
  glm::vec3 sum(0.0f);
  float mass = 0.0f;
  for (const std::size_t k : set) {
    sum += MASSES[k] * x[k];
    mass += MASSES[k];
  }
  return sum / mass;
}

// The mass-weighted correlation of a set's current shape about c with its rest shape about c0.
glm::mat3 shape_correlation(const Points& current, const Points& rest, std::span<const std::size_t> set, glm::vec3 c,
                            glm::vec3 c0) {
  glm::mat3 a(0.0f);
  for (const std::size_t k : set) a += MASSES[k] * glm::outerProduct(current[k] - c, rest[k] - c0);
  return a;
}

// One pass of the refinement of q towards the rotation that best carries the rest shape onto the current
// one, given their correlation a; false when q no longer turns (q is then left as it was).
[[gnu::always_inline]] inline bool refine_rotation(glm::quat& q, const glm::mat3& a) {
  const glm::mat3 r = glm::mat3_cast(q);
  const glm::vec3 num = glm::cross(r[0], a[0]) + glm::cross(r[1], a[1]) + glm::cross(r[2], a[2]);
  const float den = std::abs(glm::dot(r[0], a[0]) + glm::dot(r[1], a[1]) + glm::dot(r[2], a[2])) + 1e-9f;
  const glm::vec3 w = num / den;
  const float angle = glm::length(w);
  if (angle < 1e-7f) return false;
  q = glm::normalize(about_small(w / angle, angle) * q);
  return true;
}

// The rotation that best carries the rest shape onto the current one, refined from q.
glm::quat extract_rotation(const Points& current, const Points& rest, std::span<const std::size_t> set, glm::vec3 c,
                           glm::vec3 c0, glm::quat q) {
  const glm::mat3 a = shape_correlation(current, rest, set, c, c0);
  for (int pass = 0; pass < EXTRACTION_PASSES && refine_rotation(q, a); ++pass) {
  }
  return q;
}

float energy(const Points& current, const Points& previous, float& kinetic) {
  float ke = 0.0f, pe = 0.0f;
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    const glm::vec3 v = (current[k] - previous[k]) / STEP;
    ke += 0.5f * MASSES[k] * glm::dot(v, v);
    pe += GRAVITY * MASSES[k] * current[k].y;
  }
  kinetic = ke;
  return pe;
}

// ---- The collision world ----

RagdollHull box_hull(const world::ColliderBox& b) {
  return {{{{-1, 0, 0}, -b.min.x}, {{1, 0, 0}, b.max.x}, {{0, -1, 0}, -b.min.y}, {{0, 1, 0}, b.max.y},
           {{0, 0, -1}, -b.min.z}, {{0, 0, 1}, b.max.z}}};
}

bool near_root(glm::vec3 o, glm::vec3 lo, glm::vec3 hi) {
  return lo.x - NEAR_SIDE < o.x && o.x < hi.x + NEAR_SIDE && lo.z - NEAR_SIDE < o.z && o.z < hi.z + NEAR_SIDE &&
         lo.y - NEAR_BELOW < o.y && o.y < hi.y + NEAR_ABOVE;
}

// The entry fraction of the segment from `from` by `along` into the hull grown by `grow`; none when the
// segment does not enter it.
std::optional<float> segment_entry(const RagdollHull& hull, glm::vec3 from, glm::vec3 along, float grow) {
  float entry = 0.0f, exit = 1.0f;
  for (const Plane& plane : hull.planes) {
    const float dist = glm::dot(plane.normal, from) - (plane.offset + grow);
    const float denom = glm::dot(plane.normal, along);
    if (std::abs(denom) < 1e-9f) {
      if (dist >= 0.0f) return std::nullopt;
      continue;
    }
    const float t = -dist / denom;
    if (denom < 0.0f) {
      entry = std::max(entry, t);
    } else {
      exit = std::min(exit, t);
    }
    if (entry > exit) return std::nullopt;
  }
  return entry;
}

// The first entry fraction over the world's hulls of a segment in the actor frame.
std::optional<float> first_entry(const RagdollWorld& world, glm::vec3 from, glm::vec3 to, float grow) {
  const glm::vec3 a = world.yaw * from + world.root;
  const glm::vec3 along = world.yaw * (to - from);
  std::optional<float> best;
  for (const RagdollHull& hull : world.hulls) {
    const auto t = segment_entry(hull, a, along, grow);
    if (t && (!best || *t < *best)) best = t;
  }
  return best;
}

bool in_hole(const std::vector<world::HoleRect>& holes, glm::vec3 p) {
  for (const world::HoleRect& h : holes) {
    if (h.min_x <= p.x && p.x <= h.max_x && h.min_z <= p.z && p.z <= h.max_z) return true;
  }
  return false;
}

// The upward normal of the terrain's facet under (x, z), the triangle that `height_at` blends in, before
// it is normalised: its rise per grid step along x and z turned into (-rise x, cell, -rise z).
glm::vec3 terrain_slope(const world::HeightField& field, float x, float z) {
  const float last = static_cast<float>(field.n - 1);
  const auto grid = [&](float w) {
    const float u = (w - field.origin) / field.cell;
    return std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, last);
  };
  const float u = grid(x), v = grid(z);
  const std::uint32_t i = std::min(static_cast<std::uint32_t>(u), field.n - 2);
  const std::uint32_t j = std::min(static_cast<std::uint32_t>(v), field.n - 2);
  const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
  float dx = 0.0f, dz = 0.0f;  // rise per grid step along x and z
  if (fu + fv <= 1.0f) {
    dx = field.sample(i + 1, j) - field.sample(i, j);
    dz = field.sample(i, j + 1) - field.sample(i, j);
  } else {
    dx = field.sample(i + 1, j + 1) - field.sample(i, j + 1);
    dz = field.sample(i + 1, j + 1) - field.sample(i + 1, j);
  }
  return {-dx, field.cell, -dz};
}

// Pushes the world point P out of the ground: the plane y = 0, or the terrain's surface.
bool push_out_of_ground(const RagdollWorld& world, glm::vec3& p, float r, glm::vec3& normal) {
  if (!world.terrain) {
    if (p.y < r && !in_hole(world.holes, p)) {
      p.y = r;
      normal = UP;
      return true;
    }
    return false;
  }
  const float ground = world.terrain->height_at(p.x, p.z);
  const glm::vec3 slope = terrain_slope(*world.terrain, p.x, p.z);
  // Plainly more than r above the tangent plane: height * cell / |slope| > r, squared.
  const float height = p.y - ground;
  if (height > 0.0f &&
      height * height * slope.y * slope.y > PLAINLY_BEYOND * r * r * glm::dot(slope, slope)) {
    return false;
  }
  const glm::vec3 n = math::normalize_or(slope, UP);
  const float dist = height * n.y;  // distance from the tangent plane under P
  if (!(dist < r) || in_hole(world.holes, p)) return false;
  p += (r - dist) * n;
  normal = n;
  return true;
}

// The hulls a contact query looks at: every hull of the world, or a list in world order holding every hull
// whose bounds meet `reach`; the list serves while the sphere stays far enough inside `reach`.
struct HullSet {
  std::span<const std::size_t> list;
  Bounds reach;
  bool every = false;
};

// The hull is considered only when the sphere's centre lies within its bounds grown by r (bounds included).
inline bool in_grown_bounds(const Bounds& b, glm::vec3 at, float r) {
  return !(at.x < b.min.x - r || at.x > b.max.x + r || at.y < b.min.y - r || at.y > b.max.y + r ||
           at.z < b.min.z - r || at.z > b.max.z + r);
}

inline bool within_reach(const Bounds& reach, glm::vec3 at, float r) {
  return reach.min.x + r <= at.x && at.x <= reach.max.x - r && reach.min.y + r <= at.y && at.y <= reach.max.y - r &&
         reach.min.z + r <= at.z && at.z <= reach.max.z - r;
}

Contact collide_among(const RagdollWorld& world, const HullSet& hulls, glm::vec3 p, glm::vec3 previous, glm::vec3 centre,
                      float r) {
  const std::size_t count = std::min(world.hulls.size(), world.bounds.size());
  // A turn about +Y keeps heights exactly: over flat ground in a world without hulls, a sphere clear of
  // the ground is done with before anything is turned.
  if (!world.terrain && count == 0 && p.y + world.root.y >= r) return {};
  glm::vec3 at = world.yaw * p + world.root;
  // Nor does anything reach a sphere above a hole there.
  if (!world.terrain && count == 0 && in_hole(world.holes, at)) return {};
  const bool listed = count > 0 && !hulls.every && within_reach(hulls.reach, at, r);
  // Over flat ground with no hull near, a sphere clear of the ground is done with.
  if (!world.terrain && listed && hulls.list.empty() && at.y >= r) return {};
  std::optional<glm::vec3> before, inside;  // turned only when a hull needs them
  glm::vec3 normal = UP;
  bool hit = push_out_of_ground(world, at, r, normal);
  // Pushes the sphere out of hull i, whose grown bounds hold it; true when it was inside.
  const auto against = [&](std::size_t i) {
    if (!before) {
      before = world.yaw * previous + world.root;
      inside = world.yaw * centre + world.root;
    }
    const std::vector<Plane>& planes = world.hulls[i].planes;
    bool clear = false;
    for (const Plane& plane : planes) {
      if (glm::dot(plane.normal, at) - plane.offset >= r) {
        clear = true;
        break;
      }
    }
    if (clear || planes.empty()) return false;
    // Face choice: one the sphere was outside of a step ago, else one with the body centre outside, else
    // any; the least penetration among them, the first in plane order on ties.
    std::optional<std::size_t> by_previous, by_centre, any;
    float depth_previous = 0.0f, depth_centre = 0.0f, depth_any = 0.0f;
    for (std::size_t j = 0; j < planes.size(); ++j) {
      const Plane& plane = planes[j];
      const float depth = r - (glm::dot(plane.normal, at) - plane.offset);
      const bool was_outside = glm::dot(plane.normal, *before) - plane.offset >= r - ENTRY_TOLERANCE;
      if (was_outside && (!by_previous || depth < depth_previous)) {
        by_previous = j;
        depth_previous = depth;
      }
      if (glm::dot(plane.normal, *inside) - plane.offset >= 0.0f && (!by_centre || depth < depth_centre)) {
        by_centre = j;
        depth_centre = depth;
      }
      if (!any || depth < depth_any) {
        any = j;
        depth_any = depth;
      }
    }
    const std::size_t face = by_previous ? *by_previous : by_centre ? *by_centre : *any;
    const float depth = by_previous ? depth_previous : by_centre ? depth_centre : depth_any;
    at += depth * planes[face].normal;
    normal = planes[face].normal;
    hit = true;
    return true;
  };
  // A sphere pushed out of the list's reach (the ground lifts one that comes up under it beside a hole by
  // as far as it had fallen) meets every later hull in world order: the earlier ones outside the list were
  // beyond its reach when their turn came.
  std::size_t from = 0;
  if (count == 0) {
    from = count;
  } else if (listed && (!hit || within_reach(hulls.reach, at, r))) {
    from = count;
    for (const std::size_t i : hulls.list) {
      if (i >= count || !in_grown_bounds(world.bounds[i], at, r)) continue;
      if (against(i) && !within_reach(hulls.reach, at, r)) {
        from = i + 1;
        break;
      }
    }
  }
  for (std::size_t i = from; i < count; ++i) {
    if (in_grown_bounds(world.bounds[i], at, r)) against(i);
  }
  if (!hit) return {};
  const glm::quat back = glm::conjugate(world.yaw);
  return {true, back * (at - world.root), back * normal};
}

// ---- Set-up ----

Points start_velocities(const std::optional<PosePair>& pair, float yaw) {
  Points v{};
  v.fill(glm::vec3(0.0f));
  if (!pair || !(pair->seconds > SHORTEST_PAIR) || std::isinf(pair->seconds)) return v;
  const Points a = to_world(particles_from_pose(pair->older.pose), pair->older.position, pair->older.yaw);
  const Points b = to_world(particles_from_pose(pair->newer.pose), pair->newer.position, pair->newer.yaw);
  const glm::quat unturn = about(UP, -yaw);
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    glm::vec3 vk = unturn * (b[k] - a[k]) / pair->seconds;
    if (glm::dot(vk, vk) > MAX_START_SPEED * MAX_START_SPEED) vk = glm::normalize(vk) * MAX_START_SPEED;
    if (finite(vk)) v[k] = vk;
  }
  return v;
}

glm::vec3 push_direction(glm::vec3 direction) {
  if (direction.x * direction.x + direction.z * direction.z > 1e-6f) {
    return glm::normalize(
        glm::vec3(direction.x, std::clamp(direction.y, -PUSH_RISE_LIMIT, PUSH_RISE_LIMIT), direction.z));
  }
  return DEFAULT_PUSH;
}

void add_impulses(Points& v, const Points& p, const RagdollCause& cause) {
  const glm::vec3 d = push_direction(cause.direction);
  if (cause.zone == 2) {
    for (std::size_t k = 0; k < BODY_PARTICLES; ++k) {
      const float h = ZONE2_LIFT_BASE + ZONE2_LIFT_RISE * std::clamp(p[k].y, 0.0f, ZONE2_HEIGHT) / ZONE2_HEIGHT;
      v[k] += ZONE2_PUSH * d + glm::vec3(0.0f, ZONE2_LIFT * h, 0.0f);
    }
    return;
  }
  if (cause.head_hit != 0) {
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    glm::vec2 ab = glm::vec2(d.x, d.z) / len;
    if (!std::isfinite(ab.x) || !std::isfinite(ab.y)) ab = glm::vec2(0.0f, -1.0f);
    const glm::vec3 side(-ab.y, 0.0f, ab.x);
    const float s = glm::dot(p[SHOULDER_L] - p[SHOULDER_R], side) >= 0.0f ? 1.0f : -1.0f;
    v[HEAD] += HEAD_PUSH * d;
    for (const std::size_t k : {NECK_BASE, CHEST, SHOULDER_L, SHOULDER_R}) v[k] += UPPER_PUSH * d;
    v[ABDOMEN] += ABDOMEN_PUSH * d;
    v[HIP_L] += HIP_PUSH * d;
    v[HIP_R] += HIP_PUSH * d;
    v[ELBOW_L] += UPPER_PUSH * d + ELBOW_SPREAD * s * side;
    v[ELBOW_R] += UPPER_PUSH * d - ELBOW_SPREAD * s * side;
    v[WRIST_L] += UPPER_PUSH * d + WRIST_SPREAD * s * side;
    v[WRIST_R] += UPPER_PUSH * d - WRIST_SPREAD * s * side;
    for (std::size_t k = RIFLE_0; k < PARTICLES; ++k) v[k] += RIFLE_PUSH * d + glm::vec3(0.0f, -RIFLE_DROP, 0.0f);
    return;
  }
  const float strength = cause.zone == 0 ? ZONE0_STRENGTH : cause.zone == 1 ? ZONE1_STRENGTH : NO_ZONE_STRENGTH;
  const float h = cause.kind != 0 ? cause.hit_height : p[CHEST].y;
  const float reference = std::clamp(h, LOWEST_REFERENCE, HIGHEST_REFERENCE);
  for (std::size_t k = 0; k < BODY_PARTICLES; ++k) v[k] += strength * d * std::clamp(p[k].y / reference, 0.0f, 1.0f);
}

std::vector<Separation> separation_list() {
  std::vector<Separation> list;
  list.reserve(SEPARATIONS);
  for (const LimbSeparationRow& row : LIMB_SEPARATIONS) {
    list.push_back({row.particle, ABDOMEN, NECK_BASE, row.from_spine, 0});
    list.push_back({row.particle, HIP_L, HIP_R, row.from_hips, 0});
  }
  for (std::size_t k = RIFLE_0; k < PARTICLES; ++k) {
    for (const std::size_t body : RIFLE_KEEPS_CLEAR_OF) list.push_back({k, body, body, RADII[k] + RADII[body], 0});
  }
  return list;
}

glm::quat frame_of(Frame frame, glm::quat pelvis_rot, glm::quat chest_rot) {
  return frame == Frame::Torso ? chest_rot : pelvis_rot;
}

void set_up_joints(Body& body, const Points& p) {
  body.spine_axis = math::normalize_or(p[NECK_BASE] - p[ABDOMEN], UP);
  for (std::size_t i = 0; i < CONES; ++i) {
    const ConeRow& row = CONE_ROWS[i];
    const glm::quat f = frame_of(row.frame, body.pose_pelvis_rot, body.pose_chest_rot);
    const glm::vec3 axis = f * glm::normalize(row.rest);
    const glm::vec3 reference = f * glm::vec3(1.0f, 0.0f, 0.0f);
    const float m = cone_measure(row.a, row.b, p[row.child] - p[row.parent], axis, reference).measure;
    ConeJoint joint{row.a, row.b, row.parent, row.child};
    if (CONE_WIDENING * m > 1.0f) {
      joint.a = std::min(CONE_WIDENING * m * row.a, std::numbers::pi_v<float>);
      joint.b = std::min(CONE_WIDENING * m * row.b, std::numbers::pi_v<float>);
    }
    body.cones[i] = joint;
  }
  const glm::vec3 x = body.pose_pelvis_rot * glm::vec3(1.0f, 0.0f, 0.0f);
  for (std::size_t i = 0; i < KNEES.size(); ++i) {
    const KneeRow& k = KNEES[i];
    const glm::vec3 n = glm::cross(x, p[k.ankle] - p[k.hip]);
    const float inv = 1.0f / glm::length(n);
    body.knee_offsets[i] = std::isfinite(inv) && finite(n * inv)
                               ? std::min(0.0f, glm::dot(p[k.knee] - p[k.hip], n * inv)) - KNEE_MARGIN
                               : -KNEE_MARGIN;
  }
}

// The rifle slides back along its own axis until its muzzle end stops short of a wall; limbs poking into
// a wall fold back to stop just before it.
void clear_of_walls(const RagdollWorld& world, Points& x) {
  const glm::vec3 u = math::normalize_or(x[RIFLE_4] - x[RIFLE_0], DEFAULT_PUSH);
  const float reach = glm::dot(x[RIFLE_4] - x[SHOULDER_R], u) + RIFLE_CLEARANCE;
  if (reach > 0.0f) {
    if (const auto t = first_entry(world, x[SHOULDER_R], x[SHOULDER_R] + reach * u, RIFLE_CLEARANCE)) {
      const glm::vec3 back = u * (reach * (1.0f - *t) + WALL_GAP);
      for (std::size_t k = RIFLE_0; k < PARTICLES; ++k) x[k] -= back;
    }
  }
  static constexpr std::array<std::array<std::size_t, 3>, 5> CHAINS = {{
      {SHOULDER_L, ELBOW_L, WRIST_L},
      {SHOULDER_R, ELBOW_R, WRIST_R},
      {HIP_L, KNEE_L, ANKLE_L},
      {HIP_R, KNEE_R, ANKLE_R},
      {NECK_BASE, HEAD, HEAD},  // a chain of two: the repeated end adds nothing
  }};
  for (const auto& chain : CHAINS) {
    const std::size_t length = chain[1] == chain[2] ? 2 : 3;
    for (std::size_t i = 1; i < length; ++i) {
      const std::size_t parent = chain[i - 1], child = chain[i];
      const auto t = first_entry(world, x[parent], x[child], RADII[child]);
      if (!t) continue;
      const float k = 1.0f - std::max(*t - WALL_GAP, 0.0f);
      const glm::vec3 move = k * (x[child] - x[parent]);
      for (std::size_t j = i; j < length; ++j) x[chain[j]] -= move;
    }
  }
}

}  // namespace

Points particles_from_pose(const FigurePose& pose) {
  Points p{};
  p[HEAD] = pose.head;
  p[NECK_BASE] = pose.chest + pose.chest_rot * NECK_BASE_OFFSET;
  p[CHEST] = pose.chest;
  p[SHOULDER_L] = pose.shoulder_l;
  p[SHOULDER_R] = pose.shoulder_r;
  p[ABDOMEN] = pose.abdomen;
  p[HIP_L] = pose.hip_l;
  p[HIP_R] = pose.hip_r;
  p[ELBOW_L] = pose.elbow_l;
  p[ELBOW_R] = pose.elbow_r;
  p[WRIST_L] = pose.wrist_l;
  p[WRIST_R] = pose.wrist_r;
  p[KNEE_L] = pose.knee_l;
  p[KNEE_R] = pose.knee_r;
  p[ANKLE_L] = pose.ankle_l;
  p[ANKLE_R] = pose.ankle_r;
  for (std::size_t i = 0; i < RIFLE_POINTS.size(); ++i) {
    p[RIFLE_0 + i] = pose.rifle.rotation * (RIFLE_POINTS[i] * pose.rifle.scale) + pose.rifle.translation;
  }
  return p;
}

Points to_world(const Points& points, glm::vec3 position, float yaw) {
  const glm::quat q = about(UP, yaw);
  Points out{};
  for (std::size_t k = 0; k < PARTICLES; ++k) out[k] = q * points[k] + position;
  return out;
}

ConeMeasure cone_measure(float a, float b, glm::vec3 bone, glm::vec3 axis, glm::vec3 reference) {
  const glm::vec3 u = math::normalize_or(bone, axis);
  const float angle = std::acos(std::clamp(glm::dot(u, axis), -1.0f, 1.0f));
  const glm::vec3 swing = math::normalize_or(glm::cross(axis, u), reference);
  const float sa = glm::dot(swing, reference) / a;
  const float sb = glm::dot(swing, glm::cross(axis, reference)) / b;
  const float limit = 1.0f / std::sqrt(sa * sa + sb * sb);
  return {angle / limit, limit, swing};
}

void init_separations(std::vector<Separation>& separations, const Points& x) {
  for (Separation& s : separations) {
    const glm::vec3 seg = x[s.end] - x[s.start];
    const float len2 = glm::dot(seg, seg);
    const float u = len2 > 1e-10f ? std::clamp(glm::dot(x[s.particle] - x[s.start], seg) / len2, 0.0f, 1.0f) : 0.0f;
    s.apart = glm::length(x[s.particle] - (x[s.start] + u * seg)) >= s.minimum ? 1 : 0;
  }
}

RagdollWorld make_world(const world::Arena& arena, glm::vec3 origin, float yaw) {
  RagdollWorld w;
  w.yaw = about(UP, yaw);
  w.root = origin;
  w.holes = arena.holes;
  w.terrain = arena.terrain;
  for (const world::ColliderBox& b : arena.boxes) {
    if (!near_root(origin, b.min, b.max)) continue;
    w.hulls.push_back(box_hull(b));
    w.bounds.push_back({b.min, b.max});
  }
  for (const world::Ramp& r : arena.ramps) {
    const float f = (r.y1 - r.y0) / std::max(r.x1 - r.x0, 1e-4f);
    const float top = std::max(r.y0, r.y1);
    const float under = std::min(r.y0, r.y1) - r.thickness;
    const float bottom = r.kind != world::RAMP_WEDGE && under > 0.0f ? under : 0.0f;
    if (!near_root(origin, {r.x0, bottom, r.z0}, {r.x1, top, r.z1})) continue;
    const float s = std::sqrt(f * f + 1.0f);
    RagdollHull hull{{{glm::vec3(-f, 1.0f, 0.0f) / s, (r.y0 - r.x0 * f) / s},
                      {{-1, 0, 0}, -r.x0},
                      {{1, 0, 0}, r.x1},
                      {{0, 0, -1}, -r.z0},
                      {{0, 0, 1}, r.z1}}};
    if (r.kind != world::RAMP_WEDGE) {
      hull.planes.push_back({glm::vec3(f, -1.0f, 0.0f) / s, (r.thickness - r.y0 + r.x0 * f) / s});
    } else {
      hull.planes.push_back({{0, -1, 0}, 0.0f});
    }
    w.hulls.push_back(std::move(hull));
    w.bounds.push_back({{r.x0, bottom, r.z0}, {r.x1, top, r.z1}});
  }
  return w;
}

Contact collide(const RagdollWorld& world, glm::vec3 p, glm::vec3 previous, glm::vec3 centre, float r) {
  return collide_among(world, {{}, {}, true}, p, previous, centre, r);
}

glm::vec3 rub(glm::vec3 v, glm::vec3 n, float push) {
  if (glm::length(v) < SLOW_CONTACT) v *= SLOW_BRAKE;
  const glm::vec3 vt = v - glm::dot(v, n) * n;
  const float lt = glm::length(vt);
  if (lt > 1e-9f) {
    float k = std::min(FRICTION * push / lt, 1.0f);
    k += EXTRA_FRICTION * (1.0f - k);
    v -= k * vt;
  }
  return v;
}

glm::quat match_cluster(Points& current, const Points& rest, std::span<const std::size_t> cluster,
                        glm::quat rotation) {
  const glm::vec3 c = centroid(current, cluster);
  const glm::vec3 c0 = centroid(rest, cluster);
  const glm::quat q = extract_rotation(current, rest, cluster, c, c0, rotation);
  for (const std::size_t k : cluster) current[k] = c + q * (rest[k] - c0);
  return q;
}

Body set_up(const world::Arena& arena, glm::vec3 origin, float yaw, const FigurePose& pose,
            const std::optional<PosePair>& pair, const RagdollCause& cause) {
  Body body;
  const Points p = particles_from_pose(pose);
  Points v = start_velocities(pair, yaw);
  add_impulses(v, p, cause);

  for (const BoneRow& row : BONE_ROWS) {
    body.bones.push_back({row.a, row.b, row.length > 0.0f ? row.length : glm::distance(p[row.a], p[row.b])});
  }
  for (const BoneRow& row : SPACER_ROWS) {
    body.spacers.push_back({row.a, row.b, std::min(glm::distance(p[row.a], p[row.b]), row.length)});
  }
  body.separations = separation_list();
  init_separations(body.separations, p);

  body.pose_pelvis_rot = pose.pelvis_rot;
  body.pose_chest_rot = pose.chest_rot;
  body.head_hit = cause.head_hit != 0;
  set_up_joints(body, p);

  body.world = make_world(arena, origin, yaw);
  Points x = p;
  clear_of_walls(body.world, x);
  body.grips = {{WRIST_R, RIFLE_1, glm::distance(x[WRIST_R], x[RIFLE_1])},
                {WRIST_L, RIFLE_2, glm::distance(x[WRIST_L], x[RIFLE_2])}};

  body.current = x;
  body.rest = p;
  for (std::size_t k = 0; k < PARTICLES; ++k) body.previous[k] = x[k] - v[k] / STEPS_PER_SECOND;
  float kinetic = 0.0f;
  const float potential = energy(body.current, body.previous, kinetic);
  body.lowest_energy = potential + kinetic;
  return body;
}

namespace {

void project_distance(Points& x, const Link& link, bool push_only) {
  const glm::vec3 d = x[link.b] - x[link.a];
  const float len2 = glm::dot(d, d);
  if (push_only && len2 > PLAINLY_BEYOND * link.length * link.length) return;  // plainly far enough apart
  const float len = std::sqrt(len2);
  if (len < 1e-6f || (push_only && len >= link.length)) return;
  const float wa = INVERSE_MASSES[link.a], wb = INVERSE_MASSES[link.b];
  const float k = (len - link.length) / (len * (wa + wb));
  x[link.a] += wa * k * d;
  x[link.b] -= wb * k * d;
}

// The squared tangent of a little less than half of `limit`: a turn whose half-angle tangent squared lies
// below it turns plainly less than `limit`.
float inside_tangent2(float limit) {
  const double t = std::tan(PLAINLY_INSIDE * 0.5 * static_cast<double>(limit));
  return static_cast<float>(t * t);
}

// Limits one of the spine's swing and twist parts to `limit` radians (`inside2` its `inside_tangent2`).
glm::quat limit_angle(glm::quat q, float limit, float inside2) {
  if (q.w < 0.0f) q = -q;
  const glm::vec3 v(q.x, q.y, q.z);
  const float s2 = glm::dot(v, v);
  if (s2 < inside2 * q.w * q.w) return q;
  const float s = std::sqrt(s2);
  if (s >= 1e-8f && 2.0f * std::atan2(s, q.w) > limit) {
    const glm::vec3 xyz = v * (std::sin(limit / 2.0f) / s);
    return {std::cos(limit / 2.0f), xyz.x, xyz.y, xyz.z};
  }
  return q;
}

// The rest directions of the cones, normalised once.
const std::array<glm::vec3, CONES>& cone_rests() {
  static const std::array<glm::vec3, CONES> rests = [] {
    std::array<glm::vec3, CONES> r{};
    for (std::size_t i = 0; i < CONES; ++i) r[i] = glm::normalize(CONE_ROWS[i].rest);
    return r;
  }();
  return rests;
}

// Per cone, the cosine of a little less than its narrower half-angle: a bone whose direction lies closer
// to the axis is inside the cone whatever the direction of its swing, the limit about any swing axis being
// at least the narrower half-angle.
std::array<float, CONES> cone_inside_cosines(const Body& b) {
  std::array<float, CONES> c{};
  for (std::size_t i = 0; i < CONES; ++i) {
    c[i] = static_cast<float>(std::cos(PLAINLY_INSIDE * std::min(b.cones[i].a, b.cones[i].b)));
  }
  return c;
}

void cone_joints(Body& b, const std::array<float, CONES>& inside_cosines) {
  const glm::quat torso = b.torso * b.pose_chest_rot;
  const glm::quat pelvis = b.pelvis * b.pose_pelvis_rot;
  const std::array<glm::vec3, CONES>& rests = cone_rests();
  for (std::size_t i = 0; i < CONES; ++i) {
    const ConeJoint& joint = b.cones[i];
    const glm::quat& f = CONE_ROWS[i].frame == Frame::Torso ? torso : pelvis;
    const glm::vec3 axis = f * rests[i];
    glm::vec3& child = b.current[joint.child];
    glm::vec3& parent = b.current[joint.parent];
    const glm::vec3 d = child - parent;
    const float inside = inside_cosines[i];
    const float ahead = glm::dot(axis, d), len2 = glm::dot(d, d);
    if (inside > 0.0f && ahead > 0.0f && ahead * ahead > PLAINLY_BEYOND * inside * inside * len2) continue;
    const float len = std::sqrt(len2);
    glm::vec3 u = d / len;
    if (!finite(u)) continue;  // the bone has no direction: it lies along the axis
    const float along = glm::dot(axis, u);
    if (along > inside) continue;
    const glm::vec3 x_axis = f * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 y_axis = glm::cross(axis, x_axis);
    const float angle = std::acos(std::clamp(along, -1.0f, 1.0f));
    const glm::vec3 n = math::normalize_or(glm::cross(axis, u), x_axis);
    const float na = glm::dot(n, x_axis) / joint.a, nb = glm::dot(n, y_axis) / joint.b;
    const float limit = 1.0f / std::sqrt(na * na + nb * nb);
    if (!(angle / limit > 1.0f)) continue;
    const glm::vec3 limited = about(n, limit) * axis;
    const glm::vec3 fix = 0.5f * (len * limited - d);
    const float wc = MASSES[joint.parent] / (MASSES[joint.parent] + MASSES[joint.child]);
    child += wc * fix;
    parent -= (1.0f - wc) * fix;
  }
}

void hold(Body& b, float h) {
  std::array<std::size_t, BODY_PARTICLES> set{};
  std::size_t n = 0;
  for (std::size_t k = 0; k < BODY_PARTICLES; ++k) {
    if (k == HEAD && b.head_hit) continue;
    set[n++] = k;
  }
  const std::span<const std::size_t> held(set.data(), n);
  const glm::vec3 c = centroid(b.current, held);
  const glm::vec3 c0 = centroid(b.rest, held);
  b.hold = extract_rotation(b.current, b.rest, held, c, c0, b.hold);
  for (const std::size_t k : held) b.current[k] += h * (c + b.hold * (b.rest[k] - c0) - b.current[k]);
}

void separations(Body& b) {
  for (Separation& s : b.separations) {
    glm::vec3& p = b.current[s.particle];
    glm::vec3 closest = b.current[s.start];  // a separation from a point: its segment has no length
    if (s.end != s.start) {
      const glm::vec3 seg = b.current[s.end] - b.current[s.start];
      const float len2 = glm::dot(seg, seg);
      const float u = len2 > 1e-10f ? std::clamp(glm::dot(p - b.current[s.start], seg) / len2, 0.0f, 1.0f) : 0.0f;
      closest += u * seg;
    }
    const glm::vec3 away = p - closest;
    const float dist2 = glm::dot(away, away);
    // Plainly farther apart than the minimum: the distance itself is not needed.
    if (dist2 > PLAINLY_BEYOND * s.minimum * s.minimum) {
      s.apart = 1;
      continue;
    }
    const float dist = std::sqrt(dist2);
    if (s.apart == 0) {
      s.apart = dist >= s.minimum ? 1 : 0;
      continue;
    }
    if (!(dist < s.minimum) || dist < 1e-6f) continue;
    glm::vec3 d = p - closest;
    d.y = std::max(d.y, 0.0f);
    const glm::vec3 n = d / glm::length(d);
    if (!finite(n)) continue;
    const glm::vec3 corr = (s.minimum - dist) * n;
    if (s.particle >= RIFLE_0) {
      p += corr;
      continue;
    }
    const float ms = MASSES[s.start], me = MASSES[s.end];
    const float w = (ms + me) / (MASSES[s.particle] + ms + me);
    p += w * corr;
    b.current[s.start] -= (1.0f - w) * corr;
    b.current[s.end] -= (1.0f - w) * corr;
  }
}

bool bounds_overlap(const Bounds& a, const Bounds& b) {
  return !(a.max.x < b.min.x || a.min.x > b.max.x || a.max.y < b.min.y || a.min.y > b.max.y || a.max.z < b.min.z ||
           a.min.z > b.max.z);
}

// How far a point near `at` may land from its place when turned into the world, with rounding, plus a
// little: far above what the handful of operations of the turn can round away at these magnitudes.
float turn_slack(glm::vec3 at, glm::vec3 root) {
  const glm::vec3 m = glm::max(glm::abs(at), glm::abs(root));
  return OPEN_SLACK + OPEN_SLACK_SHARE * std::max({m.x, m.y, m.z});
}

// How far the world point `at` lies inside the hole that holds it deepest, in x and z; negative when no hole
// holds it. Worked out in double, where the differences of floats are exact.
double hole_clearance(const std::vector<world::HoleRect>& holes, glm::vec3 at) {
  double best = -1.0;
  for (const world::HoleRect& h : holes) {
    const double x = at.x, z = at.z;
    best = std::max(best, std::min({x - h.min_x, h.max_x - x, z - h.min_z, h.max_z - z}));
  }
  return best;
}

// The open ball of a sphere of radius r whose place before the solver is `centre`; `hulls` when the world
// has hulls, `listed` then the hulls listed near the sphere this step.
OpenBall open_ball(const RagdollWorld& world, glm::vec3 centre, float r, bool hulls,
                   std::span<const std::size_t> listed) {
  OpenBall ball;
  const glm::vec3 at = world.yaw * centre + world.root;
  if (!finite(at)) return ball;
  ball.centre = centre;
  const double slack = turn_slack(at, world.root);
  // Within the reach's margin, less the radius, the sphere stays inside the reach its list serves; and it
  // stays out of the grown bounds of every listed hull while it is nearer than their gap, less the radius
  // (the widest gap along one axis: the bounds are grown along each axis).
  double room = STEP_HULL_MARGIN - r;
  for (const std::size_t i : listed) {
    if (i >= world.bounds.size()) continue;
    const Bounds& bounds = world.bounds[i];
    const double gap_x = std::max(double{bounds.min.x} - at.x, double{at.x} - bounds.max.x);
    const double gap_y = std::max(double{bounds.min.y} - at.y, double{at.y} - bounds.max.y);
    const double gap_z = std::max(double{bounds.min.z} - at.z, double{at.z} - bounds.max.z);
    const double gap = std::max(gap_x, std::max(gap_y, gap_z));
    room = std::min(room, gap - r);
  }
  const double reach = hulls ? room - slack : std::numeric_limits<double>::infinity();
  const double hole = std::min(hole_clearance(world.holes, at) - slack, reach);
  if (hulls && reach > 0.0) ball.sky2 = static_cast<float>(reach * reach);
  if (hole > 0.0) ball.hole2 = static_cast<float>(hole * hole);
  return ball;
}

// The open balls of this step's particles and bones, over flat ground only; `hulls` when the world has hulls,
// the lists of this step being made.
void open_balls(Body& b, bool hulls) {
  if (b.world.terrain || (!hulls && b.world.holes.empty())) return;
  b.bone_open.resize(b.bones.size());
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    const std::span<const std::size_t> listed =
        hulls ? std::span<const std::size_t>(b.particle_hulls)
                    .subspan(b.particle_hull_start[k], b.particle_hull_start[k + 1] - b.particle_hull_start[k])
              : std::span<const std::size_t>();
    b.particle_open[k] = open_ball(b.world, b.current[k], RADII[k], hulls, listed);
    b.any_open = b.any_open || b.particle_open[k].sky2 > 0.0f || b.particle_open[k].hole2 > 0.0f;
  }
  for (std::size_t j = 0; j < b.bones.size(); ++j) {
    const Link& bone = b.bones[j];
    const std::span<const std::size_t> listed =
        hulls ? std::span<const std::size_t>(b.bone_hulls)
                    .subspan(b.bone_hull_start[j], b.bone_hull_start[j + 1] - b.bone_hull_start[j])
              : std::span<const std::size_t>();
    b.bone_open[j] = open_ball(b.world, 0.5f * (b.current[bone.a] + b.current[bone.b]),
                               std::min(RADII[bone.a], RADII[bone.b]), hulls, listed);
    b.any_open = b.any_open || b.bone_open[j].sky2 > 0.0f || b.bone_open[j].hole2 > 0.0f;
  }
}

// The hulls whose bounds come near the body this step, and of those the ones near each particle. The lists
// keep the world order of the hulls.
void near_hulls(Body& b) {
  b.near.clear();
  b.particle_hulls.clear();
  b.particle_hull_start.fill(0);
  b.bone_hulls.clear();
  b.bone_hull_start.assign(b.bones.size() + 1, 0);
  if (b.any_open) {
    b.particle_open.fill(OpenBall{});
    b.bone_open.assign(b.bones.size(), OpenBall{});
    b.any_open = false;
  }
  const std::size_t count = std::min(b.world.hulls.size(), b.world.bounds.size());
  if (b.scan == HullScan::Every) return;
  if (count == 0) {
    open_balls(b, false);
    return;
  }
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    const glm::vec3 now = b.world.yaw * b.current[k] + b.world.root;
    const glm::vec3 before = b.world.yaw * b.previous[k] + b.world.root;
    b.particle_reach[k] = {glm::min(now, before) - glm::vec3(STEP_HULL_MARGIN),
                           glm::max(now, before) + glm::vec3(STEP_HULL_MARGIN)};
  }
  b.body_reach = b.particle_reach[0];
  for (const Bounds& reach : b.particle_reach) {
    b.body_reach.min = glm::min(b.body_reach.min, reach.min);
    b.body_reach.max = glm::max(b.body_reach.max, reach.max);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (bounds_overlap(b.world.bounds[i], b.body_reach)) b.near.push_back(i);
  }
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    b.particle_hull_start[k] = b.particle_hulls.size();
    for (const std::size_t i : b.near) {
      if (bounds_overlap(b.world.bounds[i], b.particle_reach[k])) b.particle_hulls.push_back(i);
    }
  }
  b.particle_hull_start[PARTICLES] = b.particle_hulls.size();
  b.bone_reach.resize(b.bones.size());
  b.bone_hull_start.resize(b.bones.size() + 1);
  for (std::size_t j = 0; j < b.bones.size(); ++j) {
    const Bounds& ra = b.particle_reach[b.bones[j].a];
    const Bounds& rb = b.particle_reach[b.bones[j].b];
    b.bone_reach[j] = {glm::min(ra.min, rb.min), glm::max(ra.max, rb.max)};
    b.bone_hull_start[j] = b.bone_hulls.size();
    for (const std::size_t i : b.near) {
      if (bounds_overlap(b.world.bounds[i], b.bone_reach[j])) b.bone_hulls.push_back(i);
    }
  }
  b.bone_hull_start[b.bones.size()] = b.bone_hulls.size();
  open_balls(b, true);
}

// The hulls bone j's sweep looks at this step.
HullSet hulls_near_bone(const Body& b, std::size_t j) {
  if (b.bone_reach.size() != b.bones.size() || b.bone_hull_start.size() != b.bones.size() + 1) {
    return {{}, {}, true};  // no lists made for these bones: every hull
  }
  const std::span<const std::size_t> all = b.bone_hulls;
  return {all.subspan(b.bone_hull_start[j], b.bone_hull_start[j + 1] - b.bone_hull_start[j]), b.bone_reach[j],
          b.scan == HullScan::Every};
}

// The hulls particle k's contact and probe look at this step.
HullSet hulls_near_particle(const Body& b, std::size_t k) {
  const std::span<const std::size_t> all = b.particle_hulls;
  return {all.subspan(b.particle_hull_start[k], b.particle_hull_start[k + 1] - b.particle_hull_start[k]),
          b.particle_reach[k], b.scan == HullScan::Every};
}

// True when the query of a sphere of radius r at p meets nothing this step, by its open ball. The test
// reads the coordinates one by one, as they lie in the body's arrays.
inline bool in_the_open(const OpenBall& ball, glm::vec3 p, float root_y, float r) {
  const float dx = p.x - ball.centre.x, dy = p.y - ball.centre.y, dz = p.z - ball.centre.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  return d2 < ball.hole2 || (d2 < ball.sky2 && p.y + root_y >= r);
}

struct StepContacts {
  std::array<bool, PARTICLES> touched{};
  std::array<glm::vec3, PARTICLES> normal{};
  std::array<float, PARTICLES> push{};
};

void bone_sweeps(Body& b, StepContacts& c, glm::vec3 centre) {
  for (std::size_t j = 0; j < b.bones.size(); ++j) {
    const Link& bone = b.bones[j];
    const glm::vec3 m = 0.5f * (b.current[bone.a] + b.current[bone.b]);
    const glm::vec3 m_prev = 0.5f * (b.previous[bone.a] + b.previous[bone.b]);
    const float r = std::min(RADII[bone.a], RADII[bone.b]);
    if (b.any_open && in_the_open(b.bone_open[j], m, b.world.root.y, r)) continue;
    const Contact hit = collide_among(b.world, hulls_near_bone(b, j), m, m_prev, centre, r);
    if (!hit.hit) continue;
    const glm::vec3 d = hit.point - m;
    for (const std::size_t k : {bone.a, bone.b}) {
      b.current[k] += d;
      c.push[k] += 0.5f * std::max(glm::dot(d, hit.normal), 0.0f);
      if (!c.touched[k]) {
        c.touched[k] = true;
        c.normal[k] = hit.normal;
      }
    }
  }
}

void particle_contacts(Body& b, StepContacts& c, glm::vec3 centre) {
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    if (b.any_open && in_the_open(b.particle_open[k], b.current[k], b.world.root.y, RADII[k])) continue;
    const Contact hit =
        collide_among(b.world, hulls_near_particle(b, k), b.current[k], b.previous[k], centre, RADII[k]);
    if (!hit.hit) continue;
    c.push[k] += std::max(glm::dot(hit.point - b.current[k], hit.normal), 0.0f);
    b.current[k] = hit.point;
    c.touched[k] = true;
    c.normal[k] = hit.normal;
  }
}

void bone_damping(Body& b) {
  for (const Link& bone : b.bones) {
    glm::vec3 va = b.current[bone.a] - b.previous[bone.a];
    glm::vec3 vb = b.current[bone.b] - b.previous[bone.b];
    const glm::vec3 dv = BONE_DAMPING * (vb - va);
    const float wa = INVERSE_MASSES[bone.a], wb = INVERSE_MASSES[bone.b];
    va += wa / (wa + wb) * dv;
    vb -= wb / (wa + wb) * dv;
    b.previous[bone.a] = b.current[bone.a] - va;
    b.previous[bone.b] = b.current[bone.b] - vb;
  }
}

template <std::size_t N>
bool any_touches(const std::array<bool, PARTICLES>& touch, const std::array<std::size_t, N>& set) {
  return std::any_of(set.begin(), set.end(), [&](std::size_t k) { return touch[k]; });
}

}  // namespace

void spine_joint(Body& b) {
  const glm::quat q = glm::conjugate(b.pelvis) * b.torso;
  const float along = glm::dot(glm::vec3(q.x, q.y, q.z), b.spine_axis);
  glm::quat twist(q.w, along * b.spine_axis.x, along * b.spine_axis.y, along * b.spine_axis.z);
  const float len2 = glm::dot(twist, twist);
  twist = len2 < 1e-12f ? IDENTITY : twist / std::sqrt(len2);
  const glm::quat swing = q * glm::conjugate(twist);
  static const float swing_inside = inside_tangent2(SWING_LIMIT), twist_inside = inside_tangent2(TWIST_LIMIT);
  const glm::quat qc = limit_angle(swing, SWING_LIMIT, swing_inside) * limit_angle(twist, TWIST_LIMIT, twist_inside);
  if (std::abs(glm::dot(qc, q)) > 0.9999999f) return;
  glm::quat d = b.pelvis * qc * glm::conjugate(b.torso);
  if (d.w < 0.0f) d = -d;
  const glm::vec3 dv(d.x, d.y, d.z);
  const float s = glm::length(dv);
  if (!(s > 0.0f)) return;
  const float angle = 2.0f * std::atan2(s, d.w);
  const glm::vec3 axis = dv / s;
  const glm::quat r1 = about(axis, angle * UPPER_TURN);
  const glm::quat r2 = about(axis, angle * HIP_TURN);
  const glm::quat r2c = glm::conjugate(r2);
  const glm::vec3 o = b.current[ABDOMEN];
  for (const std::size_t k : {NECK_BASE, CHEST, SHOULDER_L, SHOULDER_R}) b.current[k] = o + r1 * (b.current[k] - o);
  for (const std::size_t k : {HIP_L, HIP_R}) b.current[k] = o + r2c * (b.current[k] - o);
  b.torso = r1 * b.torso;
  b.pelvis = r2c * b.pelvis;
}

void knee_planes(Body& b) {
  const glm::vec3 x = (b.pelvis * b.pose_pelvis_rot) * glm::vec3(1.0f, 0.0f, 0.0f);
  for (std::size_t i = 0; i < KNEES.size(); ++i) {
    const KneeRow& k = KNEES[i];
    const glm::vec3 c = glm::cross(x, b.current[k.ankle] - b.current[k.hip]);
    const float inv = 1.0f / glm::length(c);
    if (!std::isfinite(inv) || !finite(c * inv)) continue;
    const glm::vec3 n = c * inv;
    const float v = glm::dot(b.current[k.knee] - b.current[k.hip], n) - b.knee_offsets[i];
    if (v >= 0.0f) continue;
    const glm::vec3 e = -0.5f * v * n;
    b.current[k.knee] += KNEE_SHARE * e;
    b.current[k.hip] -= KNEE_ENDS_SHARE * e;
    b.current[k.ankle] -= KNEE_ENDS_SHARE * e;
  }
}

RagdollRecord start_record(const Body& b) {
  RagdollRecord record;
  record.rest = b.rest;
  record.frames.reserve(static_cast<std::size_t>(LONGEST_FALL * STEPS_PER_SECOND));
  record.frames.push_back({IDENTITY, IDENTITY, IDENTITY, b.rest});
  return record;
}

namespace {

// Matches two clusters that share no particle, as `match_cluster` matches each on its own: the two
// refinements run interleaved so that neither waits on the other's arithmetic.
void match_disjoint_clusters(Points& current, const Points& rest, std::span<const std::size_t> first,
                             glm::quat& first_rotation, std::span<const std::size_t> second,
                             glm::quat& second_rotation) {
  const glm::vec3 c1 = centroid(current, first), c2 = centroid(current, second);
  const glm::vec3 r1 = centroid(rest, first), r2 = centroid(rest, second);
  const glm::mat3 a1 = shape_correlation(current, rest, first, c1, r1);
  const glm::mat3 a2 = shape_correlation(current, rest, second, c2, r2);
  bool turning1 = true, turning2 = true;
  for (int pass = 0; pass < EXTRACTION_PASSES && (turning1 || turning2); ++pass) {
    if (turning1) turning1 = refine_rotation(first_rotation, a1);
    if (turning2) turning2 = refine_rotation(second_rotation, a2);
  }
  for (const std::size_t k : first) current[k] = c1 + first_rotation * (rest[k] - r1);
  for (const std::size_t k : second) current[k] = c2 + second_rotation * (rest[k] - r2);
}

}  // namespace

bool advance(Body& b, RagdollRecord& record) {
  const auto l = static_cast<std::uint32_t>(record.frames.size());
  if (static_cast<float>(l) * STEP >= LONGEST_FALL) return false;
  const float t = static_cast<float>(l - 1) * STEP;
  const float t_end = t + STEP;

  const float c = b.lying > 0.0f
                      ? std::exp(-STEP * (BASE_DAMPING_RATE +
                                          LYING_DAMPING_RATE * smooth((t - LYING_DAMPING_START) / LYING_DAMPING_RAMP)))
                      : BASE_DAMPING;
  std::array<float, PARTICLES> falling{};
  for (const std::size_t k : TRUNK) falling[k] = (b.previous[k].y - b.current[k].y) / STEP;
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    const glm::vec3 x = b.current[k];
    b.current[k] = x + c * (x - b.previous[k]) + glm::vec3(0.0f, -GRAVITY * STEP * STEP, 0.0f);
    b.previous[k] = x;
  }
  StepContacts contacts;
  const float t0 = b.head_hit ? HOLD_START_HEAD : HOLD_START;
  const float fade = b.head_hit ? HOLD_FADE_HEAD : HOLD_FADE;
  const float h = HOLD_WEIGHT * (1.0f - smooth((t - t0) / fade));
  const float grip_time = b.head_hit ? GRIP_TIME_HEAD : GRIP_TIME;
  near_hulls(b);
  const std::array<float, CONES> inside_cosines = cone_inside_cosines(b);

  for (int iteration = 0; iteration < SOLVER_ITERATIONS; ++iteration) {
    for (const Link& bone : b.bones) project_distance(b.current, bone, false);
    if (t < grip_time) {
      for (const Link& grip : b.grips) project_distance(b.current, grip, false);
    }
    for (const Link& spacer : b.spacers) project_distance(b.current, spacer, true);
    // The rifle shares no particle with the pelvis and the torso: matching it with the pelvis gives what
    // matching it after the torso would.
    match_disjoint_clusters(b.current, b.rest, PELVIS_CLUSTER, b.pelvis, RIFLE_CLUSTER, b.rifle);
    b.torso = match_cluster(b.current, b.rest, TORSO_CLUSTER, b.torso);
    spine_joint(b);
    cone_joints(b, inside_cosines);
    knee_planes(b);
    if (h > 0.0f) hold(b, h);
    separations(b);
    const glm::vec3 centre = b.current[ABDOMEN];
    bone_sweeps(b, contacts, centre);
    particle_contacts(b, contacts, centre);
  }
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    if (contacts.touched[k]) {
      b.previous[k] = b.current[k] - rub(b.current[k] - b.previous[k], contacts.normal[k], contacts.push[k]);
    }
  }
  bone_damping(b);

  std::array<bool, PARTICLES> touch{};
  for (std::size_t k = 0; k < PARTICLES; ++k) {
    const glm::vec3 probe = b.current[k] - glm::vec3(0.0f, PROBE_REACH, 0.0f);
    touch[k] = contacts.touched[k] ||
               (!(b.any_open && in_the_open(b.particle_open[k], probe, b.world.root.y, RADII[k])) &&
                collide_among(b.world, hulls_near_particle(b, k), probe, b.current[k], b.current[ABDOMEN], RADII[k])
                    .hit);
  }
  b.lying = any_touches(touch, HIP_GROUP) && any_touches(touch, CHEST_GROUP) ? b.lying + STEP : 0.0f;

  for (const std::size_t k : LANDING_ORDER) {
    if (!contacts.touched[k] || !(contacts.normal[k].y > LANDING_NORMAL_Y)) continue;
    if (!b.landed) {
      b.landed = true;
      b.land_time = t_end;
    }
    if (falling[k] > IMPACT_SPEED && !b.impacted) {
      b.impacted = true;
      b.impact_time = t_end;
    }
  }

  float kinetic = 0.0f;
  float potential = energy(b.current, b.previous, kinetic);
  if (kinetic > 0.0f && potential + kinetic > b.lowest_energy) {
    const float s = std::sqrt(std::max(b.lowest_energy - potential, 0.0f) / kinetic);
    for (std::size_t k = 0; k < PARTICLES; ++k) b.previous[k] = b.current[k] - s * (b.current[k] - b.previous[k]);
    potential = energy(b.current, b.previous, kinetic);
  }
  const float total = potential + kinetic;
  if (!std::isnan(total)) b.lowest_energy = std::min(b.lowest_energy, total);

  record.frames.push_back({b.pelvis, b.torso, b.rifle, b.current});

  b.resting = b.lying > 0.0f && std::sqrt(2.0f * kinetic / TOTAL_MASS) < REST_SPEED ? b.resting + STEP : 0.0f;
  return !(b.resting >= REST_TIME || (t_end >= LYING_STOP_AFTER && b.lying >= LYING_STOP_TIME));
}

float settle_time(const Body& b, const RagdollRecord& record) {
  const float duration = static_cast<float>(record.frames.size() - 1) * STEP;
  return std::min(duration, b.impacted ? b.impact_time : b.landed ? b.land_time : UNSETTLED_SHARE * duration);
}

float total_energy(const Points& current, const Points& previous) {
  float kinetic = 0.0f;
  const float potential = energy(current, previous, kinetic);
  return potential + kinetic;
}

RagdollRecord simulate(Body b) {
  RagdollRecord record = start_record(b);
  while (advance(b, record)) {
  }
  record.settle_time = settle_time(b, record);
  return record;
}

RagdollRecord step(const world::Arena& arena, glm::vec3 origin, float yaw, const FigurePose& pose,
                   const std::optional<PosePair>& pair, const RagdollCause& cause) {
  return simulate(set_up(arena, origin, yaw, pose, pair, cause));
}

namespace {

struct Cluster {
  glm::vec3 rest, now;
};

template <std::size_t N>
Cluster cluster_centres(const RagdollRecord& record, const Points& now, const std::array<std::size_t, N>& set) {
  return {centroid(record.rest, set), centroid(now, set)};
}

glm::vec3 attach(glm::quat q, const Cluster& c, glm::vec3 p) { return c.now + q * (p - c.rest); }

}  // namespace

FigurePose from_pose(const RagdollRecord& record, const FigurePose& src, float t) {
  if (!std::isfinite(t)) t = 0.0f;
  const std::size_t n = record.frames.size();
  if (n == 0) return src;  // no record made by `step` is empty
  const float f = std::clamp(STEPS_PER_SECOND * t, 0.0f, static_cast<float>(n - 1));
  const std::size_t i = static_cast<std::size_t>(std::floor(f));
  const std::size_t j = std::min(i + 1, n - 1);
  const float s = f - static_cast<float>(i);
  const RagdollFrame& a = record.frames[i];
  const RagdollFrame& b = record.frames[j];
  Points p{};
  for (std::size_t k = 0; k < PARTICLES; ++k) p[k] = a.positions[k] + (b.positions[k] - a.positions[k]) * s;
  const float w = std::clamp(s, 0.0f, 1.0f);
  const glm::quat qa = math::blend_rotation(a.pelvis, b.pelvis, w);
  const glm::quat qb = math::blend_rotation(a.torso, b.torso, w);
  const glm::quat qc = math::blend_rotation(a.rifle, b.rifle, w);

  const Cluster pelvis = cluster_centres(record, p, PELVIS_CLUSTER);
  const Cluster torso = cluster_centres(record, p, TORSO_CLUSTER);
  const Cluster rifle = cluster_centres(record, p, RIFLE_CLUSTER);

  FigurePose out = src;
  out.pelvis = attach(qa, pelvis, src.pelvis);
  out.hip_l = attach(qa, pelvis, src.hip_l);
  out.hip_r = attach(qa, pelvis, src.hip_r);
  out.abdomen = attach(qa, pelvis, src.abdomen);
  out.chest = attach(qb, torso, src.chest);
  out.shoulder_l = attach(qb, torso, src.shoulder_l);
  out.shoulder_r = attach(qb, torso, src.shoulder_r);
  out.neck_base = attach(qb, torso, src.neck_base);
  out.pelvis_rot = qa * src.pelvis_rot;
  out.chest_rot = qb * src.chest_rot;
  out.abdomen_rot = math::blend_rotation(qa, qb, 0.5f) * src.abdomen_rot;

  const glm::vec3 v = qb * (src.head - src.neck_base);
  const glm::quat turn = arc(v, p[HEAD] - out.neck_base);
  out.head = out.neck_base + turn * v;
  out.neck = out.neck_base + turn * (qb * (src.neck - src.neck_base));
  out.head_rot = turn * qb * src.head_rot;

  const actors::body::LimbSolve arm_l = actors::body::two_bone_ik(out.shoulder_l, p[WRIST_L], ARM_UPPER, ARM_LOWER, p[ELBOW_L] - out.shoulder_l);
  const actors::body::LimbSolve arm_r = actors::body::two_bone_ik(out.shoulder_r, p[WRIST_R], ARM_UPPER, ARM_LOWER, p[ELBOW_R] - out.shoulder_r);
  const actors::body::LimbSolve leg_l = actors::body::two_bone_ik(out.hip_l, p[ANKLE_L], LEG_UPPER, LEG_LOWER, p[KNEE_L] - out.hip_l);
  const actors::body::LimbSolve leg_r = actors::body::two_bone_ik(out.hip_r, p[ANKLE_R], LEG_UPPER, LEG_LOWER, p[KNEE_R] - out.hip_r);
  out.elbow_l = arm_l.middle;
  out.wrist_l = arm_l.end;
  out.elbow_r = arm_r.middle;
  out.wrist_r = arm_r.end;
  out.knee_l = leg_l.middle;
  out.ankle_l = leg_l.end;
  out.knee_r = leg_r.middle;
  out.ankle_r = leg_r.end;
  out.hand_rot_l = arc(src.wrist_l - src.elbow_l, out.wrist_l - out.elbow_l) * src.hand_rot_l;
  out.hand_rot_r = arc(src.wrist_r - src.elbow_r, out.wrist_r - out.elbow_r) * src.hand_rot_r;
  out.foot_rot_l = arc(src.ankle_l - src.knee_l, out.ankle_l - out.knee_l) * src.foot_rot_l;
  out.foot_rot_r = arc(src.ankle_r - src.knee_r, out.ankle_r - out.knee_r) * src.foot_rot_r;

  out.rifle.rotation = qc * src.rifle.rotation;
  out.rifle.translation = attach(qc, rifle, src.rifle.translation);
  out.magazine.rotation = qc * src.magazine.rotation;
  out.magazine.translation = out.rifle.translation + qc * (src.magazine.translation - src.rifle.translation);
  return out;
}

}  // namespace actors::ragdoll
