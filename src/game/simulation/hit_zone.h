#pragma once

#include <cstdint>

namespace simulation {

// The part of a fighter's body that a shot or knife strikes. Stored as one byte; 255 means no hit.
enum class HitZone : std::uint8_t { Head = 0, Body = 1, Legs = 2, None = 255 };

}  // namespace simulation
