#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/math/transform.h"

namespace {

TEST(LookRotation, TurnsForwardOntoTheDirectionAndFallsBackForDegenerateOnes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    glm::vec3 direction;
    glm::vec3 forward;  // where -z ends up
  } cases[] = {
      {{0, 0, -1}, {0, 0, -1}},
      {{3, 0, 0}, {1, 0, 0}},
      {{0, 0, 0}, {0, 0, -1}},
      {{nan, 0, 1}, {0, 0, -1}},
      {{inf, 0, 0}, {0, 0, -1}},
      {{0, 2, 0}, {0, 1, 0}},   // straight up: no side axis from `up`
      {{0, -5, 0}, {0, -1, 0}},
  };
  for (const auto& k : cases) {
    const glm::quat q = math::look_rotation(k.direction);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    const glm::vec3 forward = q * glm::vec3(0, 0, -1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(forward[i], k.forward[i], 1e-5f) << k.direction.x << " " << k.direction.y;
  }
  // Up along a view that runs along x: still a unit rotation with -z on the view.
  const glm::quat q = math::look_rotation({1, 0, 0}, {1, 0, 0});
  EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(q * glm::vec3(0, 0, -1), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
}

// Combining places a point as the inner transform then the outer one would, and splits back into a unit
// rotation and the product of the (uniform) scales.
TEST(Combine, AppliesTheInnerTransformThenTheOuter) {
  const math::Transform outer{{1.0f, -2.0f, 0.5f}, glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 0))), glm::vec3(2.0f)};
  const math::Transform inner{{0.3f, 0.0f, -1.0f}, glm::angleAxis(-1.1f, glm::vec3(0, 0, 1)), glm::vec3(0.5f)};
  const math::Transform both = math::combine(outer, inner);
  EXPECT_NEAR(glm::length(both.rotation), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(both.scale, glm::vec3(1.0f)), 0.0f, 1e-5f);
  const glm::vec3 p(0.4f, -0.6f, 1.5f);
  const glm::vec3 expected = glm::vec3(math::to_matrix(outer) * math::to_matrix(inner) * glm::vec4(p, 1.0f));
  const glm::vec3 got = glm::vec3(math::to_matrix(both) * glm::vec4(p, 1.0f));
  EXPECT_NEAR(glm::distance(got, expected), 0.0f, 1e-5f);
}

}  // namespace
