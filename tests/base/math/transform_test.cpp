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

}  // namespace
