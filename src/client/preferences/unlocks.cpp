/*
 * Holds the price tables and looks up an item's price by its list key and name. Saving uses the
 * result to leave free items out of the companion, and loading uses it to tell known names from
 * unknown ones.
 */
#include "client/preferences/unlocks.h"

#include "base/actors/outfit.h"
#include "base/cargo/drone_skin.h"
#include "base/decals/catalogue.h"
#include "base/text/fold.h"

namespace preferences {

// Indexed by the enumerator's number, so the order must follow RifleId. A 0 marks a free item.
const std::array<std::uint16_t, RIFLE_COUNT> RIFLE_PRICES = {300, 200, 0, 0, 250, 120, 150, 180, 220, 220, 180, 350, 220};

const std::array<std::uint16_t, 8> OUTFIT_PRICES = {0, 90, 150, 120, 100, 130, 160, 140};
const std::array<std::uint16_t, 4> DRONE_SKIN_PRICES = {0, 90, 120, 150};

std::optional<std::uint16_t> unlock_entry(std::string_view list_key, std::string_view name) {
  if (list_key == UNLOCK_KEYS[static_cast<std::size_t>(UnlockList::Rifles)]) {
    // Trimmed here because rifle_from_id compares byte for byte.
    if (const auto rifle = rifle_from_id(text::trim_space(name))) return RIFLE_PRICES[static_cast<std::size_t>(*rifle)];
  } else if (list_key == UNLOCK_KEYS[static_cast<std::size_t>(UnlockList::DroneSkins)]) {
    const std::uint8_t skin = cargo::parse_drone_skin(name);
    if (skin != cargo::NO_DRONE_SKIN) return DRONE_SKIN_PRICES[skin];
  } else if (list_key == UNLOCK_KEYS[static_cast<std::size_t>(UnlockList::Outfits)]) {
    if (const auto outfit = actors::outfit::parse_outfit(name)) return OUTFIT_PRICES[static_cast<std::size_t>(*outfit)];
  } else if (list_key == UNLOCK_KEYS[static_cast<std::size_t>(UnlockList::Decals)]) {
    if (decals::find_decal(name)) return DECAL_UNLOCK_VALUE;
  }
  // Reached for an unknown key and for an unknown name under a known key alike.
  return std::nullopt;
}

}  // namespace preferences
