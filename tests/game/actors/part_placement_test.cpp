/*
 * Checks how a figure pose becomes the transforms of the drawn parts: which part a body segment
 * names, which key a part is stored under, its size at rest and its place in a given pose. The
 * tests start mostly from the standing fixture and change a few joints to reach one special case,
 * such as a limb of no length or a straight elbow. The expected values are worked out here from
 * the joints, apart from the code under test.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "base/math/frames.h"
#include "game/actors/model.h"
#include "game/poses/rig.h"
#include "ragdoll_fixture.h"

namespace actors::model {
namespace {

using poses::FigurePose;

void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(PartPlacement, SegmentsStandForTheirParts) {
  struct Row {
    std::uint8_t segment, side;
    PartKind part;
  };
  // Side matters only for paired parts, and any side other than 0 tested here means right, as 7
  // does for the boot. Segments past 10 fall back to the pelvis.
  const Row rows[] = {{0, 0, Pelvis}, {1, 1, Abdomen}, {3, 0, Neck}, {4, 1, Head}, {5, 0, UpperArmL}, {5, 1, UpperArmR},
                      {7, 0, HandL},  {9, 1, ShinR},   {10, 1, BootR}, {10, 7, BootR}, {11, 0, Pelvis}, {200, 1, Pelvis}};
  for (const Row& r : rows) EXPECT_EQ(segment_part(r.segment, r.side), r.part) << int(r.segment) << " " << int(r.side);
}

TEST(PartPlacement, EveryPartHasItsOwnKey) {
  std::vector<bool> used(PART_KEYS, false);
  for (std::uint8_t kind = 0; kind < PART_KINDS; ++kind) {
    // Digits are left out here because they take one key per code rather than one per kind.
    if (kind == Digit) continue;
    ASSERT_FALSE(used[part_key(kind, 0)]);
    used[part_key(kind, 0)] = true;
    EXPECT_EQ(part_key(kind, 0), part_key(kind, 9)) << int(kind);  // only digits read the code
  }
  for (std::uint8_t hand = 0; hand < 2; ++hand)
    for (std::uint8_t c = 0; c < 10; ++c) {
      // The hand sits in the upper four bits of the code: digit piece 3 of hand 1 has code 1 * 16
      // + 3 = 19.
      const std::size_t k = part_key(Digit, static_cast<std::uint8_t>(hand * 16 + c));
      ASSERT_FALSE(used[k]);
      used[k] = true;
    }
  // With no key used twice and none left over, the keys fill 0 to PART_KEYS - 1, so an array of
  // that size can be indexed by them.
  EXPECT_EQ(std::count(used.begin(), used.end(), true), static_cast<long>(PART_KEYS));
}

TEST(PartPlacement, RestSizesFollowTheAuthoredJoints) {
  const float ov = poses::joint_overlap();
  // The bone length of 0.31 is lengthened at both ends by shares of the joint overlap, so
  // neighbouring parts cover the joint, and the sum is then halved. The forearm does the same with
  // 0.285.
  EXPECT_FLOAT_EQ(rest_size(UpperArmL, 0).y, (0.55f * ov + 0.31f + ov) * 0.5f);
  EXPECT_FLOAT_EQ(rest_size(ForearmR, 0).y, (ov + 0.285f + 0.3f * ov) * 0.5f);
  EXPECT_FLOAT_EQ(rest_size(ShoulderL, 0).x, 2.0f * poses::shoulder_radius());
  EXPECT_FLOAT_EQ(rest_size(Abdomen, 0).y, poses::abdomen_half_height());
  EXPECT_EQ(rest_size(Digit, 3), glm::vec3(0.02f));
}

TEST(PartPlacement, ACollapsedLimbSitsOnItsJointPointingUp) {
  FigurePose p = ragdoll::fixture::standing();
  // Shoulder and elbow coincide, so normalising the bone would divide by zero; the part falls back
  // to pointing up.
  p.elbow_l = p.shoulder_l;
  const math::Transform t = part_transform(UpperArmL, 0, p);
  EXPECT_FLOAT_EQ(t.scale.y, 0.0f);  // no direction: no overshoot either
  expect_near(t.translation, p.shoulder_l);
  expect_near(t.rotation * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
}

TEST(PartPlacement, AStraightArmTakesItsTwistFromTheChestAndAStraightLegFromTheFoot) {
  FigurePose p = ragdoll::fixture::standing();
  p.chest_rot = math::rotation_y(0.4f);
  // An elbow on the line from shoulder to wrist gives no bend plane, so the twist about the arm
  // must come from elsewhere.
  p.elbow_r = (p.shoulder_r + p.wrist_r) * 0.5f;
  const math::Transform arm = part_transform(UpperArmR, 0, p);
  const glm::vec3 front = arm.rotation * glm::vec3(0, 0, -1);
  const glm::vec3 hint = -(p.chest_rot * glm::vec3(0, 0, 1));
  const glm::vec3 along = glm::normalize(p.elbow_r - p.shoulder_r);
  // Taking away the share of the hint along the arm leaves a front at right angles to the bone.
  expect_near(front, glm::normalize(hint - along * glm::dot(along, hint)), 1e-4f);
  p.foot_rot_l = math::rotation_y(-0.3f);
  p.knee_l = (p.hip_l + p.ankle_l) * 0.5f;
  const math::Transform leg = part_transform(ThighL, 0, p);
  const glm::vec3 f = p.foot_rot_l * glm::vec3(0, 0, -1);
  const glm::vec3 a = glm::normalize(p.knee_l - p.hip_l);
  expect_near(leg.rotation * glm::vec3(0, 0, -1), glm::normalize(f - a * glm::dot(a, f)), 1e-4f);
}

TEST(PartPlacement, NeckShouldersAndDigits) {
  FigurePose p = ragdoll::fixture::standing();
  p.neck = p.neck_base;
  EXPECT_FLOAT_EQ(part_transform(Neck, 0, p).scale.y, 0.02f);  // never thinner than 2 cm
  const glm::vec3 left = part_transform(ShoulderL, 0, p).rotation * glm::vec3(1, 0, 0);
  const glm::vec3 right = part_transform(ShoulderR, 0, p).rotation * glm::vec3(1, 0, 0);
  // The two shoulders tilt as mirror images, so the heights of their x axes are equal and
  // opposite.
  EXPECT_NEAR(left.y, -right.y, 1e-6f);
  EXPECT_GT(left.y, 0.0f);
  const float r = poses::digit(0).radius, q = poses::digit(1).radius;
  // A digit's width is twice its radius times a factor: 2.4 for code (0, 0, 0), 0.9 for (1, 1, 1)
  // and 1 for (1, 1, 0).
  EXPECT_FLOAT_EQ(part_transform(Digit, digit_code(0, 0, 0), p).scale.x, 2.0f * r * 2.4f);
  EXPECT_FLOAT_EQ(part_transform(Digit, digit_code(1, 1, 1), p).scale.x, 2.0f * 0.9f * q);
  EXPECT_FLOAT_EQ(part_transform(Digit, digit_code(1, 1, 0), p).scale.x, 2.0f * q);
}

TEST(PartPlacement, TheSlingSagsWithTheRifleShownAndLiesStraightWithout) {
  FigurePose p = ragdoll::fixture::standing();
  p.rifle = math::Transform{glm::vec3(0.2f, 1.2f, -0.3f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
  p.rifle_shown = 0.0f;
  const glm::vec3 a(0.2f, 1.2f - 0.075f, -0.7f), b(0.2f, 1.2f - 0.09f, 0.1f);
  for (std::uint8_t k = 0; k < 3; ++k) {
    const math::Transform s = part_transform(static_cast<std::uint8_t>(SlingA + k), 0, p);
    // Each piece covers a third of the line from a to b and is centred on it, at t = 1/6, 1/2 and
    // 5/6.
    const float t = (static_cast<float>(k) + 0.5f) / 3.0f;
    expect_near(s.translation, a + (b - a) * t);
    EXPECT_NEAR(s.scale.y, glm::distance(a, b) / 3.0f, 1e-5f);
  }
  p.rifle_shown = 1.0f;
  EXPECT_LT(part_transform(SlingB, 0, p).translation.y, (a.y + b.y) * 0.5f - 0.05f);
  // Rifle points closer than 0.1 still sag as a 0.1 span would.
  p.rifle.scale = glm::vec3(0.01f);
  const math::Transform tiny = part_transform(SlingB, 0, p);
  // The curve hangs by 4 * d * t * (1 - t), with d about 0.0194 here. The middle piece runs from t
  // = 1/3 to 2/3, where t * (1 - t) is 2/9, so it lies about 0.0172 below the straight line.
  const float sag = std::sqrt((3.0f * 0.1f) * (0.100000024f * 0.1f) * 0.125f) * 4.0f;  // D = 0.1
  const float line = p.rifle.translation.y - 0.0825f * 0.01f;
  EXPECT_NEAR(tiny.translation.y, line - sag * 2.0f / 9.0f, 1e-5f);
}

TEST(PartPlacement, TheBoltTurnsAboutTheBoreAndSlidesBack) {
  FigurePose p;
  p.bolt_turn = 1.5707964f;
  p.bolt_pull = 0.1f;
  const math::Transform t = part_transform(RifleBolt, 0, p);
  // The handle is 0.075 from a bore at height 0.035. A quarter turn brings it from the side to
  // straight above, and the pull of 0.1 moves it from z = 0.12 to 0.22.
  expect_near(t.translation, glm::vec3(0.0f, 0.035f + 0.075f, 0.22f));
  expect_near(t.rotation * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
  p.bolt_turn = 0.0f;
  expect_near(part_transform(RifleBolt, 0, p).rotation * glm::vec3(0, 1, 0), glm::vec3(1, 0, 0));
}

TEST(PartPlacement, TheCapturedOffsetMeasuresFromThePosedPlace) {
  const FigurePose p = ragdoll::fixture::standing();
  PartTransforms captured{};
  math::Transform hand = part_transform(HandR, 0, p);
  hand.translation += glm::vec3(0.1f, 0.0f, -0.2f);
  captured[part_key(HandR, 0)] = hand;
  // Segment 7 on side 1 is the right hand. Its captured place is (0.1, 0, -0.2) from the posed
  // one, and the weight of 0.5 halves that.
  expect_near(captured_offset(captured, p, 0.5f, 7, 1), glm::vec3(0.05f, 0.0f, -0.1f));
  expect_near(captured_offset(captured, p, 0.5f, 7, 0), glm::vec3(0.0f));  // the left hand was not captured
}

}  // namespace
}  // namespace actors::model
