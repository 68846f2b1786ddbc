#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/shadow_reach.h"

namespace render {
namespace {

// A slice that is the box [-5, 5] x [0, 10] x [-5, 5] (a camera at y = 20 looking down, orthographic):
// near face at y = 10, far face at y = 0.
std::array<glm::vec3, 8> box_slice() {
  std::array<glm::vec3, 8> s;
  int k = 0;
  for (const float y : {10.0f, 0.0f}) {
    for (const glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
      s[k++] = glm::vec3(5.0f * c.x, y, 5.0f * c.y);
    }
  }
  return s;
}

// A sun straight overhead: light-view x is world -x, y is world z, z is world y (towards the sun).
glm::mat4 overhead_light() { return glm::lookAtRH(glm::vec3(0.0f), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)); }

// The light-view x y corners of the box around a reach's outline.
std::pair<glm::vec2, glm::vec2> outline_bounds(const Reach& reach) {
  glm::vec2 low(1e9f), high(-1e9f);
  for (const glm::vec2 p : reach.outline) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  return {low, high};
}

TEST(ShadowReach, TheReachIsTheReceiversPartInTheSlice) {
  struct Case {
    const char* what;
    WorldBox receiver;
    bool held;
    glm::vec2 low, high;  // of the outline, light-view x y
    float lowest;         // light-view z (world y)
  };
  const Case cases[] = {
      {"inside", {{-1, 2, -1}, {1, 3, 1}}, true, {-1, -1}, {1, 1}, 2.0f},
      {"cut by the slice's side", {{3, 1, -1}, {9, 2, 1}}, true, {-5, -1}, {-3, 1}, 1.0f},
      {"cut by its far face", {{-1, -4, -1}, {1, 1, 1}}, true, {-1, -1}, {1, 1}, 0.0f},
      {"holding the slice", {{-50, -50, -50}, {50, 50, 50}}, true, {-5, -5}, {5, 5}, 0.0f},
      {"beside it", {{6, 1, -1}, {9, 2, 1}}, false, {}, {}, 0.0f},
      {"under it", {{-1, -3, -1}, {1, -1, 1}}, false, {}, {}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reach reach;
    ReachScratch scratch;
    ASSERT_EQ(reach_of(slice_of(box_slice()), c.receiver, overhead_light(), reach, scratch), c.held);
    if (!c.held) continue;
    const auto [low, high] = outline_bounds(reach);
    EXPECT_NEAR(low.x, c.low.x, 1e-3f);
    EXPECT_NEAR(low.y, c.low.y, 1e-3f);
    EXPECT_NEAR(high.x, c.high.x, 1e-3f);
    EXPECT_NEAR(high.y, c.high.y, 1e-3f);
    EXPECT_NEAR(reach.lowest, c.lowest, 1e-3f);
    EXPECT_EQ(reach.outline.size(), 4u);  // a box seen from straight above: its four corners
  }
}

TEST(ShadowReach, ACasterMayShadowOnlyWhatLiesUnderItsFootprint) {
  // A square reach of light-view x y from -1 to 1, its lowest point at z = 2; and a diamond one (turned
  // by 45 degrees), whose corner region a caster may miss though it meets the diamond's box.
  const Reach square{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 2.0f};
  const Reach diamond{{{0, -2}, {2, 0}, {0, 2}, {-2, 0}}, 2.0f};
  struct Case {
    const char* what;
    const Reach* reach;
    glm::vec3 low, high;
    float margin;
    bool shadows;
  };
  const Case cases[] = {
      {"over it", &square, {-0.2f, -0.2f, 5}, {0.2f, 0.2f, 6}, 0.0f, true},
      {"over its edge", &square, {0.9f, -0.2f, 5}, {1.5f, 0.2f, 6}, 0.0f, true},
      {"beside it", &square, {1.2f, -0.2f, 5}, {1.5f, 0.2f, 6}, 0.0f, false},
      {"beside it within the margin", &square, {1.2f, -0.2f, 5}, {1.5f, 0.2f, 6}, 0.25f, true},
      {"under its lowest point", &square, {-0.2f, -0.2f, 0}, {0.2f, 0.2f, 1.9f}, 0.0f, false},
      {"under it within the margin", &square, {-0.2f, -0.2f, 0}, {0.2f, 0.2f, 1.9f}, 0.2f, true},
      {"in the diamond's box, off its edge", &diamond, {1.3f, 1.3f, 5}, {1.8f, 1.8f, 6}, 0.0f, false},
      {"on the diamond", &diamond, {0.8f, 0.8f, 5}, {1.8f, 1.8f, 6}, 0.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_shadow(*c.reach, c.low, c.high, c.margin), c.shadows) << c.what;
  }
}

TEST(ShadowReach, TheIndexAnswersAsTestingEveryReach) {
  // Reaches of every kind: small squares in a row, a diamond, one long thin strip across them, one
  // holding them all, and a point and an edge (outlines a slice's corner can leave); footprints
  // of many sizes everywhere over them and beyond, at heights above and below the reaches' lowest.
  std::vector<Reach> reaches;
  for (int i = 0; i < 12; ++i) {
    const float x = -30.0f + 5.0f * static_cast<float>(i);
    reaches.push_back({{{x, -1}, {x + 2, -1}, {x + 2, 1}, {x, 1}}, static_cast<float>(i % 4)});
  }
  reaches.push_back({{{10, -8}, {14, -4}, {10, 0}, {6, -4}}, 1.0f});
  reaches.push_back({{{-28, 6}, {28, 6}, {28, 6.5f}, {-28, 6.5f}}, 0.5f});
  reaches.push_back({{{-40, -20}, {40, -20}, {40, 20}, {-40, 20}}, 8.0f});
  reaches.push_back({{{3, 3}}, 0.0f});
  reaches.push_back({{{-5, -5}, {-2, -9}}, 0.0f});
  reaches.push_back({{}, 0.0f});  // an empty outline holds nothing
  ReachIndex index;
  for (const std::size_t count : {reaches.size(), std::size_t{1}, std::size_t{13}}) {
    SCOPED_TRACE(count);
    const std::span<const Reach> some(reaches.data(), count);
    index_reaches(some, index);
    int shadowed = 0, tested = 0;
    for (float x = -50.0f; x <= 50.0f; x += 1.7f) {
      for (float y = -30.0f; y <= 30.0f; y += 1.3f) {
        for (const glm::vec3 size : {glm::vec3(0.2f, 0.3f, 0.5f), glm::vec3(3.0f, 1.0f, 2.0f), glm::vec3(25.0f, 0.5f, 1.0f)}) {
          for (const float z : {-1.0f, 1.5f, 9.0f}) {
            for (const float margin : {0.0f, 0.4f}) {
              const glm::vec3 low(x, y, z), high = low + size;
              const bool every = std::any_of(some.begin(), some.end(), [&](const Reach& r) { return may_shadow(r, low, high, margin); });
              ASSERT_EQ(any_may_shadow(index, some, low, high, margin), every) << x << " " << y << " " << z << " " << margin;
              shadowed += every ? 1 : 0;
              ++tested;
            }
          }
        }
      }
    }
    EXPECT_GT(shadowed, 0);  // the footprints both meet reaches and miss them
    EXPECT_LT(shadowed, tested);
  }
  // Nothing filed: nothing is shadowed.
  index_reaches({}, index);
  EXPECT_FALSE(any_may_shadow(index, {}, glm::vec3(0.0f), glm::vec3(1.0f), 0.0f));
}

// Boxes inside the slice, from well inside its far face to straddling it, under a slanted sun: the
// reach is the part of the box the slice holds, whether the box is taken whole (every corner inside
// every face by more than the clipping's tolerance) or clipped; and lists kept from one receiver to
// the next answer as fresh ones.
TEST(ShadowReach, ABoxWhollyInsideTheSliceReachesAsItsCorners) {
  const glm::mat4 sun = glm::lookAtRH(glm::vec3(0.0f), glm::normalize(glm::vec3(-1, -2, -0.5f)), glm::vec3(0, 1, 0));
  const Slice slice = slice_of(box_slice());
  struct Case {
    const char* what;
    float bottom;  // of the box [-1, bottom, -1] to [1, 3, 1]; the far face is at y = 0
  };
  const Case cases[] = {
      {"a metre inside", 1.0f},
      {"just past the tolerance inside", 2e-3f},
      {"within the tolerance", 5e-4f},
      {"on the far face", 0.0f},
      {"through the far face", -0.5f},
  };
  ReachScratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WorldBox box{{-1, c.bottom, -1}, {1, 3, 1}};
    Reach reach, fresh;
    ASSERT_TRUE(reach_of(slice, box, sun, reach, scratch));
    ReachScratch fresh_scratch;  // lists never used before
    ASSERT_TRUE(reach_of(slice, box, sun, fresh, fresh_scratch));
    EXPECT_EQ(reach.outline, fresh.outline);
    EXPECT_EQ(reach.lowest, fresh.lowest);
    // A box seen slanted shows six corners; the held part's box across the light bounds them (the
    // clipping keeps a tenth of a millimetre about the box).
    const WorldBox held = light_box({box.low * glm::vec3(1, 0, 1) + glm::vec3(0, std::max(c.bottom, 0.0f), 0), box.high}, sun);
    ASSERT_EQ(reach.outline.size(), 6u);
    const auto [low, high] = outline_bounds(reach);
    EXPECT_NEAR(low.x, held.low.x, 1e-3f);
    EXPECT_NEAR(low.y, held.low.y, 1e-3f);
    EXPECT_NEAR(high.x, held.high.x, 1e-3f);
    EXPECT_NEAR(high.y, held.high.y, 1e-3f);
    EXPECT_NEAR(reach.lowest, held.low.z, 1e-3f);
  }
}

TEST(ShadowReach, ALightBoxHoldsTheTurnedBox) {
  const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 0, 1));
  const WorldBox box = light_box({{-1, -1, -1}, {1, 1, 1}}, turn);
  EXPECT_NEAR(box.high.x, std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(box.low.y, -std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(box.high.z, 1.0f, 1e-5f);
}

// The box is worked out from the centre and the half extents: it must still hold every placed corner
// (a caster's corner left outside could be culled from a cascade it shades) and be no wider than the
// corners' box but for rounding, far from the origin and under the suns' turns.
TEST(ShadowReach, ALightBoxHoldsEveryPlacedCornerAndNoMore) {
  struct Case {
    WorldBox box;
    glm::vec3 sun;
  };
  const Case cases[] = {
      {{{-1, -1, -1}, {1, 1, 1}}, {0.3f, -1.0f, 0.2f}},
      {{{180.5f, 2.0f, -210.25f}, {181.0f, 14.0f, -209.0f}}, {-0.45f, -0.8f, 0.35f}},
      {{{-240.0f, -3.0f, 199.9f}, {-60.0f, 0.01f, 260.0f}}, {0.0f, -1.0f, 0.0001f}},
      {{{1000.0f, 1000.0f, 1000.0f}, {1000.001f, 1000.001f, 1000.001f}}, {1.0f, -1.0f, 1.0f}},
      {{{5.0f, 5.0f, 5.0f}, {5.0f, 5.0f, 5.0f}}, {0.6f, -0.5f, -0.6f}},
  };
  for (const Case& c : cases) {
    const glm::vec3 dir = glm::normalize(c.sun);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 light_view = glm::lookAtRH(glm::vec3(0.0f), dir, up);
    const WorldBox box = light_box(c.box, light_view);
    glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner(i & 1 ? c.box.high.x : c.box.low.x, i & 2 ? c.box.high.y : c.box.low.y,
                             i & 4 ? c.box.high.z : c.box.low.z);
      const glm::vec3 p(light_view * glm::vec4(corner, 1.0f));
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
    for (int a = 0; a < 3; ++a) {
      SCOPED_TRACE(testing::Message() << "box at " << c.box.low.x << ", axis " << a);
      EXPECT_LE(box.low[a], low[a]);
      EXPECT_GE(box.high[a], high[a]);
      const glm::vec3 size = glm::max(glm::abs(c.box.low), glm::abs(c.box.high));
      const float slack = 1e-5f * (std::max({size.x, size.y, size.z}) + high[a] - low[a] + 1.0f);
      EXPECT_GE(box.low[a], low[a] - slack);
      EXPECT_LE(box.high[a], high[a] + slack);
    }
  }
}

}  // namespace
}  // namespace render
