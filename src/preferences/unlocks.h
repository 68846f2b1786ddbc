#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The thirteen rifles, in their fixed order; the order is the bit order of unlocked-rifle sets.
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

namespace preferences {

struct PricedItem {
  std::string_view name;
  std::uint16_t price;  // credits; 0 = every player owns it from the start
};

inline constexpr std::size_t RIFLE_COUNT = 13;

// Rifle ids (matched exactly) with their prices, in RifleId order.
extern const std::array<PricedItem, RIFLE_COUNT> RIFLES;
// Prices in OutfitId order and in drone skin order.
extern const std::array<std::uint16_t, 8> OUTFIT_PRICES;
extern const std::array<std::uint16_t, 4> DRONE_SKIN_PRICES;

// The four unlock lists, in the order they are merged, saved and carried as extra names.
enum class UnlockList : std::uint8_t { Rifles, DroneSkins, Outfits, Decals };
inline constexpr std::size_t UNLOCK_LIST_COUNT = 4;
inline constexpr std::array<std::string_view, UNLOCK_LIST_COUNT> UNLOCK_KEYS = {
    "unlocked_rifles", "unlocked_drone_skins", "unlocked_outfits", "unlocked_decals"};

// A decal costs nothing to name but is never free: every owned decal goes into the companion.
inline constexpr std::uint16_t DECAL_UNLOCK_VALUE = 1;

inline std::string_view rifle_name(RifleId id) { return RIFLES[static_cast<std::size_t>(id)].name; }

// The rifle whose id equals `text` byte for byte.
std::optional<RifleId> rifle_from_id(std::string_view text);

// Whether `name` is a known item of the list under `list_key`, and its price; none for unknown names and keys.
std::optional<std::uint16_t> unlock_entry(std::string_view list_key, std::string_view name);

}  // namespace preferences
