// Playing a recorded fall back as a figure pose.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "game/actors/ragdoll.h"
#include "game/actors/ragdoll_fixture.h"

namespace actors::ragdoll {
namespace {

using fixture::shot;
using fixture::standing;

// Compares by distance, so eps bounds the whole error rather than the error along each axis.
void expect_near(glm::vec3 a, glm::vec3 b, float eps, const char* what) {
  EXPECT_NEAR(glm::distance(a, b), 0.0f, eps) << what;
}

void expect_same_rotation(glm::quat a, glm::quat b, float eps, const char* what) {
  // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
  // half the angle between them, so an eps of 1e-6 allows about 0.0028 rad.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, eps) << what;
}

// A record of two frames: the rest, then the whole body moved by `shift` and turned by `turn`.
RagdollRecord two_frames(const FigurePose& pose, glm::vec3 shift, glm::quat turn) {
  RagdollRecord r;
  r.rest = particles_from_pose(pose);
  r.frames.push_back({glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0), r.rest});
  // The three rotations are stored apart from the particles, so the positions take only the shift
  // and are not turned here.
  RagdollFrame moved{turn, turn, turn, r.rest};
  for (glm::vec3& p : moved.positions) p += shift;
  r.frames.push_back(moved);
  return r;
}

// Playing a fall at time 0 has to give back the pose it was recorded from, or the figure would
// jump at the moment of death. The joints go through particles and back, so they are compared
// within a tolerance.
TEST(RagdollPlayback, AtDeathTheSourcePose) {
  const FigurePose pose = standing();
  const RagdollRecord record = step(world::Arena{}, {}, 0.0f, pose, std::nullopt, shot({0, 0, 1}));
  const FigurePose shown = from_pose(record, pose, 0.0f);
  const std::pair<glm::vec3 FigurePose::*, const char*> joints[] = {
      {&FigurePose::pelvis, "pelvis"},   {&FigurePose::abdomen, "abdomen"}, {&FigurePose::chest, "chest"},
      {&FigurePose::neck_base, "neck base"}, {&FigurePose::neck, "neck"}, {&FigurePose::head, "head"},
      {&FigurePose::shoulder_l, "left shoulder"}, {&FigurePose::hip_r, "right hip"},
      {&FigurePose::elbow_l, "left elbow"}, {&FigurePose::elbow_r, "right elbow"},
      {&FigurePose::wrist_l, "left wrist"}, {&FigurePose::wrist_r, "right wrist"},
      {&FigurePose::knee_l, "left knee"}, {&FigurePose::knee_r, "right knee"},
      {&FigurePose::ankle_l, "left ankle"}, {&FigurePose::ankle_r, "right ankle"},
  };
  for (const auto& [field, name] : joints) expect_near(shown.*field, pose.*field, 2e-5f, name);
  expect_near(shown.rifle.translation, pose.rifle.translation, 1e-5f, "rifle");
  expect_near(shown.magazine.translation, pose.magazine.translation, 1e-5f, "magazine");
  expect_same_rotation(shown.head_rot, pose.head_rot, 1e-6f, "head");
  expect_same_rotation(shown.hand_rot_l, pose.hand_rot_l, 1e-6f, "left hand");
  expect_same_rotation(shown.foot_rot_r, pose.foot_rot_r, 1e-6f, "right foot");
}

TEST(RagdollPlayback, HalfWayBetweenTwoFrames) {
  const FigurePose pose = standing();
  const glm::quat turn = glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
  const glm::vec3 shift(0.0f, -0.1f, 0.2f);
  const RagdollRecord record = two_frames(pose, shift, turn);
  // Frames are 1/120 s apart, so 1/240 s blends the two equally: a turn of 0.4 becomes 0.2 and the
  // shift becomes (0, -0.05, 0.1).
  const FigurePose shown = from_pose(record, pose, 1.0f / 240.0f);
  const glm::quat half = glm::angleAxis(0.2f, glm::vec3(1, 0, 0));
  // The recorded turn is applied on the left, in the actor frame, on top of the rotation the part
  // had at death.
  expect_same_rotation(shown.pelvis_rot, half * pose.pelvis_rot, 1e-6f, "pelvis rotation");
  expect_same_rotation(shown.chest_rot, half * pose.chest_rot, 1e-6f, "chest rotation");
  expect_same_rotation(shown.rifle.rotation, half * pose.rifle.rotation, 1e-6f, "rifle rotation");
  // The pelvis turns about its centroid, which moved half the shift.
  const Points& rest = record.rest;
  // The centroid weighs the hips by 7 each and the abdomen by 12, and 26 is their sum.
  const glm::vec3 c = (7.0f * rest[HIP_L] + 7.0f * rest[HIP_R] + 12.0f * rest[ABDOMEN]) / 26.0f;
  expect_near(shown.hip_l, c + 0.5f * shift + half * (pose.hip_l - c), 1e-5f, "left hip");
  // The magazine rides rigidly with the rifle: its offset from the rifle at death is turned by the
  // same half rotation.
  expect_near(shown.magazine.translation,
              shown.rifle.translation + half * (pose.magazine.translation - pose.rifle.translation), 1e-5f,
              "magazine");
}

TEST(RagdollPlayback, AWristOutOfReachIsDrawnBack) {
  const FigurePose pose = standing();
  RagdollRecord record = two_frames(pose, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  const glm::vec3 far = pose.shoulder_l + glm::vec3(-1.0f, 0.0f, 0.0f);
  record.frames[1].positions[WRIST_L] = far;
  const FigurePose shown = from_pose(record, pose, 1.0f);
  // The arm can reach 0.9995 * (0.31 + 0.285) = 0.5947. The wrist recorded 1 m away is pulled back
  // along the line from the shoulder, just short of full stretch, which leaves the elbow a
  // definite bend.
  expect_near(shown.wrist_l, pose.shoulder_l + glm::vec3(-0.9995f * (0.31f + 0.285f), 0.0f, 0.0f), 1e-5f,
              "left wrist");
}

TEST(RagdollPlayback, ClockOutsideTheRecord) {
  const FigurePose pose = standing();
  const RagdollRecord record = step(world::Arena{}, {}, 0.3f, pose, std::nullopt, shot({0, 0, 1}));
  // The first frame is at time 0, so N frames last (N - 1) / 120 s: 121 frames make 1 s.
  const float last = static_cast<float>(record.frames.size() - 1) / 120.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    // Finite times are clamped to the ends of the record, but NaN and both infinities count as 0,
    // so positive infinity shows the start and not the last frame.
    float t, same_as;
  } cases[] = {{-1.0f, 0.0f}, {last + 3.0f, last}, {nan, 0.0f}, {inf, 0.0f}, {-inf, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(from_pose(record, pose, c.t), from_pose(record, pose, c.same_as)) << c.t;
  }
  // What the fall does not move stays as it was at death, at every clock.
  for (const float t : {0.0f, 0.3f, 0.71f, last, last + 1.0f}) {
    const FigurePose shown = from_pose(record, pose, t);
    // These fields have no particles behind them and are copied from the source pose, which is why
    // they are compared exactly.
    EXPECT_EQ(shown.rifle.scale, pose.rifle.scale);
    EXPECT_EQ(shown.magazine.scale, pose.magazine.scale);
    EXPECT_EQ(shown.curls_l, pose.curls_l);
    EXPECT_EQ(shown.curls_r, pose.curls_r);
    EXPECT_EQ(shown.rifle_shown, pose.rifle_shown);
    EXPECT_EQ(shown.grip_hand_on, pose.grip_hand_on);
  }
  // A single-frame record plays its one frame.
  RagdollRecord one;
  one.rest = record.rest;
  // There is no second frame to blend with, so a late clock must not read past the only one.
  one.frames = {record.frames[0]};
  EXPECT_EQ(from_pose(one, pose, 2.0f), from_pose(one, pose, 0.0f));
  // A record without frames gives the source pose back unchanged.
  EXPECT_EQ(from_pose(RagdollRecord{}, pose, 1.0f), pose);
}

}  // namespace
}  // namespace actors::ragdoll
