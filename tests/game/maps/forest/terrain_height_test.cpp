#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/maps/forest_ground.h"
#include "game/maps/forest_manifest.h"

namespace {

// The height query of the forest is the height field's: grid points exactly, the (+x, 0)-(0, +z)
// diagonal splitting each cell, the border clamped.
TEST(ForestTerrainHeight, SamplesDiagonalAndBorder) {
  const auto& h = maps::forest::heights();
  const auto at = [&](int ix, int iz) { return h[static_cast<std::size_t>(iz) * 401 + ix]; };
  EXPECT_EQ(maps::forest::terrain_height(-200.0f, -200.0f), at(0, 0));
  EXPECT_EQ(maps::forest::terrain_height(0.0f, 0.0f), at(200, 200));
  EXPECT_EQ(maps::forest::terrain_height(200.0f, 200.0f), at(400, 400));
  EXPECT_EQ(maps::forest::terrain_height(900.0f, -900.0f), at(400, 0));
  EXPECT_FLOAT_EQ(maps::forest::terrain_height(10.5f, 20.5f), 0.5f * (at(211, 220) + at(210, 221)));
  const float far = at(211, 221) + 0.25f * (at(210, 221) - at(211, 221)) + 0.25f * (at(211, 220) - at(211, 221));
  EXPECT_FLOAT_EQ(maps::forest::terrain_height(10.75f, 20.75f), far);
}

// The forest's query is the arena's height field, to the bit, inside, on and past the border and for
// not-a-number.
TEST(ForestTerrainHeight, IsTheHeightFieldsQuery) {
  const world::HeightField field = maps::forest_terrain().heights;
  std::vector<float> xs = {-250.0f, -200.0f, -199.99f, -0.5f, 0.0f, 199.5f, 199.999f, 200.0f, 250.0f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  for (int k = 0; k < 997; ++k) xs.push_back(-203.0f + static_cast<float>(k) * 0.40731f);
  for (const float x : xs) {
    for (std::size_t m = 0; m < xs.size(); m += 7) {
      const float z = xs[m];
      const float a = maps::forest::terrain_height(x, z), b = field.height_at(x, z);
      ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << x << ", " << z;
    }
  }
}

}  // namespace
