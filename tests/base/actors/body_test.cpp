#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/actors/body.h"

namespace actors::body {
namespace {

constexpr float EPS = 1e-5f;

void expect_near(glm::vec3 a, glm::vec3 b, float eps = EPS) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TwoBoneIk, KeepsBothSegmentLengthsAndBendsTowardThePole) {
  const glm::vec3 root(0.0f, 1.0f, 0.0f);
  const LimbSolve s = two_bone_ik(root, {0.1f, 0.3f, -0.2f}, 0.46f, 0.45f, {0.0f, 0.0f, -1.0f});
  EXPECT_NEAR(glm::length(s.middle - root), 0.46f, EPS);
  EXPECT_NEAR(glm::length(s.end - s.middle), 0.45f, EPS);
  expect_near(s.end, {0.1f, 0.3f, -0.2f});
  EXPECT_LT(s.middle.z, -0.2f);  // the knee points forward, toward the pole
}

TEST(TwoBoneIk, EdgeCases) {
  const glm::vec3 root(0.2f, 1.4f, 0.0f);
  const float lo = std::abs(0.31f - 0.285f) + 0.02f;
  // A target on the root: the end points down, 2 cm past the fold.
  expect_near(two_bone_ik(root, root, 0.31f, 0.285f, {0, 0, -1}).end, root + glm::vec3(0.0f, -lo, 0.0f));
  // Out of reach: 0.9995 of the full length along the line to the target.
  const glm::vec3 far = root + glm::vec3(3.0f, 0.0f, 0.0f);
  expect_near(two_bone_ik(root, far, 0.31f, 0.285f, {0, 0, -1}).end, root + glm::vec3(0.9995f * 0.595f, 0.0f, 0.0f));
  // A pole on the limb line: the bend follows the fixed side and the lengths still hold.
  const glm::vec3 target = root + glm::vec3(0.0f, -0.4f, 0.0f);
  const LimbSolve s = two_bone_ik(root, target, 0.31f, 0.285f, {0.0f, -1.0f, 0.0f});
  EXPECT_TRUE(std::isfinite(s.middle.x) && std::isfinite(s.middle.y) && std::isfinite(s.middle.z));
  EXPECT_NEAR(glm::length(s.middle - root), 0.31f, EPS);
  EXPECT_NEAR(glm::length(s.end - s.middle), 0.285f, EPS);
}

TEST(TwoBoneIkDeathTest, LengthsWithoutARangeEndTheProgram) {
  EXPECT_EXIT(two_bone_ik({}, {0, -1, 0}, 0.01f, 0.0f, {0, 0, -1}), testing::ExitedWithCode(101), "two-bone limb lengths");
}

TEST(AimRotation, TurnsYOntoTheDirectionAndMinusZTowardTheHint) {
  const glm::vec3 dir = glm::normalize(glm::vec3(0.3f, -0.8f, 0.2f));
  const glm::quat q = aim_rotation(dir * 2.0f, {0.0f, 0.0f, -1.0f});
  expect_near(q * glm::vec3(0, 1, 0), dir);
  EXPECT_GT(glm::dot(q * glm::vec3(0, 0, -1), glm::vec3(0, 0, -1)), 0.9f);
  EXPECT_NEAR(glm::length(q), 1.0f, EPS);
}

TEST(AimRotation, DegenerateInputsStayUnitAndFinite) {
  // A zero direction keeps +Y on +Y.
  expect_near(aim_rotation({0, 0, 0}, {0, 0, -1}) * glm::vec3(0, 1, 0), {0, 1, 0});
  // A hint along the direction uses the fallback side.
  const glm::quat q = aim_rotation({0, 1, 0}, {0, 1, 0});
  EXPECT_NEAR(glm::length(q), 1.0f, EPS);
  expect_near(q * glm::vec3(0, 1, 0), {0, 1, 0});
}

}  // namespace
}  // namespace actors::body
