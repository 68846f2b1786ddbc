#include <gtest/gtest.h>

#include "base/actors/outfit.h"

TEST(ParseOutfit, Cases) {
  const struct {
    std::string_view text;
    std::optional<OutfitId> outfit;
  } cases[] = {
      {"nightfall", OutfitId::Nightfall},
      {"NightFall", OutfitId::Nightfall},
      {"\tnightfall\n", OutfitId::Nightfall},
      {" Canopy ", OutfitId::Canopy},
      {"CANOPY", OutfitId::Canopy},
      {"arctic", OutfitId::Arctic},
      {"night fall", std::nullopt},
      {"canopy2", std::nullopt},
      {"vanguards", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(actors::outfit::parse_outfit(c.text), c.outfit) << c.text;
}

TEST(ParseOutfit, RoundTripsEveryName) {
  for (std::size_t i = 0; i < actors::outfit::OUTFIT_COUNT; ++i) {
    const auto id = static_cast<OutfitId>(i);
    EXPECT_EQ(actors::outfit::parse_outfit(actors::outfit::outfit_name(id)), id);
  }
}
