#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/rifle_models/catalogue.h"

// The rifle a Hello carries and a Roster shows, as the room keeps it: one byte, read and written by
// text id; an unknown id means the default rifle.
namespace network {

inline constexpr std::uint8_t DEFAULT_RIFLE = static_cast<std::uint8_t>(rifle_models::DEFAULT_RIFLE);

inline std::string_view rifle_slug(std::uint8_t rifle) {
  return rifle_models::RIFLE_IDS[rifle < rifle_models::RIFLE_COUNT ? rifle : DEFAULT_RIFLE];
}

inline std::optional<std::uint8_t> parse_rifle(std::string_view text) {
  if (const std::optional<RifleId> id = rifle_models::parse_rifle(text)) return static_cast<std::uint8_t>(*id);
  return std::nullopt;
}

}  // namespace network
