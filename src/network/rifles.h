#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The rifle ids a Hello carries and a Roster shows, in their fixed order. The room and the client read
// them byte for byte; an unknown id means the default rifle.
namespace network {

inline constexpr std::array<std::string_view, 13> RIFLE_SLUGS = {
    "lunar-50",       "heirloom",        "shadow-50",      "polymer-x",    "wraith-50",
    "jungle-k",       "arctic-50",       "showroom-black", "showroom-blue", "showroom-winter",
    "showroom-olive", "showroom-gilt",   "showroom-ember",
};
inline constexpr std::uint8_t DEFAULT_RIFLE = 2;

inline std::string_view rifle_slug(std::uint8_t rifle) {
  return RIFLE_SLUGS[rifle < RIFLE_SLUGS.size() ? rifle : DEFAULT_RIFLE];
}

inline std::optional<std::uint8_t> parse_rifle(std::string_view text) {
  for (std::size_t i = 0; i < RIFLE_SLUGS.size(); ++i) {
    if (RIFLE_SLUGS[i] == text) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace network
