/*
 * Turns pose records of points and rotations into limb bends, joint frames, transforms and bounds
 * for a seventeen-joint figure, and picks contact probes from its skinned meshes. Most joint
 * results go through `segment_frame`, read once for the pose and once for the rest pose where the
 * two are compared. Arrays per joint follow the order of `JOINTS`, while a pose's points and
 * rotations have orders of their own. Skin measuring runs `begin`, then `add_mesh` per mesh, then
 * `finish`, over one shared `State` that a broken mesh makes invalid for good. The last part
 * stands apart: it fits a low line over needed lifts by way of their upper hull.
 */
#include "base/actors/body.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "base/fatal/fatal.h"
#include "base/math/frames.h"

namespace actors::body {
namespace {

// A target nearer the root than this gives no direction to divide out, so the limb is pointed
// straight down.
constexpr float MIN_REACH = 1e-5f;
constexpr float FOLD_MARGIN = 0.02f;     // the end never comes closer to the root than |upper - lower| + this
constexpr float REACH_SHARE = 0.9995f;   // of the full length: a straight limb keeps a bend direction
// Compared with a squared length, so it stands for 0.0001: a pole or hint with less than that
// across the axis counts as lying on it.
constexpr float MIN_PROJECTED_SQ = 1e-8f;

// Points of the body pose record.
enum Point : std::uint8_t {
  // Left and right stand next to each other, so code here reaches a side with `ElbowL + s`, s
  // being 0 or 1. Reordering breaks that arithmetic as well as `JOINT_POINT`.
  ShoulderL = 0, ShoulderR, ElbowL, ElbowR, WristL, WristR, HipL, HipR, KneeL, KneeR, AnkleL, AnkleR,
  PelvisP, AbdomenP, ChestP, NeckBaseP, HeadP,
};
// Rotations of the body pose record.
enum Rotation : std::uint8_t { HandRotL = 0, HandRotR, FootRotL, FootRotR, PelvisRot, AbdomenRot, ChestRot, HeadRot };

constexpr float POLE_LEAN = 0.02f;  // how far a limb's pole leans toward the chest's back or the foot's front
// At or below this rest length `joint_transform` leaves the joint unstretched instead of dividing
// by almost nothing.
constexpr float MIN_REST_LENGTH = 0.001f;
// Must agree with `joint_index`: 5 + 2 * (7 - 5) + 0 = 9 for the left hand, 10 for the right.
constexpr std::size_t HAND_JOINT = 9;  // + side

struct NamedKind {
  std::string_view name;
  JointKind kind;
};
constexpr std::array<NamedKind, 5> CENTRAL_NAMES = {{
    {"pelvis", Pelvis}, {"spine", Spine}, {"chest", Chest}, {"neck", Neck}, {"head", Head},
}};
constexpr std::array<NamedKind, 6> PAIRED_NAMES = {{
    {"upper_arm", UpperArm}, {"forearm", Forearm}, {"hand", Hand}, {"thigh", Thigh}, {"shin", Shin}, {"foot", Foot},
}};

// The side a limb bends to: the middle joint's offset from the root-end line, leaned a little toward
// `lean`; `lean` itself when that gives no direction.
glm::vec3 bend_pole(glm::vec3 root, glm::vec3 middle, glm::vec3 end, glm::vec3 lean) {
  const glm::vec3 u = math::normalize_or(end - root, glm::vec3(0.0f));
  // Taking off the part along the root-end line leaves only how far the joint stands out from it.
  // With a 10 cm offset the 0.02 lean barely turns the result; with a nearly straight limb the
  // lean decides it.
  const glm::vec3 offset = middle - (root + u * glm::dot(middle - root, u));
  return math::normalize_or(offset + POLE_LEAN * lean, lean);
}

// The frame of the segment start -> end: +Y along it, -Z toward `hint`, with its length.
SegmentFrame segment_along(glm::vec3 start, glm::vec3 end, glm::vec3 hint) {
  return {aim_rotation(end - start, hint), start, true, glm::length(end - start)};
}

}  // namespace

bool two_bone_solvable(float upper, float lower) {
  return REACH_SHARE * (upper + lower) >= std::abs(upper - lower) + FOLD_MARGIN;
}

LimbSolve two_bone_ik(glm::vec3 root, glm::vec3 target, float upper, float lower, glm::vec3 pole) {
  const float lo = std::abs(upper - lower) + FOLD_MARGIN;
  const float hi = REACH_SHARE * (upper + lower);
  // Has to come before the clamp below, since `std::clamp` is undefined when its low bound exceeds
  // its high bound.
  if (!two_bone_solvable(upper, lower)) fatal::end("two-bone limb lengths");
  const glm::vec3 d = target - root;
  const float length = glm::length(d);
  const glm::vec3 dir = length > MIN_REACH ? d / length : glm::vec3(0.0f, -1.0f, 0.0f);
  // The low bound is at least `FOLD_MARGIN`, so the division by `reach` in the next step cannot be
  // by zero.
  const float reach = std::clamp(length, lo, hi);
  // Law of cosines: `along` is how far down the root-end line the middle joint's foot lies,
  // `across` how far it stands off. Bones of 0.3 and 0.3 with a reach of 0.5 give 0.25 along and
  // sqrt(0.09 - 0.0625), about 0.166, across.
  const float along = (reach * reach + upper * upper - lower * lower) / (2.0f * reach);
  // Rounding can push the difference slightly below zero, where the square root would be NaN.
  const float across = std::sqrt(std::max(upper * upper - along * along, 0.0f));
  // Only the part of the pole at right angles to the limb counts; bending along any other
  // direction would change the bone lengths.
  const glm::vec3 p = pole - dir * glm::dot(dir, pole);
  const glm::vec3 bend =
      glm::dot(p, p) >= MIN_PROJECTED_SQ ? p / std::sqrt(glm::dot(p, p)) : glm::normalize(math::any_orthonormal(dir));
  return {root + dir * along + bend * across, root + dir * reach};
}

glm::quat aim_rotation(glm::vec3 dir, glm::vec3 hint) {
  const glm::vec3 a = math::normalize_or(dir, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 h = hint - a * glm::dot(a, hint);
  // The hint is made perpendicular to the bone and negated, because local -Z, not +Z, is to face
  // it. X then follows as Y cross Z, which keeps the basis right-handed.
  const glm::vec3 z = glm::dot(h, h) >= MIN_PROJECTED_SQ ? -h / std::sqrt(glm::dot(h, h)) : math::any_orthonormal(a);
  return math::basis_rotation(glm::cross(a, z), a, z);
}

// The order is the one `joint_index` computes: the five central kinds, then left and right of each
// paired kind. Change both together, along with `JOINT_POINT` and `HAND_JOINT`.
const std::array<JointId, JOINT_COUNT> JOINTS = {{
    {Pelvis, 0}, {Spine, 0}, {Chest, 0}, {Neck, 0}, {Head, 0}, {UpperArm, 0}, {UpperArm, 1}, {Forearm, 0}, {Forearm, 1},
    {Hand, 0}, {Hand, 1}, {Thigh, 0}, {Thigh, 1}, {Shin, 0}, {Shin, 1}, {Foot, 0}, {Foot, 1},
}};

// Parallel to `JOINTS`, each entry naming the point where `segment_frame` puts that joint's
// origin: index 7, the left forearm, starts at the left elbow.
const std::array<std::uint8_t, JOINT_COUNT> JOINT_POINT = {
    PelvisP, AbdomenP, ChestP, NeckBaseP, HeadP, ShoulderL, ShoulderR, ElbowL, ElbowR,
    WristL,  WristR,   HipL,   HipR,      KneeL, KneeR,     AnkleL,    AnkleR,
};

std::size_t joint_index(JointId joint) {
  // The side is ignored for a central kind, so {Chest, 1} also gives 2.
  if (joint.kind <= Head) return joint.kind;
  if (joint.kind > Foot || joint.side > 1) fatal::end("body joint");
  // The right shin, kind 9 and side 1, gives 5 + 2 * 4 + 1 = 14.
  return 5 + 2 * std::size_t(joint.kind - UpperArm) + joint.side;
}

std::optional<JointId> parse_joint_name(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) {
    for (const auto& n : CENTRAL_NAMES) {
      if (n.name == name) return JointId{n.kind, 0};
    }
    return std::nullopt;
  }
  // Exactly one character may follow the first dot. "hand.L" has its dot at 4 and size 6 and
  // passes; "hand." and "a.b.L" are refused.
  if (dot + 2 != name.size()) return std::nullopt;
  const char suffix = name.back();
  if (suffix != 'L' && suffix != 'R') return std::nullopt;
  const std::string_view stem = name.substr(0, dot);
  // A central name with a side, such as "pelvis.L", finds no match here, just as a bare "hand"
  // finds none among the central names.
  for (const auto& n : PAIRED_NAMES) {
    if (n.name == stem) return JointId{n.kind, std::uint8_t(suffix == 'L' ? 0 : 1)};
  }
  return std::nullopt;
}

BodyPoseRecord rest_pose(const std::array<glm::vec3, JOINT_COUNT>& rest_points) {
  BodyPoseRecord rest;
  // Copied without reordering, so the input must already be laid out by point, left shoulder
  // first, and not by joint index.
  rest.points = rest_points;
  return rest;
}

SegmentFrame segment_frame(const BodyPoseRecord& pose, JointId joint) {
  const auto& p = pose.points;
  const auto& r = pose.rotations;
  const std::size_t s = joint.side;
  // Checked before any point is read, as the side is added straight to array positions below.
  // Central kinds never use it and may carry any value.
  if (joint.kind > Head && s > 1) fatal::end("body joint side");
  // The elbow bends out from the shoulder-wrist line (toward the chest's back without a bend), the knee
  // from the hip-ankle line (toward the foot's front).
  const auto arm_pole = [&] {
    // The upper arm and the forearm both take their pole from the whole arm, so the two segments
    // face the same bend.
    return bend_pole(p[ShoulderL + s], p[ElbowL + s], p[WristL + s], r[ChestRot] * glm::vec3(0.0f, 0.0f, 1.0f));
  };
  const auto leg_pole = [&] {
    return bend_pole(p[HipL + s], p[KneeL + s], p[AnkleL + s], r[FootRotL + s] * glm::vec3(0.0f, 0.0f, -1.0f));
  };
  switch (joint.kind) {
    // The two-value returns leave `has_length` false, which keeps these joints from being
    // stretched in `joint_transform`.
    case Pelvis: return {r[PelvisRot], p[PelvisP]};
    case Spine: return {r[AbdomenRot], p[AbdomenP]};
    case Chest: return {r[ChestRot], p[ChestP]};
    case Head: return {r[HeadRot], p[HeadP]};
    case Hand: return {r[HandRotL + s], p[WristL + s]};
    case Foot: return {r[FootRotL + s], p[AnkleL + s]};
    case Neck: return segment_along(p[NeckBaseP], p[HeadP], r[HeadRot] * glm::vec3(0.0f, 0.0f, -1.0f));
    // `segment_along` turns -Z toward its hint, so the negated pole puts an arm's +Z on the
    // elbow's side. The legs pass theirs unnegated and face the knee with -Z.
    case UpperArm: return segment_along(p[ShoulderL + s], p[ElbowL + s], -arm_pole());
    case Forearm: return segment_along(p[ElbowL + s], p[WristL + s], -arm_pole());
    case Thigh: return segment_along(p[HipL + s], p[KneeL + s], leg_pole());
    case Shin: return segment_along(p[KneeL + s], p[AnkleL + s], leg_pole());
    default: fatal::end("body joint");
  }
}

glm::mat4 inverse_rest_frame(const BodyPoseRecord& rest, std::size_t joint) {
  const SegmentFrame f = segment_frame(rest, JOINTS[joint]);
  // The inverse takes a point from the rest pose's space into the joint's own, where +Y runs along
  // the bone. `vertex_probe` relies on this to read a vertex's place along its segment from y
  // alone.
  return glm::inverse(glm::translate(glm::mat4(1.0f), f.origin) * glm::mat4_cast(f.rotation));
}

std::array<glm::mat4, JOINT_COUNT> inverse_rest_frames(const BodyPoseRecord& rest) {
  std::array<glm::mat4, JOINT_COUNT> out{};
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) out[j] = inverse_rest_frame(rest, j);
  return out;
}

math::Transform joint_transform(const BodyPoseRecord& pose, const BodyPoseRecord& rest, std::size_t joint) {
  const SegmentFrame f = segment_frame(pose, JOINTS[joint]);
  const SegmentFrame r = segment_frame(rest, JOINTS[joint]);
  // A forearm of 0.25 at rest that spans 0.275 in the pose gets 1.1. Only Y is scaled, so a
  // stretched limb keeps its thickness.
  const float stretch = f.has_length && r.has_length && r.length > MIN_REST_LENGTH ? f.length / r.length : 1.0f;
  return {f.origin, f.rotation, glm::vec3(1.0f, stretch, 1.0f)};
}

std::array<math::Transform, JOINT_COUNT> joint_transforms(const BodyPoseRecord& pose, const BodyPoseRecord& rest) {
  std::array<math::Transform, JOINT_COUNT> out{};
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) out[j] = joint_transform(pose, rest, j);
  return out;
}

Box posed_bounds(const std::array<JointBox, JOINT_COUNT>& boxes, const std::array<math::Transform, JOINT_COUNT>& joints) {
  // Inverted infinite bounds let the first present box set both corners without a special case.
  glm::vec3 lo(std::numeric_limits<float>::infinity());
  glm::vec3 hi(-std::numeric_limits<float>::infinity());
  bool any = false;
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    if (!boxes[j].present) continue;
    const glm::vec3 c = 0.5f * (boxes[j].min + boxes[j].max);
    const glm::vec3 h = 0.5f * (boxes[j].max - boxes[j].min);
    const math::Transform& t = joints[j];
    const glm::mat3 m = glm::mat3_cast(t.rotation) * glm::mat3(glm::scale(glm::mat4(1.0f), t.scale));
    glm::mat3 a;
    // Absolute matrix entries turn half extents into those of the axis-aligned box around the
    // turned one. A half of (0.1, 0.3, 0.1) turned a quarter about X becomes (0.1, 0.1, 0.3).
    for (int col = 0; col < 3; ++col) a[col] = glm::abs(m[col]);
    const glm::vec3 centre = t.translation + m * c;
    // The margin is added after rotation and scale, so it keeps its size however much the joint is
    // stretched.
    const glm::vec3 half = a * h + glm::vec3(JOINT_BOX_MARGIN);
    lo = glm::min(lo, centre - half);
    hi = glm::max(hi, centre + half);
    any = true;
  }
  // Without this the infinite bounds would be combined into NaN.
  if (!any) return {};
  return {0.5f * (lo + hi), 0.5f * (hi - lo)};
}

std::array<float, 2> upper_arm_lengths(const BodyPoseRecord& pose) {
  const auto& p = pose.points;
  return {glm::distance(p[ShoulderL], p[ElbowL]), glm::distance(p[ShoulderR], p[ElbowR])};
}

std::array<LegData, 2> leg_lengths(const BodyPoseRecord& pose) {
  const auto& p = pose.points;
  std::array<LegData, 2> out{};
  for (std::size_t s = 0; s < 2; ++s) {
    out[s] = {glm::distance(p[HipL + s], p[KneeL + s]), glm::distance(p[KneeL + s], p[AnkleL + s]),
              p[KneeL + s] - p[HipL + s]};
  }
  return out;
}

std::array<math::Transform, 2> hand_corrections(const std::array<math::Transform, JOINT_COUNT>& before,
                                                const std::array<math::Transform, JOINT_COUNT>& after) {
  std::array<math::Transform, 2> out{};
  for (std::size_t s = 0; s < 2; ++s) {
    const math::Transform& b = before[HAND_JOINT + s];
    const math::Transform& a = after[HAND_JOINT + s];
    // Undoes the old rotation, then applies the new one. The translation below is chosen so that
    // `rotation * b.translation + translation` lands on `a.translation`; an unturned hand raised
    // from y 1.0 to 1.1 gives (0, 0.1, 0).
    const glm::quat rotation = a.rotation * glm::inverse(b.rotation);
    out[s] = {a.translation - rotation * b.translation, rotation, glm::vec3(1.0f)};
  }
  return out;
}


namespace {

// Keeps the division for a vertex's `t` finite when the shoulders are level with the pelvis or
// below it.
constexpr float MIN_SHOULDER_HEIGHT = 0.001f;
constexpr float MIN_LENGTH = 0.001f;
constexpr float PROBE_CELL = 0.05f;
constexpr float HEAD_PROBE_CELL = 0.025f;
constexpr float FAR_SHARE = 0.5f;  // of a segment's length: past it a vertex follows the segment's end
constexpr float WEIGHT_TOLERANCE = 1e-6f;  // how far a vertex's four weights may sum off 1
constexpr float PROBE_WEIGHT = 0.25f;      // a vertex weighing this much on a joint is probed under it
constexpr double MAX_CELLS_PER_AXIS = 1e12;  // keeps a broken mesh's grid coordinates in range

// 24 directions over the sphere: heights 1 - (2i + 1) / 24 from the top down, turned by the golden angle.
std::array<glm::vec3, PROBE_DIRECTIONS> probe_directions() {
  const double golden_angle = std::numbers::pi * (3.0 - std::sqrt(5.0));
  std::array<glm::vec3, PROBE_DIRECTIONS> out{};
  for (std::size_t i = 0; i < PROBE_DIRECTIONS; ++i) {
    // The heights run from 23/24 down to -23/24, so no direction is an exact pole and the ring
    // radius below stays above zero.
    const double y = 1.0 - double(2 * i + 1) / double(PROBE_DIRECTIONS);
    const double r = std::sqrt(1.0 - y * y);
    const double a = double(i) * golden_angle;
    out[i] = glm::vec3(float(r * std::cos(a)), float(y), float(r * std::sin(a)));
  }
  return out;
}

// The part of a `ContactProbe` that depends only on the dominant joint and the place along it;
// `vertex_probe` adds the influences, anchor and position.
struct Classified {
  std::int64_t cls = LineProbe;
  float t = 0.0f;
  std::uint64_t side = 0;
  float divisor = 1.0f;
};

// How a vertex bound mostly to `joint` is probed; none for the forearms and hands.
std::optional<Classified> classify(JointId joint, float t, float f) {
  const std::uint64_t side = joint.side;
  // `f` is the share along the joint's segment, `t` the height between pelvis and shoulders. Split
  // segments go to the nearer end, so the divisor stays between 0.5 and 1: an upper-arm vertex at
  // f = 0.3 becomes a line probe at the shoulder end with 0.7, one at f = 0.8 an upper-arm probe
  // with 0.8.
  switch (joint.kind) {
    case Pelvis:
    case Spine:
    case Chest: return Classified{LineProbe, t, 0, 1.0f};
    case Neck: return f >= FAR_SHARE ? Classified{HeadProbe, 0, 0, f} : Classified{LineProbe, t, 0, 1.0f};
    case Head: return Classified{HeadProbe, 0, 0, 1.0f};
    case UpperArm: return f >= FAR_SHARE ? Classified{UpperArmProbe, 0, side, f} : Classified{LineProbe, 1, 0, 1.0f - f};
    case Thigh: return f >= FAR_SHARE ? Classified{KneeProbe, 0, side, f} : Classified{LineProbe, 0, 0, 1.0f - f};
    case Shin: return f < FAR_SHARE ? Classified{KneeProbe, 0, side, 1.0f - f} : Classified{FootProbe, 0, side, f};
    case Foot: return Classified{FootProbe, 0, side, 1.0f};
    default: return std::nullopt;
  }
}

// One vertex's probe, or none when it is not probed (bound mostly to a forearm or a hand); false when
// the vertex is broken: a negative weight, weights summing off 1, or a weighted skin joint that is no
// body joint.
bool vertex_probe(const SkinMeasure::State& state, const std::vector<std::optional<JointId>>& skin_joints, glm::vec3 position,
                  const std::array<std::uint16_t, 4>& joints, glm::vec4 weights, std::optional<ContactProbe>& out) {
  // Cleared first, so no early return leaves a probe from an earlier call behind.
  out.reset();
  for (int k = 0; k < 4; ++k) {
    // Written as a negated test so that a NaN weight is refused as well; the sum check does the
    // same.
    if (!(weights[k] >= 0.0f)) return false;
  }
  if (!(std::abs(weights[0] + weights[1] + weights[2] + weights[3] - 1.0f) <= WEIGHT_TOLERANCE)) return false;
  std::array<ProbeInfluence, 4> influences{};
  std::optional<std::size_t> dominant;
  float best = 0.0f;
  for (std::size_t k = 0; k < 4; ++k) {
    const float w = weights[int(k)];
    // Unused slots are skipped before their joint number is looked at, so that number may be
    // anything.
    if (w == 0.0f) continue;
    if (joints[k] >= skin_joints.size() || !skin_joints[joints[k]]) return false;
    const std::size_t index = joint_index(*skin_joints[joints[k]]);
    influences[k] = {index, w};
    // Strictly greater, so on equal weights the earlier slot stays dominant: 0.4, 0.4, 0.2 keeps
    // the first.
    if (!dominant || w > best) best = w, dominant = index;
  }
  if (!dominant) return false;  // cannot be reached past the sum's check
  const std::size_t j = *dominant;
  const glm::vec3 local(state.inverse_rest[j] * glm::vec4(position, 1.0f));
  // The bone runs along local +Y from the origin, so y over length is the share along it, held to
  // 0 .. 1. Joints without a length get 1, which `classify` does not read for them.
  const float f = state.has_length[j] ? std::clamp(local.y / std::max(state.length[j], MIN_LENGTH), 0.0f, 1.0f) : 1.0f;
  // Not clamped: with the pelvis at 1.0 and the shoulders 0.5 above it, a vertex at 1.25 gives 0.5
  // and one at 0.9 gives -0.2.
  const float t = (position.y - state.pelvis_height) / std::max(state.shoulder_height, MIN_SHOULDER_HEIGHT);
  // An unprobed forearm or hand vertex leaves `out` empty yet still returns true; only a broken
  // vertex makes the result false.
  if (const auto c = classify(JOINTS[j], t, f)) out = ContactProbe{c->cls, c->t, c->side, c->divisor, influences, j, position};
  return true;
}

// The grid cell of a coordinate: clamped into 0 .. n - 1 (a NaN to 0).
std::int64_t cell_of(float p, float lo, float cell, double n) {
  const double c = std::floor((double(p) - double(lo)) / double(cell));
  // The negated test catches NaN along with negatives, before the conversion to an integer that
  // neither a NaN nor a huge value would survive.
  if (!(c >= 0.0)) return 0;
  return std::int64_t(std::min(c, n - 1.0));
}

// The probes of one joint over the records weighing at least PROBE_WEIGHT on it (in the joint's rest
// frame): the farthest record in each direction, then, per grid cell of their box, the one farthest
// from the box's centre, in cell order.
void pick_probes(const SkinMeasure::State& state, std::size_t j, const std::vector<ContactProbe>& records,
                 const std::vector<std::size_t>& under, std::vector<std::size_t>& extremes, std::vector<std::size_t>& cells) {
  // The direction search below starts from the first record, so there has to be one.
  if (under.empty()) return;
  std::vector<glm::vec3> local(under.size());
  glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (std::size_t i = 0; i < under.size(); ++i) {
    local[i] = glm::vec3(state.inverse_rest[j] * glm::vec4(records[under[i]].rest, 1.0f));
    for (int a = 0; a < 3; ++a) {
      if (local[i][a] < lo[a]) lo[a] = local[i][a];  // a NaN leaves the bound
      if (local[i][a] > hi[a]) hi[a] = local[i][a];
    }
  }
  for (const glm::vec3& d : state.directions) {
    std::size_t best = 0;
    float reach = glm::dot(d, local[0]);
    for (std::size_t i = 1; i < local.size(); ++i) {
      const float r = glm::dot(d, local[i]);
      // The first of equally far records wins. One record may win several directions and is then
      // listed repeatedly; `finish` drops the repeats.
      if (r > reach) reach = r, best = i;
    }
    extremes.push_back(under[best]);
  }
  // Without finite lower bounds there is no grid to lay out, and the joint keeps only its
  // directional probes.
  if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(lo.z)) return;
  const float cell = JOINTS[j].kind == Head ? HEAD_PROBE_CELL : PROBE_CELL;
  glm::dvec3 n;
  // A box 0.22 wide with 0.05 cells gives floor(4.4) + 1 = 5 cells. The cap holds the count, and
  // with it every cell number, within what a 64-bit integer can take.
  for (int a = 0; a < 3; ++a) n[a] = std::min(std::floor((double(hi[a]) - double(lo[a])) / double(cell)) + 1.0, MAX_CELLS_PER_AXIS);
  const glm::vec3 centre = 0.5f * (lo + hi);
  // Each record's cell keyed (z, y, x), the order of the flat index x + n_x (y + n_y z); sorted stably, the
  // first record of a cell's greatest distance is the one a strictly greater distance alone replaces.
  struct Entry {
    std::array<std::int64_t, 3> key;
    float dist;
    std::size_t record;
  };
  // Sorting the records by cell needs memory for the records alone; a table of all cells could
  // grow enormous for a widely spread mesh.
  std::vector<Entry> entries;
  entries.reserve(local.size());
  for (std::size_t i = 0; i < local.size(); ++i) {
    const glm::vec3 off = local[i] - centre;
    entries.push_back({{cell_of(local[i].z, lo.z, cell, n.z), cell_of(local[i].y, lo.y, cell, n.y),
                        cell_of(local[i].x, lo.x, cell, n.x)},
                       glm::dot(off, off), under[i]});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t end = i;
    float best = -std::numeric_limits<float>::infinity();
    std::optional<std::size_t> kept;
    // Walks one run of equal keys. The first entry always matches itself, so `end` moves past `i`
    // and the outer loop advances.
    for (; end < entries.size() && entries[end].key == entries[i].key; ++end) {
      if (entries[end].dist > best) best = entries[end].dist, kept = entries[end].record;
    }
    // Empty only when no distance in the cell compared greater than minus infinity, as with NaN.
    if (kept) cells.push_back(*kept);
    i = end;
  }
}

}  // namespace

SkinMeasure::State SkinMeasure::begin(const BodyPoseRecord& rest) {
  State state;
  state.inverse_rest = inverse_rest_frames(rest);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    const SegmentFrame f = segment_frame(rest, JOINTS[j]);
    state.has_length[j] = f.has_length;
    state.length[j] = f.length;
  }
  state.pelvis_height = rest.points[PelvisP].y;
  // Averages both shoulders, so a model with uneven shoulders still gets one height to scale `t`
  // by.
  state.shoulder_height = 0.5f * (rest.points[ShoulderL].y + rest.points[ShoulderR].y) - state.pelvis_height;
  state.directions = probe_directions();
  return state;
}

void SkinMeasure::add_mesh(State& state, const std::vector<std::optional<JointId>>& skin_joints,
                           const std::vector<glm::vec3>& positions, const std::vector<std::array<std::uint16_t, 4>>& joints,
                           const std::vector<glm::vec4>& weights) {
  // One rejected mesh rejects the whole body, so later meshes are not examined.
  if (!state.valid) return;
  if (positions.size() != joints.size() || positions.size() != weights.size()) {
    state.valid = false;
    return;
  }
  // The probed vertices, and per joint the ones weighing enough on it (once per such influence).
  std::vector<ContactProbe> records;
  records.reserve(positions.size());
  std::array<std::vector<std::size_t>, JOINT_COUNT> under;
  for (std::size_t v = 0; v < positions.size(); ++v) {
    std::optional<ContactProbe> probe;
    if (!vertex_probe(state, skin_joints, positions[v], joints[v], weights[v], probe)) {
      state.valid = false;
      return;
    }
    if (!probe) continue;
    for (const ProbeInfluence& inf : probe->influences) {
      // The index is that of the record pushed just after this loop, so the push must stay behind
      // it. A vertex weighing 0.6, 0.3 and 0.1 is listed under two joints.
      if (inf.weight >= PROBE_WEIGHT) under[inf.joint].push_back(records.size());
    }
    records.push_back(*probe);
  }
  std::vector<std::size_t> extremes, cells;
  // Each list is filled over all joints before it is appended, so this mesh's directional probes
  // come before its grid probes. The order matters because `finish` keeps the first probe at a
  // position.
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) pick_probes(state, j, records, under[j], extremes, cells);
  for (const std::size_t r : extremes) state.probes.push_back(records[r]);
  for (const std::size_t r : cells) state.probes.push_back(records[r]);
}

std::optional<SkinMeasure> SkinMeasure::finish(State state) {
  if (!state.valid) return std::nullopt;
  SkinMeasure out;
  out.inverse_rest = state.inverse_rest;
  // One probe per rest position, compared bit for bit.
  std::set<std::array<std::uint32_t, 3>> seen;
  for (const ContactProbe& p : state.probes) {
    // Bit patterns give the set a strict order even for NaN, which float comparison would not. It
    // also means 0.0 and -0.0 count as different positions.
    const std::array<std::uint32_t, 3> key = {std::bit_cast<std::uint32_t>(p.rest.x), std::bit_cast<std::uint32_t>(p.rest.y),
                                              std::bit_cast<std::uint32_t>(p.rest.z)};
    if (seen.insert(key).second) out.probes.push_back(p);
  }
  return out;
}

std::optional<SkinMeasure> measure_skin(const BodyPoseRecord& rest, const std::optional<std::vector<SkinMeshRecord>>& meshes) {
  // No list gives no measure, whereas an empty list goes through and gives the rest matrices with
  // no probes.
  if (!meshes) return std::nullopt;
  SkinMeasure::State state = SkinMeasure::begin(rest);
  for (const SkinMeshRecord& m : *meshes) SkinMeasure::add_mesh(state, m.skin_joints, m.positions, m.joints, m.weights);
  return SkinMeasure::finish(std::move(state));
}

namespace {

// Candidate lines pass through hull points, and rounding may leave them a hair below; without the
// slack such a line would be refused at its own point.
constexpr float FEASIBLE_SLACK = 0.00001f;

// Whether b turns the hull a -> b -> c clockwise (strictly).
bool turns_clockwise(LiftSample a, LiftSample b, LiftSample c) {
  // The sign of a cross product. Points in a straight line give about zero and do not count as a
  // turn, so `upper_hull` drops the middle one.
  return (b.t - a.t) * (c.need - a.need) - (b.need - a.need) * (c.t - a.t) < 0.0f;
}

// Testing the hull points is enough: a line on or above them is also above the samples beneath the
// hull.
bool feasible(LiftLine line, const std::vector<LiftSample>& hull) {
  for (const LiftSample& p : hull) {
    if (line.a + (line.b - line.a) * p.t < p.need - FEASIBLE_SLACK) return false;
  }
  return true;
}

std::vector<LiftLine> candidate_lines(const std::vector<LiftSample>& hull) {
  std::vector<LiftLine> out;
  for (const LiftSample& p : hull) {
    // Of all lines through (t, need), this one has the smallest a^2 + b^2. For t = 0.25 and need =
    // 0.1, d is 0.625 and the line is a = 0.12, b = 0.04, which gives 0.09 + 0.01 = 0.1 at t. `d`
    // is never below 0.5.
    const float d = p.t * p.t + (1.0f - p.t) * (1.0f - p.t);
    out.push_back({p.need * (1.0f - p.t) / d, p.need * p.t / d});
  }
  for (std::size_t i = 0; i + 1 < hull.size(); ++i) {
    const float s = (hull[i + 1].need - hull[i].need) / (hull[i + 1].t - hull[i].t);
    // Two points at the same t divide by zero and give an infinite or NaN slope; no line of this
    // form passes through both.
    if (!std::isfinite(s)) continue;
    // Extends the line through the pair to its heights at t = 0 and t = 1.
    out.push_back({hull[i].need - hull[i].t * s, hull[i].need + (1.0f - hull[i].t) * s});
  }
  return out;
}

float norm_sq(LiftLine l) { return l.a * l.a + l.b * l.b; }

}  // namespace

std::vector<LiftSample> upper_hull(std::vector<LiftSample> samples) {
  // The two anchors make the hull span the whole torso and, through `feasible`, keep both ends of
  // the line from dropping below zero beyond the slack.
  samples.push_back({0.0f, 0.0f});
  samples.push_back({1.0f, 0.0f});
  std::stable_sort(samples.begin(), samples.end(), [](LiftSample a, LiftSample b) { return a.t < b.t; });
  std::vector<LiftSample> hull;
  // Builds the hull left to right, dropping the last point while it does not stand above the line
  // past it. Samples (0.25, 0.02) and (0.5, 0.1) leave (0, 0), (0.5, 0.1), (1, 0), since the first
  // lies under the rise to the second.
  for (const LiftSample& p : samples) {
    while (hull.size() >= 2 && !turns_clockwise(hull[hull.size() - 2], hull.back(), p)) hull.pop_back();
    hull.push_back(p);
  }
  return hull;
}

LiftLine best_lift_line(LiftLine first, const std::vector<LiftSample>& hull) {
  LiftLine best = first;
  for (const LiftLine& c : candidate_lines(hull)) {
    // Strictly smaller, so a tie keeps the earlier candidate; the order `candidate_lines` produces
    // is therefore part of the result.
    if (feasible(c, hull) && norm_sq(c) < norm_sq(best)) best = c;
  }
  return best;
}

LiftLine fit_lift_line(const std::vector<LiftSample>& samples) {
  float top = -std::numeric_limits<float>::infinity();
  for (const LiftSample& s : samples) top = std::max(top, s.need);
  // When no sample needs lifting the torso stays where it is, and the hull work is skipped.
  if (samples.empty() || !(top > 0.0f)) return {};
  const std::vector<LiftSample> hull = upper_hull(samples);
  // For the single sample (0.25, 0.1), the point line (0.12, 0.04) has a squared sum of 0.016. The
  // pair lines (0, 0.4) and about (0.133, 0) come to 0.16 and 0.0178, so the first is returned.
  for (const LiftLine& c : candidate_lines(hull)) {
    if (feasible(c, hull)) return best_lift_line(c, hull);
  }
  // Reached only if no candidate passes: a level line at the greatest need covers each sample,
  // though it may lift more than necessary.
  return {top, top};
}

}  // namespace actors::body
