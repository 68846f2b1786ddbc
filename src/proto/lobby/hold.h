#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Lobby seat holds: the lobby service signs each start order with LOBBY_SECRET, and the room named in
// the order checks the signature before it keeps seats free for the lobby's members.
namespace lobby {

using SecretKey = std::array<std::uint8_t, 32>;

// Seconds a hold's deadline may lie ahead of the checker's clock.
inline constexpr std::uint64_t HOLD_MAX_AHEAD = 17;

// LOBBY_SECRET as 64 hexadecimal digits; a malformed value is reported once on standard error.
std::optional<SecretKey> load_secret();
// The rule of load_secret for a given value (none: the variable is unset).
std::optional<SecretKey> secret_from(const std::optional<std::string>& value);

bool is_hex64(std::string_view text);
// The byte of two hexadecimal digits, high digit first; none for other characters.
std::optional<std::uint8_t> hex_byte(char high, char low);

// 32 lower-case hexadecimal digits signing (code, port, size, seats, until).
std::string hold_token(const SecretKey& key, std::string_view code, std::uint16_t port, std::uint8_t size,
                       std::uint8_t seats, std::uint64_t until);

bool check_hold(const std::optional<SecretKey>& key, std::string_view code, std::uint16_t port, std::uint8_t size,
                std::uint8_t seats, std::uint64_t until, std::string_view pass, std::uint64_t now);

}  // namespace lobby
