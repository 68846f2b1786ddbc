#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cargo {

// The four drone airframes; the value indexes every per-skin table and is the bit of owned-skin sets.
enum class DroneSkin : std::uint8_t { Razor = 0, Saber, Lumen, Wraith };

inline constexpr std::size_t DRONE_SKIN_COUNT = 4;

// The byte parse_drone_skin answers for a text that names no skin.
inline constexpr std::uint8_t NO_DRONE_SKIN = 255;

inline constexpr std::array<std::string_view, DRONE_SKIN_COUNT> DRONE_SKIN_NAMES = {"razor", "saber", "lumen", "wraith"};

inline std::string_view drone_skin_name(DroneSkin skin) { return DRONE_SKIN_NAMES[static_cast<std::size_t>(skin)]; }

// The skin byte 0..3 a text names (trimmed, ASCII case folded, "-", " " and "/" read as "_"),
// NO_DRONE_SKIN otherwise. Callers decide what no skin means.
std::uint8_t parse_drone_skin(std::string_view text);

}  // namespace cargo
