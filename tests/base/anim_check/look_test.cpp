#include "base/anim_check/look.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

void expect_near(glm::vec3 a, glm::vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

struct LookCase {
  glm::vec3 direction;
  glm::vec3 forward;  // where local -Z ends up
  glm::vec3 right;    // where local +X ends up
};

TEST(LookAlong, TurnsMinusZOntoTheDirectionWithUpAbove) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float h = std::sqrt(0.5f);
  const LookCase cases[] = {
      {{0, 0, -1}, {0, 0, -1}, {1, 0, 0}},
      {{0, 0, 0}, {0, 0, -1}, {1, 0, 0}},        // no direction: straight ahead
      {{nan, 0, 1}, {0, 0, -1}, {1, 0, 0}},      // not a number: straight ahead
      {{inf, 0, 0}, {0, 0, -1}, {1, 0, 0}},      // endless: straight ahead
      {{3, 0, 0}, {1, 0, 0}, {0, 0, 1}},         // any length
      {{0, 0, 2}, {0, 0, 1}, {-1, 0, 0}},
      {{0, -1, 0}, {0, -1, 0}, {0, 0, -1}},      // straight down: the fixed right
      {{0, 5, 0}, {0, 1, 0}, {0, 0, -1}},        // straight up: the fixed right
      {{1, 0, -1}, {h, 0, -h}, {h, 0, h}},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.y << " " << c.direction.z);
    const glm::quat q = anim_check::look_along(c.direction);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    expect_near(q * glm::vec3(0, 0, -1), c.forward);
    expect_near(q * glm::vec3(1, 0, 0), c.right);
  }
}

TEST(LookAlong, UpLeansToWorldUp) {
  const glm::quat q = anim_check::look_along({1.0f, -0.7f, 0.3f});
  EXPECT_GT((q * glm::vec3(0, 1, 0)).y, 0.0f);
  EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.0f, 1e-6f);  // no roll
}

}  // namespace
