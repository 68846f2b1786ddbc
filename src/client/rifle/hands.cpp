/*
 * Turns one frame of rifle motion and the fighter's knife state into hand placements, arm records,
 * digit curls and two flat float records. arms_frame derives its blend weights first, places the
 * hands and solves both arms from them, and copies the results into the flat records last, because
 * the knife case can replace an arm that was already solved. piece_transform and digit_transform
 * then work from those finished results, one arm piece or finger segment at a time. The code here
 * keeps no state between calls.
 */
#include "client/rifle/hands.h"

#include <algorithm>
#include <cmath>

#include "client/knife/held.h"
#include "client/rifle/anchor.h"
#include "game/poses/rig.h"
#include "game/poses/stance.h"

namespace rifle {

namespace {

constexpr glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
constexpr float REACH_LIMIT = 0.995f;  // of the arm's full length
constexpr float FOLD_GAP = 0.02f;      // kept between a folded arm's hand and its shoulder
// Floor for a segment's length in piece_transform, which divides by it: an elbow lying on its
// shoulder would otherwise divide zero by zero.
constexpr float LEAST_SEGMENT = 0.04f;
constexpr float BEND_LIFT = 0.02f;     // z added to the cuff's bend direction

// Hand targets.
constexpr glm::vec3 TRIGGER_REST{0.065f, -0.04f, 0.18f};
constexpr glm::vec3 OFF_ON_FORE{-0.04358772f, -0.0082471995f, 0.0861493f};
constexpr glm::vec3 OFF_ON_MAGAZINE{-0.005f, -0.073f, 0.045f};
// The hand scalar runs past 1. Up to 1 it moves the off hand from fore-end to magazine, and at
// this value the off shoulder's second blend is complete.
constexpr float POUCH_SCALAR = 1.6f;
// The trigger hand piece.
constexpr glm::vec3 TRIGGER_HAND_REST{-0.005f, 0.069f, 0.121f};
constexpr glm::vec3 TRIGGER_HAND_ON_KNOB{0.0628f, -0.0292f, 0.0164f};
constexpr float TRIGGER_HAND_SCALE = 0.72f, OFF_HAND_SCALE = 1.14f, HAND_SHRINK = 0.14f;
// Grip rotations (x, y, z, w stored as glm's w first).
const glm::quat GRIP_START(0.37825102f, 0.52785885f, 0.06853151f, 0.7573603f);
const glm::quat OFF_HAND_REST(0.82496643f, -0.21057346f, 0.49352103f, 0.17755587f);
constexpr float WALK_SWAY = 0.03f;
// The piece scales of the upper arm and the sleeve across their length.
constexpr float UPPER_ARM_WIDTH = 0.162f, SLEEVE_WIDTH = 0.145f;
// The knife in the trigger hand.
constexpr glm::vec3 KNIFE_SHOULDER{0.42f, -0.55f, -0.108f};
constexpr glm::vec3 KNIFE_HINT{1.0f, -0.8f, 0.0f};
constexpr glm::vec3 KNIFE_GRIP{0.025f, -0.065f, 0.05f};
constexpr float OFF_ARM_HANGS = 0.95f;  // knife blend above which the off arm hangs down
constexpr glm::vec3 HANG_SHOULDER{-0.36f, -0.55f, 0.05f};
constexpr glm::vec3 HANG_TARGET{-0.32f, -1.0f, -0.05f};
constexpr glm::vec3 HANG_HINT{-1.0f, 0.0f, 0.3f};
constexpr float THUMB_TIP_SHARE = 0.45f;

using Ten = std::array<float, 10>;
constexpr Ten TRIGGER_BOLT_CURL{-0.25f, -0.2f, -0.3f, -0.2f, 0.1f, 0.08f, 0.12f, 0.1f, 0.12f, 0.1f};
// The three RIG tables below are added to the published glove values alone. digit_transform reads
// the curls without them, so changing these numbers leaves the finger pieces where they are.
constexpr Ten OFF_RIG_ADD{0.2f, 0.2f, 0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f};
constexpr Ten OFF_RIG_OPEN{0.5f, 0.0f, 0.95f, 0.75f, 0.95f, 0.7f, 0.92f, 0.6f, 0.9f, 0.55f};
constexpr Ten TRIGGER_RIG_ADD{0.3f, 0.3f, 0.5f, 0.6f, 0.5f, 0.6f, 0.5f, 0.6f, 0.5f, 0.6f};
constexpr Ten TRIGGER_RIG_BOLT{0.25f, 0.3f, 0.4f, 0.45f, 0.35f, 0.4f, 0.35f, 0.4f, 0.3f, 0.35f};

// Flat index over the digits, base joint before tip: 5 is c[2][1], the tip joint of the third
// digit. The ten-value tables above follow this order.
float at(const poses::Curls& c, std::size_t i) { return c[i / 2][i % 2]; }
float& at(poses::Curls& c, std::size_t i) { return c[i / 2][i % 2]; }

// The comparison is false for NaN as well as for zero, so a zero, NaN or overflowing length gives
// the fallback.
glm::vec3 normalised_or(glm::vec3 v, glm::vec3 fallback) {
  const float len2 = glm::dot(v, v);
  return len2 > 0.0f && std::isfinite(len2) ? v / std::sqrt(len2) : fallback;
}

// `hint` with its part along `dir` removed, normalised; a square vector when nothing is left.
glm::vec3 side_of(glm::vec3 hint, glm::vec3 dir) {
  // Dividing by dot(dir, dir) makes the projection right for a `dir` of any length but zero.
  const glm::vec3 side = hint - dir * (glm::dot(hint, dir) / glm::dot(dir, dir));
  if (glm::dot(side, side) < 1e-8f) return perpendicular(glm::normalize(dir));
  return glm::normalize(side);
}

// Keeps the wanted target rather than the clamped hand point from reach. With a target out of
// range the elbow stays at its limit and the sleeve, measured from elbow to target, stretches to
// the hand.
ArmRecord solve(glm::vec3 shoulder, glm::vec3 target, float forearm, glm::vec3 hint) {
  return {shoulder, reach(shoulder, target, forearm, hint).elbow, target, hint};
}

// The place of a point relative to the hand piece, and the forearm's direction there.
void write_wrist(std::array<float, 32>& rig, std::size_t at_index, const math::Transform& hand, const ArmRecord& arm) {
  const math::Transform back = inverse(hand);
  const glm::vec3 wrist = apply(back, arm.target);
  // A direction takes the inverse's rotation and scale but not its translation. An elbow lying on
  // the target is written as a zero direction.
  const glm::vec3 along = back.rotation * (back.scale * (arm.elbow - arm.target));
  const glm::vec3 dir = normalised_or(along, glm::vec3(0.0f));
  for (int i = 0; i < 3; ++i) {
    rig[at_index + i] = wrist[i];
    rig[at_index + 3 + i] = dir[i];
  }
}

}  // namespace

glm::vec3 perpendicular(glm::vec3 n) {
  // Taking the sign of n.z keeps sign + n.z at a magnitude between 1 and 2, so the division below
  // holds even for n.z = -1. For n = (0, 1, 0), k is -1 and the result is (0, 0, -1).
  const float sign = std::copysign(1.0f, n.z);
  const float k = -1.0f / (sign + n.z);
  return normalised_or(glm::vec3(n.x * n.y * k, sign + n.y * n.y * k, -n.y), X);
}

Reach reach(glm::vec3 root, glm::vec3 target, float forearm, glm::vec3 hint) {
  glm::vec3 dir = target - root;
  const float distance = glm::length(dir);
  if (distance <= 0.00001f) {
    dir = glm::vec3(0.0f, -1.0f, -1.0f);
  } else {
    dir /= distance;
  }
  const float full = UPPER_ARM + forearm;
  // With the trigger forearm r stays within 0.05 and 0.56715. Both ends leave a real triangle, so
  // the elbow keeps a side to bend to: at the far limit it still stands about 0.028 off the line.
  const float r = std::clamp(distance, std::abs(UPPER_ARM - forearm) + FOLD_GAP, REACH_LIMIT * full);
  // Law of cosines: `a` is how far along the line the elbow's foot lies and `h` how far the elbow
  // stands off it. For a trigger arm reaching 0.4, a = (0.16 + 0.09 - 0.0729) / 0.8 = 0.221 and h
  // = sqrt(0.09 - 0.049) = 0.202.
  const float a = (r * r + UPPER_ARM * UPPER_ARM - forearm * forearm) / (2.0f * r);
  // The max keeps rounding from handing sqrt a negative number.
  const float h = std::sqrt(std::max(UPPER_ARM * UPPER_ARM - a * a, 0.0f));
  const glm::vec3 bend = side_of(hint, dir);
  return {root + dir * a + bend * h, root + dir * r};
}

glm::quat segment_rotation(glm::vec3 dir, glm::vec3 hint) {
  const glm::vec3 a = normalised_or(dir, Y);
  const glm::vec3 side = hint - a * glm::dot(hint, a);
  // A hint that is zero or parallel to the segment has no side part, so any square vector serves.
  // The minus sign is what makes local -z, not +z, lean toward the hint.
  const glm::vec3 n = glm::dot(side, side) < 1e-8f ? perpendicular(a) : -glm::normalize(side);
  // The columns are the images of local x, y and z. cross(a, n) comes first to keep the frame
  // right-handed, which quat_cast needs for a true rotation.
  return glm::normalize(glm::quat_cast(glm::mat3(glm::cross(a, n), a, n)));
}

math::Transform piece_transform(ArmPiece piece, const ArmRecord& arm) {
  const auto segment = [](glm::vec3 from, glm::vec3 to) {
    // Below the floor the direction comes out shorter than a unit vector, which segment_rotation
    // normalises again; for a zero segment it falls back to +y.
    const float len = std::max(glm::distance(from, to), LEAST_SEGMENT);
    return std::pair{(to - from) / len, len};
  };
  const auto [upper_dir, upper_len] = segment(arm.shoulder, arm.elbow);
  const auto [fore_dir, fore_len] = segment(arm.elbow, arm.target);
  switch (piece) {
    case ArmPiece::UpperArm:
      return {(arm.shoulder + arm.elbow) * 0.5f, segment_rotation(upper_dir, arm.hint),
              glm::vec3(UPPER_ARM_WIDTH, upper_len, UPPER_ARM_WIDTH)};
    case ArmPiece::Sleeve:
      return {(arm.elbow + arm.target) * 0.5f, segment_rotation(fore_dir, arm.hint), glm::vec3(SLEEVE_WIDTH, fore_len, SLEEVE_WIDTH)};
    case ArmPiece::Elbow:
      return {arm.elbow, segment_rotation(fore_dir, arm.hint), glm::vec3(1.0f)};
    case ArmPiece::Shoulder:
      return {arm.shoulder, segment_rotation(upper_dir, arm.hint), glm::vec3(1.0f)};
    // The cuff leans toward the side the elbow really stands on, not toward the stored hint. `t`
    // finds the foot of the elbow on the shoulder-to-target line, and the vector from there to the
    // elbow is the bend. On a straight arm that vector vanishes and the small z lift decides
    // alone.
    case ArmPiece::Cuff: {
      const glm::vec3 line = arm.target - arm.shoulder;
      const float len2 = glm::dot(line, line);
      const float t = len2 > 0.0f ? glm::dot(arm.elbow - arm.shoulder, line) / len2 : 0.0f;
      const glm::vec3 bend = arm.elbow - (arm.shoulder + line * t) + glm::vec3(0.0f, 0.0f, BEND_LIFT);
      return {arm.target, segment_rotation(fore_dir, normalised_or(bend, -Z)), glm::vec3(1.0f)};
    }
  }
  return {};
}

bool knife_in_hand(const simulation::Fighter& f) { return f.knife_out && f.health != 0; }

ArmsFrame arms_frame(const MotionFrame& motion, const simulation::Fighter& f) {
  const ActionPose& a = motion.action;
  const float c = a.bolt_hand, lift = a.bolt_lift, pull = a.bolt_pull, seat = a.seat;
  const glm::vec3 hand = motion.hand;
  const float w = motion.hand_scalar;
  // For w = 0.8, wc is 0.8 and u is 0.5; for w = 1.6 both are 1. The raw w is kept for the off
  // hand's turn and hint, which go on changing after wc has stopped at 1.
  const float wc = std::clamp(w, 0.0f, 1.0f), u = std::clamp(w / POUCH_SCALAR, 0.0f, 1.0f);
  const float walk = WALK_SWAY * motion.walk_amount * std::sin(motion.bob_phase);
  // Carries a point fixed relative to the rifle at the hip into the space of the rifle as it is
  // now posed. The trigger shoulder goes through it and so does not ride along with the rifle; the
  // off shoulder is given directly in the rifle's space.
  const math::Transform M = math::combine(inverse(motion.pose), hip_pose());
  const glm::vec3 knob = bolt_knob_point(motion.bolt_angle, motion.bolt_travel);

  ArmsFrame out;
  // At c = 1 the grip is the identity, which leaves the small turns below as the hand's whole
  // rotation on the knob.
  const glm::quat grip = glm::slerp(GRIP_START, glm::quat(1, 0, 0, 0), c);
  const glm::quat trigger_turn = grip * glm::angleAxis(-0.55f * c - 0.1f * lift, Z) *
                                 glm::angleAxis(0.1f * lift - 0.05f * pull, X) * glm::angleAxis(-0.35f * c, Y);
  // The hand piece shrinks from 0.72 at rest to 0.58 on the knob; the off hand goes from 1.14 to 1
  // in the same way.
  const math::Transform bolt_hand{glm::mix(TRIGGER_HAND_REST, knob + TRIGGER_HAND_ON_KNOB, c), trigger_turn,
                                  glm::vec3(TRIGGER_HAND_SCALE - HAND_SHRINK * c)};
  // On the knob the forearm ends at the hand's wrist, wherever the hand's own turns carry it.
  const glm::vec3 R = glm::mix(TRIGGER_REST, apply(bolt_hand, TRIGGER_WRIST_IN_HAND), c);
  const glm::vec3 L = hand + glm::mix(OFF_ON_FORE, OFF_ON_MAGAZINE, wc);
  // Without walk sway this runs from (-0.04, 0.05, 0.57) at c = 0 to (-0.02, -0.095, 0.475) at c =
  // 1.
  const glm::vec3 trigger_shoulder{-0.04f * (1 - c) - 0.02f * c - walk, 0.25f * (1 - 0.5f * c) - 0.2f * (1 - c) - 0.22f * c,
                                   0.72f * (1 - c) + 0.55f * c - 0.15f * (1 - 0.5f * c)};
  const glm::vec3 trigger_hint{0.4f, 0.15f * lift + 0.1f * c - 1.6f, -0.2f};
  // Two blends in a row: wc moves the shoulder from its fore-end place to its magazine place,
  // while u draws that result toward (-0.1, -0.4, 0.3). With c and walk at zero, w = 0 gives
  // (-0.26, -0.11, 0.31) and w = 1.6 gives exactly the last place. The sway is half the trigger
  // shoulder's and opposite in sign.
  const glm::vec3 off_shoulder{((1 - wc) * -0.26f - 0.028f * wc) * (1 - u) - 0.1f * u + 0.5f * walk,
                               ((1 - wc) * -0.11f - 0.265f * wc) * (1 - u) - 0.4f * u - 0.1f * c,
                               ((1 - wc) * 0.31f + 0.225f * wc) * (1 - u) + 0.3f * u};
  const glm::vec3 off_hint{-0.1f * (1 - wc) - 0.116f * wc, -0.26f * (1 - wc) + 0.258f * wc - 0.35f * w,
                           -0.06f * (1 - wc) - 0.154f * wc};

  ArmRecord& trigger = out.arms[static_cast<std::size_t>(Arm::Trigger)];
  ArmRecord& off = out.arms[static_cast<std::size_t>(Arm::Off)];
  math::Transform& trigger_hand = out.hands[static_cast<std::size_t>(Arm::Trigger)];
  math::Transform& off_hand = out.hands[static_cast<std::size_t>(Arm::Off)];

  // From w = 1 on the rest turn has no share left, and the hand follows the built turn, whose
  // angles still grow with w.
  const glm::quat off_turn = glm::slerp(
      OFF_HAND_REST,
      glm::angleAxis(-w, Y) * glm::angleAxis(0.15f * w, Z) * glm::angleAxis(0.14f * seat - 0.35f * w, X), wc);
  off_hand = {hand, off_turn, glm::vec3(OFF_HAND_SCALE - HAND_SHRINK * wc)};
  off = solve(off_shoulder, L, OFF_FOREARM, off_hint);

  out.knife_in_hand = knife_in_hand(f);
  if (out.knife_in_hand) {
    // The knife's shoulder, hint and hanging-arm points do not follow the lowered rifle, so the
    // inverse of its motion brings them into rifle space. Hints are directions and take the
    // rotation only.
    const math::Transform back = inverse(motion.lowered);
    const math::Transform knife_hand =
        math::combine(math::combine(back, motion.held_motion), knife::held_pose(f.swap_timer, f.throw_cooldown).knife);
    trigger = solve(apply(back, KNIFE_SHOULDER), apply(knife_hand, KNIFE_GRIP), TRIGGER_FOREARM, back.rotation * KNIFE_HINT);
    trigger_hand = {knife_hand.translation, knife_hand.rotation, glm::vec3(1.0f)};
    // Overwrites the off arm solved above, so this has to stay after that solve and before the
    // joints are copied out.
    if (motion.knife_blend > OFF_ARM_HANGS)
      off = solve(apply(back, HANG_SHOULDER), apply(back, HANG_TARGET), OFF_FOREARM, back.rotation * HANG_HINT);
  } else {
    trigger = solve(apply(M, trigger_shoulder), R, TRIGGER_FOREARM, M.rotation * trigger_hint);
    trigger_hand = bolt_hand;
  }

  const glm::vec3 points[6] = {off.shoulder, trigger.shoulder, off.elbow, trigger.elbow, off.target, trigger.target};
  // Point i fills values 3i to 3i + 2, so the trigger elbow, i = 3, lies at 9 to 11.
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 3; ++j) out.joints.values[3 * i + j] = points[i][j];

  // Digit curls.
  out.trigger_rest = poses::stance_blend(ActionPose{}, poses::Hand::Right);
  out.off_rest = poses::stance_blend(ActionPose{}, poses::Hand::Left);
  out.off_curls = poses::stance_blend(a, poses::Hand::Left);
  out.trigger_curls = out.trigger_rest;
  if (out.knife_in_hand) {
    // p rises from 0 at a full cooldown to 1 when it has run out. The hand opens while p goes from
    // 0.07 to 0.15, stays open until 0.55 and has closed again by 0.75. A cooldown above
    // THROW_SECONDS gives a negative p, which leaves the hand closed.
    const float p = 1.0f - std::min(f.throw_cooldown / knife::THROW_SECONDS, 1.0f);
    const float kw = f.throw_cooldown == 0 ? 0.0f : smoothstep(0.07f, 0.15f, p) * (1.0f - smoothstep(0.55f, 0.75f, p));
    const poses::Curls open = poses::open_curls();
    for (std::size_t i = 0; i < 10; ++i) at(out.trigger_curls, i) += (at(open, i) - at(out.trigger_rest, i)) * kw;
  } else {
    for (std::size_t i = 0; i < 10; ++i) at(out.trigger_curls, i) += c * TRIGGER_BOLT_CURL[i];
  }
  for (std::size_t i = 0; i < 10; ++i) {
    // For i = 2 the published value is the curl less 0.75 on the fore-end (0.2 - 0.95) and the
    // curl plus 0.2 once wc is 1.
    out.rig.values[i] = at(out.off_curls, i) + OFF_RIG_ADD[i] - (1 - wc) * OFF_RIG_OPEN[i];
    out.rig.values[10 + i] = at(out.trigger_curls, i) + TRIGGER_RIG_ADD[i] + c * TRIGGER_RIG_BOLT[i];
  }
  // Twenty digit values come first, then six floats per hand, so the offsets 20 and 26 fill the 32
  // exactly. The hand and arm passed in must be the final ones, since the wrist is measured in the
  // hand's own space.
  write_wrist(out.rig.values, 20, off_hand, off);
  write_wrist(out.rig.values, 26, trigger_hand, trigger);
  return out;
}

math::Transform digit_transform(const GloveDigit& digit, const ArmsFrame& frame) {
  const poses::Curls& now = digit.trigger_hand ? frame.trigger_curls : frame.off_curls;
  const poses::Curls& base = digit.trigger_hand ? frame.trigger_rest : frame.off_rest;
  const std::size_t d = std::min<std::size_t>(digit.digit, 4);
  const std::size_t joint = digit.tip ? 1 : 0;
  // Both thumb segments take one joint angle, whichever `tip` says: tip and base changes of 0.2
  // and 0.1 give 0.45 * 0.2 + 0.1 = 0.19. The other digits use the change of their own joint.
  const float angle = d == 0 ? THUMB_TIP_SHARE * (now[0][1] - base[0][1]) + (now[0][0] - base[0][0]) : now[d][joint] - base[d][joint];
  const math::Transform& rest = digit.rest;
  const glm::quat turned = rest.rotation * glm::angleAxis(angle, X);
  // The point `pivot` back along the segment's y axis is the joint. It is found with the rest
  // rotation and the segment is laid out again from it with the new one, so the joint stays put
  // while the segment swings.
  return {rest.translation - digit.pivot * (rest.rotation * Y) + digit.pivot * (turned * Y), turned, rest.scale};
}

}  // namespace rifle
