/*
 * Checks how a skin name becomes its number: letter case and surrounding white space are ignored,
 * while inner separators, unknown names and empty text give NO_DRONE_SKIN.
 */
#include <gtest/gtest.h>

#include "base/cargo/drone_skin.h"

TEST(ParseDroneSkin, Cases) {
  const struct {
    std::string_view text;
    std::uint8_t skin;
  } cases[] = {
      {"razor", 0}, {" SABER ", 1}, {"Lumen", 2}, {"wraith\t", 3},
      {"wra-ith", cargo::NO_DRONE_SKIN}, {"ra zor", cargo::NO_DRONE_SKIN}, {"", cargo::NO_DRONE_SKIN},
      {"razor/", cargo::NO_DRONE_SKIN}, {"ghost", cargo::NO_DRONE_SKIN},
  };
  for (const auto& c : cases) EXPECT_EQ(cargo::parse_drone_skin(c.text), c.skin) << c.text;
}
