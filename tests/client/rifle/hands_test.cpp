#include <gtest/gtest.h>

#include <cmath>

#include "client/rifle/anchor.h"
#include "client/rifle/hands.h"
#include "game/poses/rig.h"
#include "game/poses/stance.h"

namespace rifle {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

float angle_between(const glm::quat& a, const glm::quat& b) {
  return 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b)))));
}

simulation::Fighter standing() {
  simulation::Fighter f;
  f.grounded = true;
  return f;
}

// The arms of one frame of a fresh motion for fighter `f`.
ArmsFrame arms_of(const simulation::Fighter& f, int frames = 1) {
  ViewmodelMotion m;
  MotionFrame motion;
  for (int i = 0; i < frames; ++i) motion = step_motion(m, f, nullptr, FRAME);
  return arms_frame(motion, f);
}

TEST(Reach, KeepsTheArmWithinItsRange) {
  struct Row {
    glm::vec3 target;
    float forearm;
    float reached;  // distance from the root to the hand
  };
  const Row rows[] = {
      {{0.0f, 0.0f, -2.0f}, 0.27f, 0.995f * 0.57f},  // beyond reach: straightened toward it
      {{0.4f, 0.0f, 0.0f}, 0.27f, 0.4f},               // within reach: reached
      {{0.0f, 0.01f, 0.0f}, 0.27f, 0.05f},             // closer than |0.3 - 0.27| + 0.02
      {{0.0f, 0.01f, 0.0f}, 0.28f, 0.04f},
  };
  const glm::vec3 hint{0.0f, -1.0f, 0.0f};
  for (const Row& r : rows) {
    const Reach out = reach(glm::vec3(0.0f), r.target, r.forearm, hint);
    EXPECT_NEAR(glm::length(out.hand), r.reached, 1e-5f) << r.target.z;
    EXPECT_NEAR(glm::dot(glm::normalize(out.hand), glm::normalize(r.target)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(out.elbow), UPPER_ARM, 1e-5f);
    EXPECT_NEAR(glm::distance(out.elbow, out.hand), r.forearm, 1e-4f);
  }
  // The elbow bends toward the hint.
  const Reach bent = reach(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -0.4f), 0.27f, glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_GT(bent.elbow.x, 0.1f);
  // A zero reach points down and forward; a hint along the arm bends to a fixed side. All finite.
  for (const auto& [target, hint_along] : {std::pair{glm::vec3(0.0f), glm::vec3(0, -1, 0)},
                                           std::pair{glm::vec3(0, 0, -0.4f), glm::vec3(0, 0, -3)}}) {
    const Reach out = reach(glm::vec3(0.0f), target, 0.27f, hint_along);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(out.elbow[i]) && std::isfinite(out.hand[i]));
  }
  EXPECT_NEAR(glm::length(reach(glm::vec3(0.0f), glm::vec3(0, 0, -0.4f), 0.27f, glm::vec3(0, 0, -3)).elbow), UPPER_ARM, 1e-5f);
  EXPECT_LT(reach(glm::vec3(0.0f), glm::vec3(0.0f), 0.27f, glm::vec3(0, 0, 1)).hand.y, 0.0f);
}

TEST(SegmentRotation, YAlongTheSegmentAndMinusZTowardTheHint) {
  struct Row {
    glm::vec3 dir, hint;
  };
  const Row rows[] = {
      {{0, 0, -1}, {0, -1, 0}}, {{1, 2, 3}, {0, 0, 1}}, {{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 5, 0}},
  };
  for (const Row& r : rows) {
    const glm::quat q = segment_rotation(r.dir, r.hint);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    const glm::vec3 y = q * glm::vec3(0, 1, 0);
    const glm::vec3 along = glm::length(r.dir) > 0 ? glm::normalize(r.dir) : glm::vec3(0, 1, 0);
    EXPECT_NEAR(glm::dot(y, along), 1.0f, 1e-5f);
    const glm::vec3 side = r.hint - along * glm::dot(r.hint, along);
    if (glm::length(side) > 1e-3f) EXPECT_NEAR(glm::dot(q * glm::vec3(0, 0, -1), glm::normalize(side)), 1.0f, 1e-5f);
  }
}

TEST(Arms, IdleHandsRestOnGripAndForeEnd) {
  const ArmsFrame a = arms_of(standing());
  const ArmRecord& trigger = a.arms[0];
  const ArmRecord& off = a.arms[1];
  EXPECT_NEAR(glm::distance(trigger.target, glm::vec3(0.065f, -0.04f, 0.18f)), 0.0f, 1e-6f);
  const glm::vec3 off_target = glm::vec3(-0.012f, 0.086f, -0.245f) + glm::vec3(-0.04358772f, -0.0082471995f, 0.0861493f);
  EXPECT_NEAR(glm::distance(off.target, off_target), 0.0f, 1e-6f);
  EXPECT_LT(angle_between(a.hands[1].rotation, glm::quat(0.82496643f, -0.21057346f, 0.49352103f, 0.17755587f)), 1e-5f);
  EXPECT_FLOAT_EQ(a.hands[0].scale.x, 0.72f);
  EXPECT_FLOAT_EQ(a.hands[1].scale.x, 1.14f);
  EXPECT_EQ(a.hands[1].translation, glm::vec3(-0.012f, 0.086f, -0.245f));
  // The joints record: off shoulder, trigger shoulder, off elbow, trigger elbow, off target, trigger target.
  const glm::vec3 points[] = {off.shoulder, trigger.shoulder, off.elbow, trigger.elbow, off.target, trigger.target};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a.joints.values[3 * i + j], points[i][j]);
  // The elbows sit an upper arm from their shoulders.
  EXPECT_NEAR(glm::distance(trigger.shoulder, trigger.elbow), UPPER_ARM, 1e-4f);
  EXPECT_NEAR(glm::distance(off.shoulder, off.elbow), UPPER_ARM, 1e-4f);
  // Idle curls: the grip and the fore-end, so the digits rest.
  EXPECT_EQ(a.trigger_curls, poses::stance_blend({}, poses::Hand::Right));
  EXPECT_EQ(a.off_curls, a.off_rest);
}

TEST(Arms, TheTriggerHandWorksTheBoltKnob) {
  simulation::Fighter f = standing();
  f.bolt_timer = 1.455f - 0.6f;  // bolt lifted and pulled, the hand fully on it
  const ArmsFrame a = arms_of(f);
  const float angle = 1.05f, travel = 0.075f;
  const glm::vec3 knob = bolt_knob_point(angle, travel);
  EXPECT_NEAR(glm::distance(a.hands[0].translation, knob + glm::vec3(0.0628f, -0.0292f, 0.0164f)), 0.0f, 1e-5f);
  // The forearm ends at the hand's wrist.
  EXPECT_NEAR(glm::distance(a.arms[0].target, apply(a.hands[0], TRIGGER_WRIST_IN_HAND)), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(a.hands[0].scale.x, 0.72f - 0.14f);
  // The grip rotation has reached the identity; the hand's own turns remain.
  const glm::quat own = glm::angleAxis(-0.55f - 0.1f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.1f - 0.05f, glm::vec3(1, 0, 0)) *
                        glm::angleAxis(-0.35f, glm::vec3(0, 1, 0));
  EXPECT_LT(angle_between(a.hands[0].rotation, own), 1e-4f);
}

// The glove on the knob stays on its forearm through the whole bolt cycle: while the hand is fully on
// the knob (lifting, pulling, pushing, turning down) the arm's end is the glove's wrist in the hand's
// frame, where the glove rig hands it on; easing on and off, it leaves the rest place toward it.
TEST(Arms, TheTriggerForearmEndsAtTheGlovesWristThroughTheBoltCycle) {
  int on_knob = 0;
  for (float left = 1.455f; left > 0.0f; left -= 0.05f) {
    simulation::Fighter f = standing();
    f.bolt_timer = left;
    ViewmodelMotion m;
    const MotionFrame motion = step_motion(m, f, nullptr, FRAME);
    const ArmsFrame a = arms_frame(motion, f);
    const float c = motion.action.bolt_hand;
    const glm::vec3 wrist{a.rig.values[26], a.rig.values[27], a.rig.values[28]};
    if (c == 1.0f) {
      ++on_knob;
      EXPECT_NEAR(glm::distance(wrist, TRIGGER_WRIST_IN_HAND), 0.0f, 1e-4f) << left;
    }
    const glm::vec3 rest{0.065f, -0.04f, 0.18f};
    const glm::vec3 expected = glm::mix(rest, apply(a.hands[0], TRIGGER_WRIST_IN_HAND), c);
    EXPECT_NEAR(glm::distance(a.arms[0].target, expected), 0.0f, 1e-5f) << left;
  }
  EXPECT_GT(on_knob, 5);
}

TEST(Arms, PiecesFollowTheirArm) {
  const ArmRecord arm{{0, 0, 0}, {0, -0.3f, 0}, {0, -0.3f, -0.27f}, {0, 0, 1}};
  const math::Transform upper = piece_transform(ArmPiece::UpperArm, arm);
  EXPECT_NEAR(glm::distance(upper.translation, glm::vec3(0, -0.15f, 0)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(upper.scale, glm::vec3(0.162f, 0.3f, 0.162f)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::dot(upper.rotation * glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)), 1.0f, 1e-5f);
  const math::Transform sleeve = piece_transform(ArmPiece::Sleeve, arm);
  EXPECT_NEAR(glm::distance(sleeve.scale, glm::vec3(0.145f, 0.27f, 0.145f)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::dot(sleeve.rotation * glm::vec3(0, 1, 0), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);
  EXPECT_EQ(piece_transform(ArmPiece::Elbow, arm).translation, arm.elbow);
  EXPECT_EQ(piece_transform(ArmPiece::Shoulder, arm).translation, arm.shoulder);
  const math::Transform cuff = piece_transform(ArmPiece::Cuff, arm);
  EXPECT_EQ(cuff.translation, arm.target);
  EXPECT_EQ(cuff.scale, glm::vec3(1.0f));
  // A folded segment keeps a length of at least 4 cm.
  const ArmRecord folded{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  EXPECT_FLOAT_EQ(piece_transform(ArmPiece::UpperArm, folded).scale.y, 0.04f);
}

TEST(Arms, TheKnifeTakesTheTriggerHandAndTheOffArmHangs) {
  simulation::Fighter f = standing();
  f.knife_out = true;
  const ArmsFrame a = arms_of(f, 120);
  ASSERT_TRUE(a.knife_in_hand);
  EXPECT_EQ(a.hands[0].scale, glm::vec3(1.0f));
  EXPECT_GT(glm::distance(a.hands[0].translation, glm::vec3(-0.005f, 0.069f, 0.121f)), 0.05f);
  // The off arm hangs well below the rifle once the draw is through.
  EXPECT_LT(a.arms[1].target.y, -0.3f);
  EXPECT_EQ(a.trigger_curls, poses::stance_blend({}, poses::Hand::Right));  // no throw: the grip
  // A dead fighter holds no knife.
  f.health = 0;
  EXPECT_FALSE(arms_of(f).knife_in_hand);
}

TEST(Arms, GloveRigCarriesCurlsAndWrists) {
  const ArmsFrame a = arms_of(standing());
  const poses::Curls rest_off = poses::stance_blend({}, poses::Hand::Left);
  // The off hand at the fore-end (w' = 0): its curls plus the offsets, opened by the open row.
  EXPECT_NEAR(a.rig.values[0], rest_off[0].x + 0.2f - 0.5f, 1e-6f);
  EXPECT_NEAR(a.rig.values[3], rest_off[1].y + 0.4f - 0.75f, 1e-6f);
  const poses::Curls grip = poses::stance_blend({}, poses::Hand::Right);
  EXPECT_NEAR(a.rig.values[10], grip[0].x + 0.3f, 1e-6f);
  // Each wrist point is the hand target in the hand's space; its forearm direction is a unit vector.
  for (int hand = 0; hand < 2; ++hand) {
    const std::size_t at = hand == 0 ? 20 : 26;
    const math::Transform& piece = a.hands[hand == 0 ? 1 : 0];
    const ArmRecord& arm = a.arms[hand == 0 ? 1 : 0];
    const glm::vec3 wrist{a.rig.values[at], a.rig.values[at + 1], a.rig.values[at + 2]};
    EXPECT_NEAR(glm::distance(apply(piece, wrist), arm.target), 0.0f, 1e-5f);
    const glm::vec3 dir{a.rig.values[at + 3], a.rig.values[at + 4], a.rig.values[at + 5]};
    EXPECT_NEAR(glm::length(dir), 1.0f, 1e-5f);
  }
}

TEST(Arms, DigitsTurnAboutTheirBaseEnd) {
  simulation::Fighter f = standing();
  f.bolt_timer = 1.455f - 0.6f;
  const ArmsFrame a = arms_of(f);
  GloveDigit digit;
  digit.rest.rotation = glm::angleAxis(0.3f, glm::vec3(0, 0, 1));
  digit.rest.translation = glm::vec3(0.01f, 0.02f, 0.03f);
  digit.pivot = 0.012f;
  digit.digit = 1;
  digit.tip = true;
  digit.trigger_hand = true;
  const math::Transform& rest = digit.rest;
  const math::Transform turned = digit_transform(digit, a);
  const float angle = a.trigger_curls[1].y - a.trigger_rest[1].y;
  EXPECT_NE(angle, 0.0f);
  EXPECT_LT(angle_between(turned.rotation, rest.rotation * glm::angleAxis(angle, glm::vec3(1, 0, 0))), 1e-5f);
  // The base end, a pivot's length back along the segment's y, stays in place.
  const glm::vec3 base_before = rest.translation - digit.pivot * (rest.rotation * glm::vec3(0, 1, 0));
  const glm::vec3 base_after = turned.translation - digit.pivot * (turned.rotation * glm::vec3(0, 1, 0));
  EXPECT_NEAR(glm::distance(base_before, base_after), 0.0f, 1e-6f);
  // At rest the digits stand where they were spawned.
  const ArmsFrame idle = arms_of(standing());
  const math::Transform still = digit_transform(digit, idle);
  EXPECT_NEAR(glm::distance(still.translation, rest.translation), 0.0f, 1e-7f);
  // The thumb's angle mixes in 0.45 of its tip curl.
  digit.digit = 0;
  const float thumb = 0.45f * (a.trigger_curls[0].y - a.trigger_rest[0].y) + (a.trigger_curls[0].x - a.trigger_rest[0].x);
  EXPECT_LT(angle_between(digit_transform(digit, a).rotation, rest.rotation * glm::angleAxis(thumb, glm::vec3(1, 0, 0))), 1e-5f);
}

}  // namespace
}  // namespace rifle
