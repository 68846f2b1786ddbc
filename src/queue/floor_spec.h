#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ladder/ladder.h"

namespace queue {

struct FloorSpec {
  Pyramid pyramid;
  std::uint8_t floor;
  bool operator==(const FloorSpec&) const = default;
};

// "duel:3", "crossload:+2", "2v2:5": a pyramid slug, a colon and a floor on that pyramid; none otherwise.
std::optional<FloorSpec> parse_floor_spec(std::string_view text);

}  // namespace queue
