#pragma once

// The catalogue of the seven maps whose levels are embedded scene models (night_shuttle .. gallery):
// collision pieces, ramps, extents and starts matching each model.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/maps/layout.h"

namespace maps::buddy {

struct BuddyArena {
  std::vector<layout::LayoutPiece> pieces;
  std::vector<world::Ramp> ramps;  // all wedges
  std::optional<std::array<glm::vec3, 3>> starts_b;  // side 1's starts when they are not the mirrors
  std::string_view slug;
  glm::vec2 half_extents{0.0f};
  std::array<glm::vec3, 3> starts{};  // side 0's; the first is its spawn point
};

// The record of ids 4..10, none for every other map. Built anew on every call.
std::optional<BuddyArena> catalogue(MapId map);

}  // namespace maps::buddy
