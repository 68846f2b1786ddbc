#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Player names and the login proofs that tie a name to its owner's secret. The secret never leaves the
// player's machine; the registry keeps only its SHA-256 (the "claim" of a hello).
namespace registry {

using Bytes32 = std::array<std::uint8_t, 32>;

// 3 to 16 characters, each an ASCII letter, digit, "-" or "_".
bool valid_name(std::string_view name);
// The name when valid, else the empty name.
std::string checked_name(std::string_view name);

// Exactly 64 hexadecimal digits (either case) as 32 bytes.
std::optional<Bytes32> hex32(std::string_view text);
std::string hex_lower(const Bytes32& bytes);

Bytes32 sha256(const Bytes32& bytes);

// HMAC-SHA256 under SHA-256(secret) over the login label and the text; none without a 64-digit secret
// or with an empty text.
std::optional<std::string> login_proof(std::string_view secret, std::string_view text);
// The claim a client offers: SHA-256 of the secret's bytes in hexadecimal; none without a 64-digit secret.
std::optional<std::string> secret_claim(std::string_view secret);
// Whether the proof over the nonce was made by the owner of the secret hash.
bool check_proof(std::string_view secret_hash, std::string_view proof, std::string_view nonce);
// The secret of a name the server owns (its bots), derived from the registry access key.
std::string house_secret(std::string_view registry_key, std::string_view name);

}  // namespace registry
