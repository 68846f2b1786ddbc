#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/network/transport.h"

// Join cookies (a stateless proof that the sender receives at its address, valid for the current and the
// previous 30-second window) and spectator keys (the cookie signed with the operator's spectator secret).
namespace network {

using CookieKey = std::array<std::uint8_t, 32>;

inline constexpr std::uint64_t COOKIE_WINDOW_SECONDS = 30;

std::string hello_cookie(const CookieKey& key, const Address& peer, std::uint64_t window);
// The cookies of `window` and of the window before it (window 0 counts as its own predecessor), with the
// peer's text formatted once: the pair every check compares against.
std::array<std::string, 2> hello_cookie_pair(const CookieKey& key, const Address& peer, std::uint64_t window);
bool check_hello_cookie(const CookieKey& key, const Address& peer, std::string_view cookie, std::uint64_t unix_now);

// 64 lower-case hexadecimal digits; none for an empty signed text or a blank secret.
std::optional<std::string> spectator_key(std::string_view secret, std::string_view signed_text);

}  // namespace network
