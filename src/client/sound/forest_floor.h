#pragma once

// The ground class under a foot (or a struck point), the byte that picks a footstep's, a landing's and
// an impact's sound: on lantern_wilds from the obstacle box under the foot, the water line, leaf litter
// under copper and saffron crowns and the terrain albedo; on every other map from a coarse rule of the
// map's ground kind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/maps/forest_grids.h"
#include "game/world/arena.h"

namespace sound::forest_floor {

namespace ground {
inline constexpr std::uint8_t HIGH = 0;      // a layout map's raised floors
inline constexpr std::uint8_t STONE = 1;     // rock and relic stone
inline constexpr std::uint8_t LOW = 2;       // a layout map's low ground
inline constexpr std::uint8_t FLAT = 3;      // the switchyard's and shuttle's low ground
inline constexpr std::uint8_t GRASS = 4;     // green albedo
inline constexpr std::uint8_t LITTER = 5;    // leaf litter and the forest's soil
inline constexpr std::uint8_t PALE = 6;      // pale albedo
inline constexpr std::uint8_t WATER = 7;     // below the water line
inline constexpr std::uint8_t WOOD = 8;      // trunks and logs
}  // namespace ground

// Each map's ground kind, in `MapId` order: 0 passes the caller's default class, 1 splits high and
// flat ground, 2 and 3 split the default class from low ground.
inline constexpr std::array<std::uint8_t, maps::MAP_COUNT> GROUND_KINDS = {0, 1, 2, 3, 1, 2, 2, 3, 0, 2, 0, 0, 2, 2};
inline std::uint8_t ground_kind(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  return i < GROUND_KINDS.size() ? GROUND_KINDS[i] : 0;
}

// The surface class of a forest material by its name (ASCII case ignored), for the forest look's
// detail materials: 0 wood, 1 stone, 2 leaf litter, 3 forced (the terrain), 255 none.
inline constexpr std::uint8_t NO_CLASS = 255;
std::uint8_t surface_class(std::string_view material, bool forced);

// The fine obstacle grid (0.05 m margin) of the forest's boxes, built on first use from the manifest.
const maps::forest_grid::IndexGrid& obstacle_cells();

// The class at `foot` on `map` (its `MapId` number), with the map's ground kind, the caller's default
// class and the arena's collider boxes (on lantern_wilds box i is forest obstacle i; a list of another
// length skips the box test). A non-finite foot takes the coarse rule.
std::uint8_t ground_at(std::uint8_t map, std::uint8_t kind, std::uint8_t fallback,
                       std::span<const world::ColliderBox> boxes, glm::vec3 foot);

}  // namespace sound::forest_floor
