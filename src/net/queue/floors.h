#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/ladder/ladder.h"

namespace queue {

struct FloorChoice {
  Pyramid pyramid;
  std::uint8_t floor;
  bool operator==(const FloorChoice&) const = default;
};

// "duel:3", "crossload:+2", "2v2:5": a pyramid slug, a colon and a floor on that pyramid; none otherwise.
std::optional<FloorChoice> parse_floor_spec(std::string_view text);

}  // namespace queue
