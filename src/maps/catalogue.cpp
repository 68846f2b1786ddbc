/*
 * Holds the table of maps and the lookups that lead from outside input to a MapId. A numeric index
 * is range-checked and cast, while text is trimmed, folded to slug form and searched for in the
 * table. Both give an empty optional when nothing matches. The overview camera goes the other way,
 * using a valid id as an array index.
 */
#include "maps/catalogue.h"

#include <string>

namespace maps {

// Slugs must stay unique and in folded form (lower case, underscores), because parse_map_slug
// returns the first exact match.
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

namespace {

// Length of the Unicode white-space character that starts `s`, 0 when it starts with none.
std::size_t leading_space_length(std::string_view s) {
  // Entries are at most three bytes long; trailing_space_length relies on that limit.
  static constexpr std::string_view MULTI_BYTE_SPACES[] = {
      "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
      "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
  };
  if (s.empty()) return 0;
  const char c = s.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (std::string_view space : MULTI_BYTE_SPACES) {
    if (s.starts_with(space)) return space.size();
  }
  return 0;
}

// Tries the last one, two and three bytes, and accepts a tail only if one space character fills it
// entirely. For "a x" the two-byte tail starts with a space of length 1, not 2, so nothing is
// trimmed.
std::size_t trailing_space_length(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    const std::string_view tail = s.substr(s.size() - len);
    if (leading_space_length(tail) == len) return len;
  }
  return 0;
}

}  // namespace

std::optional<MapId> map_from_index(unsigned index) {
  if (index >= MAP_COUNT) return std::nullopt;
  return static_cast<MapId>(index);
}

// Surrounding white space goes first, so that it does not turn into underscores: " Night-Shuttle "
// becomes "night_shuttle".
std::optional<MapId> parse_map_slug(std::string_view text) {
  while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
  std::string folded(text);
  for (char& c : folded) {
    // Only ASCII letters are folded, which keeps the result independent of the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' || c == '-') c = '_';
  }
  for (const MapInfo& map : MAP_TABLE) {
    if (map.slug == folded) return map.id;
  }
  return std::nullopt;
}

math::Transform overview_camera(MapId id) {
  static constexpr glm::vec3 TARGET{0.0f, 1.5f, 0.0f};
  // Indexed by the numeric value of MapId, so the positions must follow the order of the enum.
  static constexpr std::array<glm::vec3, MAP_COUNT> POSITIONS = {{
      {-21, 10, 18}, {-39, 34, 55}, {-53, 44, 61}, {-43, 42, 67}, {-32, 28, 48}, {-12, 20, 26}, {-30, 22, 36},
      {-28, 18, 22}, {-22, 24, 40}, {-17, 21, 12}, {-28, 12, 45}, {-44, 22, 46}, {-36, 28, -52}, {-24, 14, 57},
  }};
  const glm::vec3 eye = POSITIONS[static_cast<std::size_t>(id)];
  // Two maps look along a fixed direction; the others aim from their eye position at TARGET.
  switch (id) {
    case MapId::Courtyard:
      return math::Transform{eye, math::look_rotation(glm::vec3(24, -5, -20)), glm::vec3(1.0f)};
    case MapId::LanternWilds:
      return math::Transform{eye, math::look_rotation(glm::vec3(35, -4, -92)), glm::vec3(1.0f)};
    default:
      return math::looking_at(eye, TARGET);
  }
}

}  // namespace maps
