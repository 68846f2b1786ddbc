/*
 * Checks eye_clear, which tells whether a rifle root and a set of arms leave the eye free, and the
 * two distance helpers. The eye is the origin of the space the root is placed in, while arms and
 * hands are given in the rifle's own frame. A case therefore either moves the root with the arms
 * out of the way, or keeps the hip pose and puts an arm or a hand near the eye.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "client/rifle/clearance.h"
#include "client/rifle/motion.h"

namespace rifle {
namespace {

// The rightmost factor acts first: roll, then pitch, then yaw.
glm::quat yaw_pitch_roll(float yaw, float pitch, float roll) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) * glm::angleAxis(roll, glm::vec3(0, 0, 1));
}

// Arms far from the eye, so that only the rifle decides.
ArmsFrame arms_below() {
  ArmsFrame a;
  for (ArmRecord& arm : a.arms) arm = {glm::vec3(0, -0.5f, 0), glm::vec3(0, -0.6f, 0), glm::vec3(0, -0.7f, 0), glm::vec3(0)};
  for (math::Transform& hand : a.hands) hand.translation = glm::vec3(0, -0.7f, 0);
  return a;
}

TEST(EyeClearance, TheRiflesPlacesAgainstTheEye) {
  struct Case {
    const char* name;
    math::Transform root;
    bool clear;
  } cases[] = {
      {"at the hip", hip_pose(), true},
      {"at the scope: the eye on the stock's comb", {SCOPED_TRANSLATION, glm::angleAxis(SCOPED_YAW, glm::vec3(0, 1, 0)), glm::vec3(1)}, false},
      // The root one frame after a scoped shot, kicked back and turned up: the eye 1.8 cm off the eyepiece.
      {"kicked back out of the scope", {{0.0377f, -0.1786f, -0.2739f}, yaw_pitch_roll(-0.1449f, 0.0729f, -0.0306f), glm::vec3(1)}, false},
      // Six frames after: the rifle well to the right and below the eye.
      {"on its way down", {{0.1043f, -0.2134f, -0.4052f}, yaw_pitch_roll(-0.029f, 0.0444f, -0.0345f), glm::vec3(1)}, true},
      {"at the camera", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(eye_clear(c.root, arms_below()), c.clear) << c.name;
}

TEST(EyeClearance, AnArmOrAHandAtTheEye) {
  const math::Transform root = hip_pose();
  // The inverse root carries the eye into the rifle's frame, where the arm records live.
  const glm::vec3 eye = apply(inverse(root), glm::vec3(0.0f));
  ArmsFrame through = arms_below();
  // Both ends are 0.2 from the eye while the upper arm runs straight through it, so checking the
  // joints alone would miss it.
  through.arms[1].shoulder = eye + glm::vec3(0.0f, 0.0f, 0.2f);
  through.arms[1].elbow = eye - glm::vec3(0.0f, 0.0f, 0.2f);
  EXPECT_FALSE(eye_clear(root, through));
  ArmsFrame hand = arms_below();
  hand.hands[0].translation = eye + glm::vec3(0.05f, 0.0f, 0.0f);
  EXPECT_FALSE(eye_clear(root, hand));
  hand.hands[0].translation = eye + glm::vec3(0.1f, 0.0f, 0.0f);
  EXPECT_TRUE(eye_clear(root, hand));
}

TEST(EyeClearance, Distances) {
  const KeepOut box{glm::vec3(-1), glm::vec3(1)};
  EXPECT_FLOAT_EQ(distance_to(box, glm::vec3(0)), 0.0f);
  EXPECT_FLOAT_EQ(distance_to(box, glm::vec3(3, 0, 0)), 2.0f);
  // Outside by 3 in x, by 4 in y and level with the face in z, hence 5.
  EXPECT_FLOAT_EQ(distance_to(box, glm::vec3(4, 5, 1)), 5.0f);
  EXPECT_FLOAT_EQ(distance_to_segment(glm::vec3(0), glm::vec3(0, 0, 2), glm::vec3(1, 0, 1)), 1.0f);
  // The nearest point is held to the segment's ends; on the endless line the distance would be 0.
  EXPECT_FLOAT_EQ(distance_to_segment(glm::vec3(0), glm::vec3(0, 0, 2), glm::vec3(0, 0, -3)), 3.0f);
  EXPECT_FLOAT_EQ(distance_to_segment(glm::vec3(1), glm::vec3(1), glm::vec3(1, 2, 1)), 1.0f);  // a point
}

}  // namespace
}  // namespace rifle
