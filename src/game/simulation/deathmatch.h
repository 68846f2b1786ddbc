#pragma once

#include <algorithm>
#include <array>

#include "base/maps/catalogue.h"

namespace simulation::deathmatch {

// The maps with a fixed deathmatch start table.
inline constexpr std::array<MapId, 2> MAPS_WITH_FIXED_STARTS = {MapId::Breakwater, MapId::GrandCourtyard};

// The map a deathmatch is played on when `map` is asked for: the map itself when it has fixed starts,
// otherwise grand_courtyard.
constexpr MapId deathmatch_map(MapId map) {
  return std::ranges::find(MAPS_WITH_FIXED_STARTS, map) != MAPS_WITH_FIXED_STARTS.end() ? map : MapId::GrandCourtyard;
}

}  // namespace simulation::deathmatch
