/*
 * Works out where the parts of a soldier figure lie for a given pose, and how large they are,
 * keeping no state between calls. Parts that follow one simple rule are rows of constexpr tables,
 * and indexes built at compile time lead from a part kind to its row. A transform query tries the
 * rigid, limb and rifle tables in turn and then falls to a switch for parts with a formula of
 * their own; the rest size query follows the same pattern. Limbs, knee pads and digits are built
 * from the pose's joints, while the rifle's pieces and sling hang on the pose's rifle transform.
 */
#include "game/actors/model.h"

#include <algorithm>
#include <cmath>

#include "base/actors/body.h"
#include "base/fatal/fatal.h"
#include "base/math/frames.h"
#include "game/poses/rig.h"

namespace actors::model {
namespace {

using poses::FigurePose;
using glm::vec3;

constexpr float HALF_PI = 1.5707964f;
constexpr vec3 FORWARD(0.0f, 0.0f, -1.0f);
constexpr vec3 BACK(0.0f, 0.0f, 1.0f);
constexpr vec3 UP(0.0f, 1.0f, 0.0f);
constexpr float MIN_SEGMENT = 0.02f;  // shortest limb or neck length a part is stretched over
constexpr float HINT_BLEND = 0.02f;   // share of the chest's or foot's facing in a limb's twist hint

// A part fixed to one joint: translation anchor + R offset, rotation R.
enum class Anchor : std::uint8_t { Pelvis, Chest, Head, WristL, WristR, AnkleL, AnkleR };
struct RigidRow {
  PartKind kind;
  Anchor anchor;
  vec3 offset;
  vec3 size;
};
constexpr RigidRow RIGID[] = {
    {Pelvis, Anchor::Pelvis, {0, 0.03f, 0}, {0.38f, 0.19f, 0.26f}},
    {Chest, Anchor::Chest, {0, 0.15f, 0}, {0.41f, 0.175f, 0.265f}},
    {Vest, Anchor::Chest, {0, 0.145f, -0.015f}, {0.37f, 0.31f, 0.27f}},
    {Pack, Anchor::Chest, {0, 0.14f, 0.135f}, {0.31f, 0.33f, 0.14f}},
    {Radio, Anchor::Chest, {-0.12f, 0.215f, 0.22f}, {0.07f, 0.16f, 0.06f}},
    {Head, Anchor::Head, {0, 0, 0}, {0.19f, 0.225f, 0.21f}},
    {Helmet, Anchor::Head, {0, 0.048f, 0.004f}, {0.245f, 0.195f, 0.265f}},
    {Hood, Anchor::Head, {0, -0.025f, 0.05f}, {0.262f, 0.27f, 0.27f}},
    {Goggles, Anchor::Head, {0, 0.012f, -0.086f}, {0.165f, 0.042f, 0.03f}},
    {Face, Anchor::Head, {0, -0.065f, -0.07f}, {0.165f, 0.09f, 0.105f}},
    {HandL, Anchor::WristL, {0, 0.055f, 0.008f}, {0.064f, 0.048f, 0.03f}},
    {HandR, Anchor::WristR, {0, 0.055f, 0.008f}, {0.064f, 0.048f, 0.03f}},
    {BootL, Anchor::AnkleL, {0, -0.05f, -0.045f}, {0.122f, 0.096f, 0.275f}},
    {BootR, Anchor::AnkleR, {0, -0.05f, -0.045f}, {0.122f, 0.096f, 0.275f}},
};

constexpr vec3 ABDOMEN_OFFSET(0, 0, 0.005f);
constexpr float ABDOMEN_BLEND = 0.65f;  // from the chest's rotation toward the abdomen's
constexpr vec3 ABDOMEN_SIZE_XZ(0.36f, 0.0f, 0.245f);
constexpr vec3 ANTENNA_OFFSET(-0.135f, 0.41f, 0.24f);
constexpr float ANTENNA_TILT_X = 0.16f, ANTENNA_TILT_Z = 0.1f;
constexpr vec3 ANTENNA_SIZE(0.011f, 0.24f, 0.011f);
constexpr float SHOULDER_TILT = 0.38f;  // left +, right -, about the chest's Z
constexpr float NECK_WIDTH = 0.115f;
constexpr vec3 KNEE_OFFSET(0, 0.015f, -0.022f);
constexpr vec3 KNEE_SIZE(0.142f, 0.14f, 0.142f);
constexpr float THUMB_THICKNESS = 2.4f;
constexpr float DISTAL_THINNING = 0.9f;
constexpr float DIGIT_REST = 0.02f;

// A limb segment: which chain, which end, the overshoot at each end (times the joint overlap) and its girth.
struct SegmentRow {
  PartKind kind;
  bool arm, left, upper;
  float e0, e1;  // extensions past start and end, in joint overlaps
  float width, depth;
};
constexpr float THIGH_REACH = 1.25f;  // the thigh's start overshoot is the upper arm's times this
// At an elbow or knee both segments run one full overlap past the joint, so they interpenetrate
// there and a bend opens no gap between their ends. The shoulder, hip, wrist and ankle ends
// overshoot less.
constexpr SegmentRow SEGMENTS[] = {
    {UpperArmL, true, true, true, 0.55f, 1.0f, 0.138f, 0.142f},
    {UpperArmR, true, false, true, 0.55f, 1.0f, 0.138f, 0.142f},
    {ForearmL, true, true, false, 1.0f, 0.3f, 0.122f, 0.122f},
    {ForearmR, true, false, false, 1.0f, 0.3f, 0.122f, 0.122f},
    {ThighL, false, true, true, 0.55f * THIGH_REACH, 1.0f, 0.198f, 0.208f},
    {ThighR, false, false, true, 0.55f * THIGH_REACH, 1.0f, 0.198f, 0.208f},
    {ShinL, false, true, false, 1.0f, 0.3f, 0.152f, 0.16f},
    {ShinR, false, false, false, 1.0f, 0.3f, 0.152f, 0.16f},
};
// The segments' rest lengths (the shoulder-elbow, elbow-wrist, hip-knee and knee-ankle distances at rest).
constexpr float REST_LENGTH[] = {poses::UPPER_ARM, poses::FOREARM, poses::THIGH, poses::SHIN};

// Rifle pieces in the rifle frame (-Z to the muzzle, +Y up). The revolved part meshes fill less than their
// box along the bore (the body reaches 0.3 of its size forward and 0.42 back), so the stock and the barrel
// reach 1 cm into the body and the scope sits on its top; the butt and the muzzle keep their places.
struct RiflePiece {
  PartKind kind;
  vec3 offset;
  float turn_x;  // about the rifle's X
  vec3 size;
};
// The barrel and scope have their length in Y, and the quarter turn about X lays it along the
// bore. The barrel's box is centred at -0.55 and 0.76 long, so it ends at -0.55 - 0.38 = -0.93,
// where the muzzle piece is centred.
constexpr RiflePiece RIFLE_PIECES[] = {
    {RifleBody, {0, 0, -0.06f}, 0.0f, {0.14f, 0.15f, 0.45f}},
    {RifleStock, {0, -0.012f, 0.262f}, 0.0f, {0.12f, 0.14f, 0.395f}},
    {RifleBarrel, {0, 0, -0.55f}, -HALF_PI, {0.035f, 0.76f, 0.035f}},
    {RifleScope, {0, 0.095f, 0.06f}, HALF_PI, {0.055f, 0.24f, 0.055f}},
    {RifleMuzzle, {0, 0, -0.93f}, 0.0f, {0.07f, 0.07f, 0.07f}},
};
constexpr float BOLT_RADIUS = 0.075f;  // the handle turns about the bore at this radius
constexpr vec3 BOLT_CENTRE(0, 0.035f, 0.12f);
constexpr vec3 BOLT_SIZE(0.025f, 0.16f, 0.025f);
constexpr vec3 MAGAZINE_SIZE(0.1f, 0.22f, 0.14f);
constexpr vec3 SLING_FRONT(0, -0.075f, -0.4f), SLING_BACK(0, -0.09f, 0.4f);
constexpr float SLING_SHORTEST = 0.1f;
constexpr float SLING_SLACK = 0.100000024f;  // a sling 10 % longer than its span (1.1 - 1 in single precision)
constexpr float SLING_SEGMENTS = 3.0f;
constexpr vec3 SLING_SIZE(0.034f, 0.0f, 0.008f);

// Scale first, then rotation, then translation: the point is given in the unscaled frame of t.
vec3 point_on(const math::Transform& t, vec3 p) { return t.translation + t.rotation * (t.scale * p); }

vec3 anchor_point(Anchor a, const FigurePose& p) {
  switch (a) {
    case Anchor::Pelvis: return p.pelvis;
    case Anchor::Chest: return p.chest;
    case Anchor::Head: return p.head;
    case Anchor::WristL: return p.wrist_l;
    case Anchor::WristR: return p.wrist_r;
    case Anchor::AnkleL: return p.ankle_l;
    case Anchor::AnkleR: return p.ankle_r;
  }
  // Reached only by a value outside the enumerators, since each of them returns above; a new
  // anchor needs a case here and in anchor_rotation.
  return p.pelvis;
}
glm::quat anchor_rotation(Anchor a, const FigurePose& p) {
  switch (a) {
    case Anchor::Pelvis: return p.pelvis_rot;
    case Anchor::Chest: return p.chest_rot;
    case Anchor::Head: return p.head_rot;
    case Anchor::WristL: return p.hand_rot_l;
    case Anchor::WristR: return p.hand_rot_r;
    case Anchor::AnkleL: return p.foot_rot_l;
    case Anchor::AnkleR: return p.foot_rot_r;
  }
  return p.pelvis_rot;
}

// Each kind's row in its table, found once: every part of every figure is placed every frame.
constexpr std::uint8_t NO_ROW = 255;
// Inverts a table: entry k holds the index of the row whose kind is k, or NO_ROW. A table must
// stay under 256 rows, or an index would clash with the marker or be cut short, and a kind listed
// twice would keep its last row.
template <class Row, std::size_t N>
constexpr std::array<std::uint8_t, PART_KINDS> rows_by_kind(const Row (&rows)[N]) {
  std::array<std::uint8_t, PART_KINDS> out{};
  out.fill(NO_ROW);
  for (std::size_t i = 0; i < N; ++i) out[rows[i].kind] = static_cast<std::uint8_t>(i);
  return out;
}
constexpr auto RIGID_BY_KIND = rows_by_kind(RIGID);
constexpr auto SEGMENT_BY_KIND = rows_by_kind(SEGMENTS);
constexpr auto RIFLE_BY_KIND = rows_by_kind(RIFLE_PIECES);

// The range test comes first because the index array has just PART_KINDS entries. Null means that
// the kind has no row here, which callers take as the cue to try the next table.
const RigidRow* rigid_row(std::uint8_t kind) {
  return kind < PART_KINDS && RIGID_BY_KIND[kind] != NO_ROW ? &RIGID[RIGID_BY_KIND[kind]] : nullptr;
}
const SegmentRow* segment_row(std::uint8_t kind) {
  return kind < PART_KINDS && SEGMENT_BY_KIND[kind] != NO_ROW ? &SEGMENTS[SEGMENT_BY_KIND[kind]] : nullptr;
}
const RiflePiece* rifle_piece(std::uint8_t kind) {
  return kind < PART_KINDS && RIFLE_BY_KIND[kind] != NO_ROW ? &RIFLE_PIECES[RIFLE_BY_KIND[kind]] : nullptr;
}

struct Chain {
  vec3 root, middle, tip;
};
Chain chain_of(const SegmentRow& s, const FigurePose& p) {
  if (s.arm) return s.left ? Chain{p.shoulder_l, p.elbow_l, p.wrist_l} : Chain{p.shoulder_r, p.elbow_r, p.wrist_r};
  return s.left ? Chain{p.hip_l, p.knee_l, p.ankle_l} : Chain{p.hip_r, p.knee_r, p.ankle_r};
}

// The twist hint of a limb: an arm's elbow points away from its bend, a leg's knee toward it, each
// nudged by the chest's or the foot's facing and falling back on it when the limb is straight.
vec3 limb_hint(bool arm, bool left, const Chain& c, const FigurePose& p) {
  // If root and tip coincide, u is zero and the bend is simply the offset of the middle joint.
  // Otherwise the part along the limb is removed: with root (0, 0, 0), middle (0, -1, -0.3) and
  // tip (0, -2, 0), the bend is (0, 0, -0.3).
  const vec3 u = math::normalize_or(c.tip - c.root, vec3(0.0f));
  const vec3 bend = c.middle - (c.root + u * glm::dot(c.middle - c.root, u));
  if (arm) {
    const vec3 b = p.chest_rot * BACK;
    // The minus sign applies to the fallback too, so a straight arm gets the chest's forward
    // direction as its hint.
    return -math::normalize_or(bend + HINT_BLEND * b, b);
  }
  const vec3 f = (left ? p.foot_rot_l : p.foot_rot_r) * FORWARD;
  return math::normalize_or(bend + HINT_BLEND * f, f);
}

math::Transform limb_segment(const SegmentRow& s, const FigurePose& p) {
  const Chain c = chain_of(s, p);
  const vec3 start = s.upper ? c.root : c.middle;
  const vec3 end = s.upper ? c.middle : c.tip;
  const float ov = poses::joint_overlap();
  const vec3 dir = end - start;
  // Dividing by at least MIN_SEGMENT keeps coincident joints from giving NaN: n is then zero and
  // there is no overshoot. Below that length n is shorter than one, so a 0.01 segment gets half
  // its overshoot.
  const vec3 n = dir / std::max(glm::length(dir), MIN_SEGMENT);
  const vec3 from = start - n * (s.e0 * ov);
  const vec3 to = end + n * (s.e1 * ov);
  // The centre is that of the extended span, not of the two joints, because the overshoots differ.
  // With an overlap of 0.04, an upper arm of 0.31 spans 0.022 + 0.31 + 0.04 = 0.372, its centre
  // moves 0.009 towards the elbow, and its Y scale is half the span, 0.186.
  return {(from + to) * 0.5f, body::aim_rotation(dir, limb_hint(s.arm, s.left, c, p)),
          vec3(s.width, glm::length(to - from) * 0.5f, s.depth)};
}

math::Transform knee_pad(bool left, const FigurePose& p) {
  // Dereferenced without a test because both shins have a row in SEGMENTS; those rows must stay.
  // Using the shin's direction and hint makes the pad turn with the shin.
  const SegmentRow& shin = *segment_row(left ? ShinL : ShinR);
  const Chain c = chain_of(shin, p);
  const glm::quat r = body::aim_rotation(c.tip - c.middle, limb_hint(false, left, c, p));
  return {c.middle + r * KNEE_OFFSET, r, KNEE_SIZE};
}

math::Transform digit_segment(std::uint8_t code, const FigurePose& p) {
  // Code 19 is binary 10011: hand 1, digit 1, segment 1. The digit must be 0 to 4, as it selects
  // the layout row and the curls below.
  const std::uint8_t h = code_hand(code), d = code_digit(code), g = code_segment(code);
  const poses::DigitLayout& row = poses::digit(d);
  // The layout is written for the left hand; the right one mirrors it by flipping the root's X and
  // the spread.
  const float sign = h == 0 ? 1.0f : -1.0f;
  const glm::quat qh = h == 0 ? p.hand_rot_l : p.hand_rot_r;
  const vec3 wrist = h == 0 ? p.wrist_l : p.wrist_r;
  const glm::vec2 curls = (h == 0 ? p.curls_l : p.curls_r)[d];
  vec3 base = wrist + qh * vec3(sign * row.root[0], row.root[1], row.root[2]);
  // A digit extends along its own +Y, and the negative angle makes a positive curl bend it towards
  // -Z. The spread is applied outside the curl, so the digit curls in its already spread plane.
  glm::quat q = qh * math::rotation_y(sign * row.spread) * math::rotation_x(-curls.x);
  float length = row.proximal, radius = row.radius;
  if (g == 1) {
    // The base must move before q takes the second curl: the middle joint lies at the end of the
    // proximal segment, along that segment's direction.
    base += (q * UP) * row.proximal;
    q = q * math::rotation_x(-curls.y);
    length = row.distal;
    radius = DISTAL_THINNING * row.radius;
  }
  const float k = d == 0 ? THUMB_THICKNESS : 1.0f;
  return {base + (q * UP) * (length * 0.5f), q, vec3(2.0f * radius * k, length * 0.5f, 2.0f * radius * k)};
}

math::Transform sling_segment(std::size_t k, const FigurePose& p) {
  const vec3 a = point_on(p.rifle, SLING_FRONT);
  const vec3 b = point_on(p.rifle, SLING_BACK);
  // The lower bound keeps some sag in the sling when its two ends nearly meet, as on a rifle
  // scaled close to zero.
  const float span = std::max(glm::length(a - b), SLING_SHORTEST);
  // For a shallow parabola of span S and length L, the dip is about sqrt(3 S (L - S) / 8). At
  // rifle scale 1 the span is about 0.8 and the dip about 0.155. The factor 4 suits the t (1 - t)
  // below, which peaks at a quarter, and a rifle_shown of 0 pulls the sling straight.
  const float sag = std::sqrt((3.0f * span) * (SLING_SLACK * span) * 0.125f) * p.rifle_shown * 4.0f;
  // The sag is taken from the actor's Y, not the rifle's, so the sling hangs downwards however the
  // rifle is turned.
  const auto at = [&](float t) { return a * (1.0f - t) + b * t - vec3(0.0f, sag * t * (1.0f - t), 0.0f); };
  // Segment k covers t from k/3 to (k + 1)/3, so neighbours share an end point and the three
  // pieces join up.
  const vec3 p0 = at(static_cast<float>(k) / SLING_SEGMENTS);
  const vec3 p1 = at(static_cast<float>(k + 1) / SLING_SEGMENTS);
  // Here Y takes the whole length, unlike the half length of limbs and digits.
  return {(p0 + p1) * 0.5f, body::aim_rotation(p1 - p0, p.rifle.rotation * vec3(1, 0, 0)),
          vec3(SLING_SIZE.x, glm::length(p1 - p0), SLING_SIZE.z)};
}

}  // namespace

// Scales multiply axis by axis whatever the child's rotation, so a parent's Y scale acts on the
// child's own Y.
math::Transform compose(const math::Transform& parent, const math::Transform& child) {
  return {parent.translation + parent.rotation * (parent.scale * child.translation), parent.rotation * child.rotation,
          parent.scale * child.scale};
}

// Kinds below Digit keep their number, the twenty digit codes take 21 to 40, and later kinds move
// up by 19: HipL goes from 22 to 41 and SlingC from 43 to 62. Right-hand code 19 gives 21 + 10 + 3
// = 34.
std::size_t part_key(std::uint8_t kind, std::uint8_t sub) {
  if (kind < Digit) return kind;
  if (kind == Digit) {
    // Digits 5 to 7 fit in the code's bits but would collide with other keys: left digit 5 would
    // give 31, the key of the right thumb's first segment.
    if (code_digit(sub) > 4) fatal::end("digit code");
    return Digit + code_hand(sub) * DIGITS_PER_HAND + (sub & 0x0F);
  }
  if (kind >= PART_KINDS) fatal::end("part kind");
  return kind + 2 * DIGITS_PER_HAND - 1;
}

PartKind segment_part(std::uint8_t segment, std::uint8_t side) {
  static constexpr PartKind CENTRAL[] = {Pelvis, Abdomen, Chest, Neck, Head};
  static constexpr PartKind LEFT[] = {UpperArmL, ForearmL, HandL, ThighL, ShinL, BootL};
  static constexpr PartKind RIGHT[] = {UpperArmR, ForearmR, HandR, ThighR, ShinR, BootR};
  // The first five segments are central and ignore the side. The rest index the limb lists from 5,
  // so segment 8 on side 1 is RIGHT[3], ThighR.
  if (segment < 5) return CENTRAL[segment];
  if (segment < BODY_SEGMENTS) return side == 0 ? LEFT[segment - 5] : RIGHT[segment - 5];
  return Pelvis;
}

glm::vec3 rest_size(std::uint8_t kind, std::uint8_t sub) {
  if (const RigidRow* r = rigid_row(kind)) return r->size;
  if (const RiflePiece* r = rifle_piece(kind)) return r->size;
  if (const SegmentRow* s = segment_row(kind)) {
    const float ov = poses::joint_overlap();
    // The index follows REST_LENGTH's order, arm before leg and upper before lower: a shin gives 2
    // + 1 = 3.
    const float length = REST_LENGTH[(s->arm ? 0 : 2) + (s->upper ? 0 : 1)];
    return {s->width, (s->e0 * ov + length + s->e1 * ov) * 0.5f, s->depth};
  }
  switch (kind) {
    case Abdomen: return {ABDOMEN_SIZE_XZ.x, poses::abdomen_half_height(), ABDOMEN_SIZE_XZ.z};
    // A nominal length; part_transform sets the neck's Y from the pose, and does the same for the
    // sling pieces and digits.
    case Neck: return {NECK_WIDTH, 0.1f, NECK_WIDTH};
    case ShoulderL: case ShoulderR: return vec3(2.0f * poses::shoulder_radius());
    case ElbowL: case ElbowR: return vec3(2.0f * poses::elbow_radius());
    case HipL: case HipR: return vec3(2.0f * poses::hip_radius());
    case KneeL: case KneeR: return KNEE_SIZE;
    case Antenna: return ANTENNA_SIZE;
    case RifleBolt: return BOLT_SIZE;
    case RifleMagazine: return MAGAZINE_SIZE;
    case SlingA: case SlingB: case SlingC: return {SLING_SIZE.x, 0.27f, SLING_SIZE.z};
    case Digit: (void)sub; return vec3(DIGIT_REST);
    default: fatal::end("part kind");
  }
}

math::Transform part_transform(std::uint8_t kind, std::uint8_t sub, const FigurePose& p) {
  // No kind appears in more than one of the three tables, so the order of these lookups does not
  // affect the result.
  if (const RigidRow* r = rigid_row(kind)) {
    const glm::quat q = anchor_rotation(r->anchor, p);
    return {anchor_point(r->anchor, p) + q * r->offset, q, r->size};
  }
  if (const SegmentRow* s = segment_row(kind)) return limb_segment(*s, p);
  if (const RiflePiece* r = rifle_piece(kind))
    return compose(p.rifle, {r->offset, math::rotation_x(r->turn_x), r->size});
  switch (kind) {
    case Abdomen:
      // The abdomen sits midway between its own joint and the chest's, and keeps its rest height
      // however far apart they are.
      return {(p.abdomen + p.chest) * 0.5f + p.abdomen_rot * ABDOMEN_OFFSET,
              math::blend_rotation(p.chest_rot, p.abdomen_rot, ABDOMEN_BLEND), rest_size(Abdomen, 0)};
    case Antenna:
      return {p.chest + p.chest_rot * ANTENNA_OFFSET,
              p.chest_rot * math::rotation_x(ANTENNA_TILT_X) * math::rotation_z(ANTENNA_TILT_Z), ANTENNA_SIZE};
    case ShoulderL: return {p.shoulder_l, p.chest_rot * math::rotation_z(SHOULDER_TILT), rest_size(kind, 0)};
    case ShoulderR: return {p.shoulder_r, p.chest_rot * math::rotation_z(-SHOULDER_TILT), rest_size(kind, 0)};
    case ElbowL: return {p.elbow_l, glm::quat(1, 0, 0, 0), rest_size(kind, 0)};
    case ElbowR: return {p.elbow_r, glm::quat(1, 0, 0, 0), rest_size(kind, 0)};
    case HipL: return {p.hip_l, p.pelvis_rot, rest_size(kind, 0)};
    case HipR: return {p.hip_r, p.pelvis_rot, rest_size(kind, 0)};
    case Neck: {
      const vec3 dir = p.neck - p.neck_base;
      // The floor keeps the neck from collapsing to zero height when its two ends meet.
      return {(p.neck_base + p.neck) * 0.5f, body::aim_rotation(dir, p.head_rot * FORWARD),
              vec3(NECK_WIDTH, std::max(glm::length(dir), MIN_SEGMENT), NECK_WIDTH)};
    }
    case KneeL: return knee_pad(true, p);
    case KneeR: return knee_pad(false, p);
    case Digit: return digit_segment(sub, p);
    case RifleBolt: {
      const float a = p.bolt_turn;
      // The handle's centre circles the bore at BOLT_RADIUS, and bolt_pull slides it back along
      // +Z. At a = 0 it lies on the +X side; the a - HALF_PI turn then points its long Y axis
      // along +X, and outwards from the bore at other angles too.
      const vec3 at = BOLT_CENTRE + vec3(BOLT_RADIUS * std::cos(a), BOLT_RADIUS * std::sin(a), p.bolt_pull);
      return compose(p.rifle, {at, math::rotation_z(a - HALF_PI), BOLT_SIZE});
    }
    // The pose gives the magazine a transform of its own in the actor frame, so it is not composed
    // with the rifle's and can move apart from it.
    case RifleMagazine: return {p.magazine.translation, p.magazine.rotation, p.magazine.scale * MAGAZINE_SIZE};
    // The subtraction yields segments 0 to 2, which relies on the three sling kinds being
    // consecutive in the enum.
    case SlingA: case SlingB: case SlingC: return sling_segment(kind - SlingA, p);
    default: fatal::end("part kind");
  }
}

glm::vec3 captured_offset(const PartTransforms& captured, const FigurePose& pose, float weight, std::uint8_t segment,
                          std::uint8_t side) {
  const PartKind part = segment_part(segment, side);
  // Sub-code 0 is enough because segment_part never returns Digit.
  const std::optional<math::Transform>& at = captured[part_key(part, 0)];
  if (!at) return vec3(0.0f);
  // Both places are part centres under the actor root, so they compare directly: captured at
  // height 1.2 and posed at 1.0, a weight of 0.5 gives 0.1 upwards.
  return (at->translation - part_transform(part, 0, pose).translation) * weight;
}

}  // namespace actors::model
