#pragma once

// A coarse height map of 1 m cells holding the highest top of any box or ramp within 8 m: a point above
// it is skylined, higher than all cover near it.

#include <cstdint>
#include <vector>

namespace world {

struct Arena;

struct ClearanceGrid {
  std::vector<float> tops;  // w * d values, row by row along z
  float origin_x = 0.0f;    // -hx
  float origin_z = 0.0f;    // -hz
  std::uint32_t w = 1;
  std::uint32_t d = 1;

  float at(float x, float z) const;
};

ClearanceGrid build_clearance_grid(const Arena& arena);

}  // namespace world
