#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The thirteen rifles, in their fixed order: the order of unlocked-rifle bit sets and of the next-rifle
// lookup. Stored and carried on the wire by text id.
enum class RifleId : std::uint8_t {
  Lunar50 = 0,
  Heirloom,
  Shadow50,
  PolymerX,
  Wraith50,
  JungleK,
  Arctic50,
  ShowroomBlack,
  ShowroomBlue,
  ShowroomWinter,
  ShowroomOlive,
  ShowroomGilt,
  ShowroomEmber,
};

namespace rifle_models {

inline constexpr std::size_t RIFLE_COUNT = 13;

inline constexpr std::array<std::string_view, RIFLE_COUNT> RIFLE_IDS = {
    "lunar-50",       "heirloom",       "shadow-50",     "polymer-x",       "wraith-50",
    "jungle-k",       "arctic-50",      "showroom-black", "showroom-blue",  "showroom-winter",
    "showroom-olive", "showroom-gilt",  "showroom-ember",
};

// The rifle a player carries when none, or an unknown one, is named.
inline constexpr RifleId DEFAULT_RIFLE = RifleId::Shadow50;

inline constexpr std::string_view text_id(RifleId id) { return RIFLE_IDS[static_cast<std::size_t>(id)]; }

// The rifle whose text id equals `text` byte for byte.
inline constexpr std::optional<RifleId> parse_rifle(std::string_view text) {
  for (std::size_t i = 0; i < RIFLE_COUNT; ++i) {
    if (RIFLE_IDS[i] == text) return static_cast<RifleId>(i);
  }
  return std::nullopt;
}

}  // namespace rifle_models
