#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The cosmetics a player names in its Hello, read by the room into the bytes it keeps per seat.
namespace network {

// Longer cosmetic texts are not parsed at all: they name the default.
inline constexpr std::size_t COSMETIC_TEXT_LIMIT = 32;

// The drone skin a text names, 0 (the default skin) for a long text or one that names no skin.
std::uint8_t drone_skin_from_text(std::string_view text);

// The outfit a text names, 0 (the default outfit) for a long text or one that names no outfit.
std::uint8_t outfit_from_text(std::string_view text);

}  // namespace network
