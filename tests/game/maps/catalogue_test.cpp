/*
 * Pins down the map catalogue: which free text parses to a map id, that each id doubles as its
 * index in the table, and where two overview cameras point. The parsing cases run through one
 * loop, and the table test sends each slug back through the same parser, so a slug the parser
 * refuses or maps to another id fails there. The tests share no state and can run in any order.
 */
#include "base/maps/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SlugCase {
  // Raw bytes, so a case can hold tabs and UTF-8 sequences.
  std::string text;
  // Empty when the text must be refused.
  std::optional<MapId> expected;
};

TEST(MapCatalogue, ParseMapSlug) {
  const SlugCase cases[] = {
      {"courtyard", MapId::Courtyard},
      {"CourTYard", MapId::Courtyard},
      {"\tcourtyard\n", MapId::Courtyard},
      {"\xE3\x80\x80" "courtyard\xC2\xA0", MapId::Courtyard},  // Unicode white space is trimmed too
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"sunken observatory", MapId::SunkenObservatory},
      {"Sunken-Observatory", MapId::SunkenObservatory},
      {"sunken__observatory", std::nullopt},
      {"sunkenobservatory", std::nullopt},
      {"sunken_observatory2", std::nullopt},
      {"c\xD0\xBEurtyard", std::nullopt},  // Cyrillic o
      {"night\tshuttle", std::nullopt},
      {"Night Shuttle", MapId::NightShuttle},
      {"NIGHT-SHUTTLE", MapId::NightShuttle},
      {"lantern_wilds", MapId::LanternWilds},
      {"moon", std::nullopt},
  };
  for (const SlugCase& c : cases) {
    EXPECT_EQ(maps::parse_map_slug(c.text), c.expected) << "text: " << c.text;
  }
}

TEST(MapCatalogue, TableIsInIdOrderAndSlugsRoundTrip) {
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId id = maps::ALL_MAPS[i];
    // Code that indexes by id relies on this order.
    EXPECT_EQ(static_cast<std::size_t>(id), i);
    EXPECT_EQ(maps::info(id).id, id);
    EXPECT_EQ(maps::parse_map_slug(maps::slug(id)), id);
  }
  EXPECT_EQ(maps::display_name(MapId::LanternWilds), "VIREZUV EDERA");
  EXPECT_EQ(maps::map_from_index(14), std::nullopt);
}

TEST(MapCatalogue, OverviewCameras) {
  const glm::vec3 forward(0, 0, -1);
  const math::Transform valley = maps::overview_camera(MapId::Valley);
  EXPECT_EQ(valley.translation, glm::vec3(-36, 28, -52));
  // A dot product of 1 between unit vectors means the camera's -z points straight at (0, 1.5, 0).
  const glm::vec3 to_target = glm::normalize(glm::vec3(0, 1.5f, 0) - valley.translation);
  EXPECT_NEAR(glm::dot(valley.rotation * forward, to_target), 1.0f, 1e-5f);

  const math::Transform courtyard = maps::overview_camera(MapId::Courtyard);
  EXPECT_NEAR(glm::dot(courtyard.rotation * forward, glm::normalize(glm::vec3(24, -5, -20))), 1.0f, 1e-5f);
  // +y stays up: the camera's right axis is level.
  EXPECT_NEAR((courtyard.rotation * glm::vec3(1, 0, 0)).y, 0.0f, 1e-5f);
}

}  // namespace
