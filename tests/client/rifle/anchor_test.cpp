/*
 * Checks the point on the bolt's knob for a lift angle and a travel, first against fixed
 * hexadecimal floats by exact equality, then against the circle formula within 1e-6. The exact
 * rows catch even a reordering of the single-precision steps; the formula shows whether a changed
 * result still lies on the right curve.
 */
#include "client/rifle/anchor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Results of the step-by-step single-precision form, worked out apart from the code.
TEST(BoltKnobPoint, MatchesTheStepByStepFormToTheLastBit) {
  struct Row {
    float lift, travel;
    glm::vec3 point;
  };
  const Row rows[] = {
      {0.0f, 0.0f, {-0x1.ba5e3p-5f, 0x1.49ba5ep-3f, 0x1.1eb852p-3f}},
      {std::numbers::pi_v<float> / 2.0f, 0.0f, {0x1.777a5ap-27f, 0x1.b851ecp-3f, 0x1.1eb85p-3f}},
      {0.0f, 0.05f, {-0x1.ba5e2ep-5f, 0x1.49ba5ep-3f, 0x1.851eb8p-3f}},
      {0.7f, 0.03f, {-0x1.525772p-5f, 0x1.90f92cp-3f, 0x1.5c28f4p-3f}},
      {-0.3f, 0.1f, {-0x1.a69c34p-5f, 0x1.290bbcp-3f, 0x1.eb851ep-3f}},
  };
  for (const Row& r : rows) {
    const glm::vec3 p = rifle::bolt_knob_point(r.lift, r.travel);
    EXPECT_EQ(p.x, r.point.x) << r.lift << " " << r.travel;
    EXPECT_EQ(p.y, r.point.y) << r.lift << " " << r.travel;
    EXPECT_EQ(p.z, r.point.z) << r.lift << " " << r.travel;
  }
}

TEST(BoltKnobPoint, FollowsTheClosedForm) {
  for (const float a : {-1.0f, 0.0f, 0.4f, 1.2f, std::numbers::pi_v<float> / 2.0f}) {
    for (const float d : {0.0f, 0.02f, 0.05f}) {
      const glm::vec3 p = rifle::bolt_knob_point(a, d);
      // The knob circles the axis at x = 0, y = 0.161 with radius 0.054: lift 0 gives y = 0.161, a
      // quarter turn 0.215.
      EXPECT_NEAR(p.x, -0.054f * std::cos(a), 1e-6f);
      EXPECT_NEAR(p.y, 0.161f + 0.054f * std::sin(a), 1e-6f);
      EXPECT_NEAR(p.z, 0.140f + d, 1e-6f);
    }
  }
  // The travel moves the point along z only.
  const glm::vec3 shut = rifle::bolt_knob_point(0.0f, 0.0f), back = rifle::bolt_knob_point(0.0f, 0.05f);
  // Travel may alter x in its last bit, as the exact rows for travel 0 and 0.05 show, so only y is
  // compared exactly.
  EXPECT_NEAR(back.x, shut.x, 1e-7f);
  EXPECT_EQ(back.y, shut.y);
  EXPECT_NEAR(back.z - shut.z, 0.05f, 1e-6f);
}

}  // namespace
