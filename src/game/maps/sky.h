#pragma once

// The night city's sky description, read as a generic JSON value: only the sizes of its baked
// specular and diffuse cubes are used (its "sky_size" of 0 never is).

#include <cstdint>
#include <string_view>

namespace maps::sky {

struct NightSizes {
  std::uint32_t specular_size = 0;
  std::uint32_t specular_mips = 0;
  std::uint32_t diffuse_size = 0;
};

// The sizes in `text`; a text that does not read ends the program with "embedded night sky.json",
// a missing or non-integer size with "night sky.json size".
NightSizes night_sizes(std::string_view text);

// The sizes of the embedded night description (read each time it is asked for).
NightSizes night_sizes();

}  // namespace maps::sky
