#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/rifle_models/catalogue.h"

namespace preferences {

inline constexpr std::size_t RIFLE_COUNT = rifle_models::RIFLE_COUNT;

// Rifle prices in RifleId order.
extern const std::array<std::uint16_t, RIFLE_COUNT> RIFLE_PRICES;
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

inline std::string_view rifle_name(RifleId id) { return rifle_models::text_id(id); }

// The rifle whose id equals `text` byte for byte.
inline std::optional<RifleId> rifle_from_id(std::string_view text) { return rifle_models::parse_rifle(text); }

// Whether `name` is a known item of the list under `list_key`, and its price; none for unknown names and keys.
std::optional<std::uint16_t> unlock_entry(std::string_view list_key, std::string_view name);

}  // namespace preferences
