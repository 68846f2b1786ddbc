/*
 * Checks the parts the pose builder is made of, each on its own: sampling the gait tables, shaping
 * the gait by speed and crouch, the hand basis, segment distance, the trunk chain and the blending
 * of finger curls. Most expected values are either written out or worked out again from the rows
 * of pose_table(), so an edit to the table can break the first kind while the second follows it.
 * Degenerate input and the edges of ranges are covered next to the ordinary cases.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game/poses/pose.h"
#include "game/poses/rig.h"
#include "game/poses/stance.h"

namespace poses {
namespace {

constexpr float EPS = 1e-5f;

void expect_near(glm::vec3 a, glm::vec3 b, float eps = EPS) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(SampleGait, WrapsAndBlendsCyclically) {
  const std::vector<GaitKey>& walk = pose_table().gait.walk;
  ASSERT_EQ(walk.size(), 16u);
  EXPECT_FLOAT_EQ(sample_gait(walk, 1.0f).heave, walk[0].heave);
  // The phase wraps, so -0.25 is 0.75 of the cycle, and 0.75 * 16 is key 12.
  EXPECT_FLOAT_EQ(sample_gait(walk, -0.25f).sway, walk[12].sway);
  // 0.96875 * 16 = 15.5, halfway between the last key and the first, so the blend has to run
  // across the end of the table.
  EXPECT_NEAR(sample_gait(walk, 0.96875f).chest_yaw, 0.5f * (walk[15].chest_yaw + walk[0].chest_yaw), EPS);
}

TEST(SampleGait, TheSecondStepMirrorsTheFirst) {
  for (const auto* table : {&pose_table().gait.walk, &pose_table().gait.run}) {
    // Key k + 8 is half a cycle later, when the other foot does the same work: the vertical motion
    // repeats and the sideways and elbow values change sign.
    for (std::size_t k = 0; k < 8; ++k) {
      EXPECT_FLOAT_EQ((*table)[k + 8].heave, (*table)[k].heave);
      EXPECT_FLOAT_EQ((*table)[k + 8].sway, -(*table)[k].sway);
      EXPECT_FLOAT_EQ((*table)[k + 8].elbow, -(*table)[k].elbow);
    }
  }
}

TEST(GaitShape, Table) {
  struct Case {
    float speed, crouch;
    GaitShape expected;
  };
  // The crouched row lies inside its segments, and its fractions are the linear blends written
  // out: about 0.968 for the cycle length, 0.681 for the stance share and 0.067 for the lift.
  const Case cases[] = {
      {0.0f, 0.0f, {0.8f, 0.68f, 0.06f, 0.01f, 0.0f}},
      {6.0f, 0.0f, {2.3f, 0.4f, 0.17f, 0.06f, 1.0f}},
      {1.0f, 1.0f, {0.92f + 0.14f * 0.30f / 0.87f, 0.72f - 0.08f * 0.7f / 1.43f, 0.05f + 0.035f * 0.7f / 1.43f, 0.0f, 0.0f}},
      {0.4f, 0.0f, {0.8f, 0.68f, 0.06f, 0.01f, 0.0f}},  // a breakpoint belongs to the segment below
  };
  for (const Case& c : cases) {
    const GaitShape s = gait_shape(c.speed, c.crouch);
    EXPECT_NEAR(s.cycle_length, c.expected.cycle_length, EPS) << c.speed;
    EXPECT_NEAR(s.stance_share, c.expected.stance_share, EPS) << c.speed;
    EXPECT_NEAR(s.lift, c.expected.lift, EPS) << c.speed;
    EXPECT_NEAR(s.drop, c.expected.drop, EPS) << c.speed;
    EXPECT_NEAR(s.run_weight, c.expected.run_weight, EPS) << c.speed;
  }
  EXPECT_NEAR(gait_shape(3.75f, 0.0f).run_weight, 0.5f, 1e-4f);
}

TEST(HandBasis, TurnsXOntoTheDirectionAndYTowardTheHint) {
  const glm::vec3 dir = glm::normalize(glm::vec3(0.0f, 0.3f, 0.95f));
  const glm::quat q = hand_basis(dir, {0.0f, 0.95f, -0.3f});
  expect_near(q * glm::vec3(1, 0, 0), dir);
  EXPECT_GT(glm::dot(q * glm::vec3(0, 1, 0), glm::vec3(0, 0.95f, -0.3f)), 0.9f);
  // A zero direction, and a hint parallel to the direction, leave no unique basis; the result must
  // still be a unit quaternion, since a NaN here would spread into the hand.
  EXPECT_NEAR(glm::length(hand_basis({0, 0, 0}, {0, 1, 0})), 1.0f, EPS);
  EXPECT_NEAR(glm::length(hand_basis({1, 0, 0}, {1, 0, 0})), 1.0f, EPS);
}

TEST(SegmentDistance, Table) {
  EXPECT_NEAR(segment_distance({0, 1, 0}, {-1, 0, 0}, {1, 0, 0}), 1.0f, EPS);  // over the middle
  EXPECT_NEAR(segment_distance({3, 0, 0}, {-1, 0, 0}, {1, 0, 0}), 2.0f, EPS);  // past the end
  EXPECT_NEAR(segment_distance({0, 2, 0}, {1, 0, 0}, {1, 0, 0}), std::sqrt(5.0f), EPS);  // a point segment
}

TEST(SolveHands, PlacesTheTrunkChainFromThePelvis) {
  FigurePose pose;
  pose.pelvis = {0.0f, 0.955f, 0.0f};
  // With no rotation set, the chain is plain sums up from the pelvis: 0.955 + 0.11 gives the
  // abdomen at 1.065, and another 0.13 the chest at 1.195.
  solve_hands(pose);
  expect_near(pose.abdomen, {0.0f, 1.065f, 0.01f});
  expect_near(pose.chest, {0.0f, 1.195f, 0.01f});
  expect_near(pose.neck_base, {0.0f, 1.495f, 0.022f});
  expect_near(pose.neck, {0.0f, 1.585f, 0.012f});
  expect_near(pose.head, {0.0f, 1.665f, -0.013f});
  expect_near(pose.shoulder_l, {-0.2f, 1.47f, 0.022f});
  expect_near(pose.shoulder_r, {0.2f, 1.47f, 0.022f});
  expect_near(pose.hip_l, {-0.105f, 0.955f, 0.0f});
  expect_near(pose.hip_r, {0.105f, 0.955f, 0.0f});
}

TEST(PoseTable, Accessors) {
  EXPECT_FLOAT_EQ(joint_overlap(), 0.0525f);
  EXPECT_FLOAT_EQ(elbow_radius(), 0.078f);
  EXPECT_FLOAT_EQ(hip_radius(), 0.106f);
  EXPECT_FLOAT_EQ(shoulder_radius(), 0.082f);
  EXPECT_FLOAT_EQ(abdomen_half_height(), 0.172f);
  EXPECT_FLOAT_EQ(open_curls()[0].x, 0.1657f);
  EXPECT_FLOAT_EQ(open_curls()[4].y, 0.0886f);
  EXPECT_FLOAT_EQ(digit(1).proximal, 0.04f);
}

TEST(StanceBlend, BlendsTheHandSituationsOfTheTable) {
  const CurlSet& thumb = pose_table().digit_curls.thumb;
  rifle::ActionPose action;
  action.bolt_hand = 0.5f;
  action.hand_from = rifle::HandKey::Fore;
  action.hand_to = rifle::HandKey::Pouch;
  action.hand_blend = 0.25f;
  const Curls right = stance_blend(action, Hand::Right);
  EXPECT_NEAR(right[0].x, thumb.grip[0] + 0.5f * (thumb.bolt[0] - thumb.grip[0]), EPS);
  const Curls left = stance_blend(action, Hand::Left);
  EXPECT_NEAR(left[0].y, thumb.fore[1] + 0.25f * (thumb.pouch[1] - thumb.fore[1]), EPS);
  // Both magazine places name the `mag` set; weights past 1 are clamped.
  action.hand_from = rifle::HandKey::Well;
  action.hand_to = rifle::HandKey::Drop;
  action.bolt_hand = 3.0f;
  // The blend is still 0.25, but both ends name the same curls, so the result is exactly that set.
  EXPECT_NEAR(stance_blend(action, Hand::Left)[4].x, pose_table().digit_curls.pinky.mag[0], EPS);
  EXPECT_NEAR(stance_blend(action, Hand::Right)[4].x, pose_table().digit_curls.pinky.bolt[0], EPS);
}

TEST(PoseTableDeathTest, ADigitPastTheLastRowEndsTheProgram) {
  // Rows 0 to 4 are the valid digits. The call runs in a child process, which must exit with code
  // 101 and print the message.
  EXPECT_EXIT(digit(5), testing::ExitedWithCode(101), "digit layout index out of bounds");
}

}  // namespace
}  // namespace poses
