/*
 * Holds the table of built-in maps and turns numbers or typed text into a MapId, and a MapId into
 * its menu camera pose. The table and the camera positions are both indexed by the numeric value
 * of MapId, so a map added or moved in the enum must change place in both.
 */
#include "base/maps/catalogue.h"

#include <string>

#include "base/text/fold.h"

namespace maps {

// Row i must describe the map numbered i: info() indexes by the id and does not compare the id
// field.
const std::array<MapInfo, MAP_COUNT> MAP_TABLE = {{
    {MapId::Courtyard, "courtyard", "COURTYARD", "Courtyard", Geometry::HandBuilt},
    {MapId::Switchyard, "switchyard", "SWITCHYARD", "Switchyard", Geometry::Layout},
    {MapId::SunkenObservatory, "sunken_observatory", "SUNKEN OBSERVATORY", "SunkenObservatory", Geometry::Layout},
    {MapId::Breakwater, "breakwater", "BREAKWATER", "Breakwater", Geometry::Layout},
    {MapId::NightShuttle, "night_shuttle", "NIGHT SHUTTLE", "NightShuttle", Geometry::Catalogue},
    {MapId::CableSpan, "cable_span", "CABLE SPAN", "CableSpan", Geometry::Catalogue},
    {MapId::Clerestory, "clerestory", "CLERESTORY", "Clerestory", Geometry::Catalogue},
    {MapId::TheLock, "the_lock", "THE LOCK", "TheLock", Geometry::Catalogue},
    {MapId::WellCourt, "well_court", "WELL COURT", "WellCourt", Geometry::Catalogue},
    {MapId::LightWell, "light_well", "LIGHT WELL", "LightWell", Geometry::Catalogue},
    {MapId::Gallery, "gallery", "GALLERY", "Gallery", Geometry::Catalogue},
    {MapId::GrandCourtyard, "grand_courtyard", "GRAND COURTYARD", "GrandCourtyard", Geometry::Layout},
    {MapId::Valley, "valley", "VALLEY", "Valley", Geometry::Layout},
    {MapId::LanternWilds, "lantern_wilds", "VIREZUV EDERA", "LanternWilds", Geometry::Forest},
}};


std::optional<MapId> map_from_index(unsigned index) {
  // Keeps the cast within the enumerators: 13 gives LanternWilds, 14 gives none.
  if (index >= MAP_COUNT) return std::nullopt;
  return static_cast<MapId>(index);
}

std::optional<MapId> parse_map_slug(std::string_view text) {
  std::string folded = text::loose_key(text);
  for (char& c : folded) {
    // Each separator is replaced one for one, so " Night-Shuttle " becomes "night_shuttle" and
    // matches, while two spaces between the words become two underscores and do not.
    if (c == ' ' || c == '-') c = '_';
  }
  for (const MapInfo& map : MAP_TABLE) {
    if (map.slug == folded) return map.id;
  }
  return std::nullopt;
}

math::Transform overview_camera(MapId id) {
  static constexpr glm::vec3 TARGET{0.0f, 1.5f, 0.0f};
  static constexpr std::array<glm::vec3, MAP_COUNT> POSITIONS = {{
      {-21, 10, 18}, {-39, 34, 55}, {-53, 44, 61}, {-43, 42, 67}, {-32, 28, 48}, {-12, 20, 26}, {-30, 22, 36},
      {-28, 18, 22}, {-22, 24, 40}, {-17, 21, 12}, {-28, 12, 45}, {-44, 22, 46}, {-36, 28, -52}, {-24, 14, 57},
  }};
  const glm::vec3 eye = POSITIONS[static_cast<std::size_t>(id)];
  switch (id) {
    // These two maps look along a fixed direction instead of at TARGET; look_rotation divides by
    // the length, so just the ratio of the components matters.
    case MapId::Courtyard:
      return math::Transform{eye, math::look_rotation(glm::vec3(24, -5, -20)), glm::vec3(1.0f)};
    case MapId::LanternWilds:
      return math::Transform{eye, math::look_rotation(glm::vec3(35, -4, -92)), glm::vec3(1.0f)};
    default:
      return math::looking_at(eye, TARGET);
  }
}

}  // namespace maps
