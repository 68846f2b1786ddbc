#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace mac {

using Digest = std::array<std::uint8_t, 32>;

// HMAC-SHA256 of the message under the key. Each thread keeps the keyed state of its last few keys, so
// a service that signs with one key pays the key set-up once instead of on every call.
Digest hmac_sha256(std::span<const std::uint8_t> key, std::string_view message);

inline Digest hmac_sha256(std::string_view key, std::string_view message) {
  return hmac_sha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
                     message);
}

}  // namespace mac
