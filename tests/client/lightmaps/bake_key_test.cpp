/*
 * Checks the keys that identify a mesh by where it is placed. `placement_mm` reduces the placed
 * mesh to nine lengths in millimetres, `value_candidates` rounds each to one or two whole numbers,
 * and `bake_keys` makes a key from each combination, with the plainly rounded one first. The bake
 * volume test is separate and works on the placed vertices directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/lightmaps/bake_key.h"

namespace lightmaps {
namespace {

render::Mesh triangle(bool indexed) {
  render::Mesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  if (indexed) mesh.indices = {0, 1, 2};
  return mesh;
}

TEST(BakeKey, KnownKeysOfOneTriangle) {
  const math::Transform identity;
  const std::array<double, 9> mm = placement_mm(triangle(true), identity);
  // The nine values are the minimum, the maximum and the mean on x, y and z. The mean of 0, 1 and
  // 0 m is 333.33 mm.
  const double expected[9] = {0, 0, 0, 1000, 1000, 0, 1000.0 / 3, 1000.0 / 3, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(mm[i], expected[i], 1e-9) << i;
  // Pins the exact bits. None of the nine values is near a half, so there is a single key, and the
  // same triangle without indices gets a different one.
  EXPECT_EQ(bake_keys(triangle(true), identity), std::vector<std::uint64_t>{0x945517A3EF1F8969ull});
  EXPECT_EQ(bake_keys(triangle(false), identity), std::vector<std::uint64_t>{0x01C460956B4FBABEull});
  EXPECT_TRUE(bake_keys(render::Mesh{}, identity).empty());
}

TEST(BakeKey, ValueCandidates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double max = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  struct Case {
    double mm;
    std::vector<std::int64_t> candidates;
  };
  // A second candidate appears only close to a half: 12345.46 is 0.04 away and gets two, 12345.44
  // is 0.06 away and gets one. The rounded value comes first. NaN becomes 0, and values beyond 64
  // bits clamp to the ends.
  const Case cases[] = {
      {12345.46, {12345, 12346}},
      {12345.54, {12346, 12345}},
      {12345.44, {12345}},
      {12345.5, {12346, 12345}},  // halves round away from zero
      {-12345.5, {-12346, -12345}},
      {-0.46, {0, -1}},
      {nan, {0}},
      {4.0 * max, {std::numeric_limits<std::int64_t>::max()}},
      {-4.0 * max, {std::numeric_limits<std::int64_t>::min()}},
  };
  for (const Case& c : cases) EXPECT_EQ(value_candidates(c.mm), c.candidates) << c.mm;
}

TEST(BakeKey, ValuesNearABoundaryMultiplyTheKeys) {
  render::Mesh mesh = triangle(true);
  // x minimum 0.00046 m = 0.46 mm: two candidates, the rounded one first.
  const math::Transform shifted{{0.00046f, 0.0f, 0.0f}, {1, 0, 0, 0}, glm::vec3(1.0f)};
  const std::vector<std::uint64_t> keys = bake_keys(mesh, shifted);
  ASSERT_GE(keys.size(), 2u);
  // Nine values with at most two candidates each give at most 2^9 = 512 keys.
  EXPECT_LE(keys.size(), 512u);
  // The same mesh placed in a way that rounds alike gives the same first key.
  const math::Transform near{{0.0001f, 0.0f, 0.0f}, {1, 0, 0, 0}, glm::vec3(1.0f)};
  EXPECT_EQ(bake_keys(mesh, near).front(), bake_keys(mesh, math::Transform{}).front());
  // The first keys differ through the mean: 333.33 + 0.46 = 333.79 rounds to 334, not 333.
  EXPECT_NE(keys.front(), bake_keys(mesh, math::Transform{}).front());
}

TEST(BakeKey, BakeVolume) {
  struct Case {
    glm::vec3 at;
    bool inside;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The limits belong to the volume: x within ±34, z within ±24, y from -3 to 12. NaN counts as
  // outside.
  const Case cases[] = {
      {{34.0f, 0, 0}, true},   {{34.001f, 0, 0}, false}, {{-34.0f, 0, 0}, true}, {{0, 0, 24.0f}, true},
      {{0, 0, -24.01f}, false}, {{0, -3.0f, 0}, true},   {{0, -3.01f, 0}, false}, {{0, 12.0f, 0}, true},
      {{0, 12.01f, 0}, false}, {{nan, 0, 0}, false},
  };
  for (const Case& c : cases) {
    render::Mesh mesh;
    // The first vertex is always inside, so one vertex beyond a limit is enough to reject the
    // mesh.
    mesh.positions = {{0, 0, 0}, c.at};
    EXPECT_EQ(inside_bake_volume(mesh, math::Transform{}), c.inside) << c.at.x << " " << c.at.y << " " << c.at.z;
  }
  // Scale, then rotation, then translation: a unit point scaled by 40 along x lands outside.
  render::Mesh unit;
  unit.positions = {{1, 0, 0}};
  EXPECT_FALSE(inside_bake_volume(unit, math::Transform{{0, 0, 0}, {1, 0, 0, 0}, {40, 1, 1}}));
  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  EXPECT_TRUE(inside_bake_volume(unit, math::Transform{{0, 0, 0}, quarter, {20, 1, 1}}));  // x turns to -z
  // -20 - 5 = -25 passes the limit of 24. Rotating before scaling would give only -6 and wrongly
  // stay inside.
  EXPECT_FALSE(inside_bake_volume(unit, math::Transform{{0, 0, -5}, quarter, {20, 1, 1}}));
}

}  // namespace
}  // namespace lightmaps
