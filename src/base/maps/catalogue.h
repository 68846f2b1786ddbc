#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/math/transform.h"

// The fourteen built-in maps. Compared by number, written by slug.
enum class MapId : std::uint8_t {
  Courtyard = 0,
  Switchyard,
  SunkenObservatory,
  Breakwater,
  NightShuttle,
  CableSpan,
  Clerestory,
  TheLock,
  WellCourt,
  LightWell,
  Gallery,
  GrandCourtyard,
  Valley,
  LanternWilds,
};

namespace maps {

inline constexpr std::size_t MAP_COUNT = 14;

// How a map's geometry is produced.
enum class Geometry : std::uint8_t { HandBuilt, Layout, Catalogue, Forest };

struct MapInfo {
  MapId id;
  std::string_view slug;
  std::string_view display_name;
  std::string_view variant_name;  // the map's name in status lines ("SunkenObservatory")
  Geometry geometry;
};

extern const std::array<MapInfo, MAP_COUNT> MAP_TABLE;

inline constexpr std::array<MapId, MAP_COUNT> ALL_MAPS = {
    MapId::Courtyard,  MapId::Switchyard, MapId::SunkenObservatory, MapId::Breakwater, MapId::NightShuttle,
    MapId::CableSpan,  MapId::Clerestory, MapId::TheLock,           MapId::WellCourt,  MapId::LightWell,
    MapId::Gallery,    MapId::GrandCourtyard, MapId::Valley,        MapId::LanternWilds,
};

inline const MapInfo& info(MapId id) { return MAP_TABLE[static_cast<std::size_t>(id)]; }
inline std::string_view slug(MapId id) { return info(id).slug; }
inline std::string_view display_name(MapId id) { return info(id).display_name; }
inline std::string_view variant_name(MapId id) { return info(id).variant_name; }

// The map for a number 0..13, none for any other.
std::optional<MapId> map_from_index(unsigned index);

// The only text-to-map conversion: trims, folds ASCII case, reads spaces and hyphens as underscores.
std::optional<MapId> parse_map_slug(std::string_view text);

// The fixed camera pose that shows the map behind the menus.
math::Transform overview_camera(MapId id);

}  // namespace maps
