/*
 * Turns cosmetic names into one-byte ids, testing the length before parsing and mapping failures
 * to 0, so a caller can store the result without another check.
 */
#include "net/network/cosmetics.h"

#include "base/actors/outfit.h"
#include "base/cargo/drone_skin.h"

namespace network {

std::uint8_t drone_skin_from_text(std::string_view text) {
  if (text.size() > COSMETIC_TEXT_LIMIT) return 0;
  const std::uint8_t skin = cargo::parse_drone_skin(text);
  return skin == cargo::NO_DRONE_SKIN ? 0 : skin;
}

std::uint8_t outfit_from_text(std::string_view text) {
  if (text.size() > COSMETIC_TEXT_LIMIT) return 0;
  const auto outfit = actors::outfit::parse_outfit(text);
  return outfit ? static_cast<std::uint8_t>(*outfit) : 0;
}

}  // namespace network
