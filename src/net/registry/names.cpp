/*
 * Checks player names and makes and verifies the HMAC proofs used at login. login_proof and
 * check_proof reach the same key from two sides: the player hashes the secret, while the verifier
 * already holds that hash, which is what secret_claim gives out. house_secret derives secrets in
 * the same 64-digit form, so they can go through the same functions as a player's own.
 */
#include "net/registry/names.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <string>

#include "base/text/utf8.h"

namespace registry {

namespace {

constexpr std::size_t MIN_NAME = 3;
constexpr std::size_t MAX_NAME = 16;
constexpr std::size_t MAX_NONCE = 128;
// Signed in front of every login nonce (13 bytes) and every house name (18 bytes).
constexpr std::string_view LOGIN_LABEL = "vantor-login|";
constexpr std::string_view HOUSE_LABEL = "vantor-house-name|";
static_assert(LOGIN_LABEL.size() == 13 && HOUSE_LABEL.size() == 18);

// The label goes in front of the text, so a login proof and a house secret are computed over
// different messages even when the key and the text are equal.
Bytes32 hmac(const void* key, std::size_t key_length, std::string_view label, std::string_view text) {
  std::string message(label);
  message += text;
  Bytes32 out{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key, static_cast<int>(key_length), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out.data(), &length);
  return out;
}

}  // namespace

bool valid_name(std::string_view name) {
  // Every allowed character is one byte, so a valid name has as many bytes as characters.
  if (name.size() < MIN_NAME || name.size() > MAX_NAME) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::string checked_name(std::string_view name) { return valid_name(name) ? std::string(name) : std::string(); }

// Nothing is trimmed and no prefix is accepted; one wrong character rejects the whole text.
std::optional<Bytes32> hex32(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  Bytes32 out{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int high = text::hex_digit(text[2 * i]);
    const int low = text::hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return out;
}

std::string hex_lower(const Bytes32& bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

Bytes32 sha256(const Bytes32& bytes) {
  Bytes32 out{};
  SHA256(bytes.data(), bytes.size(), out.data());
  return out;
}

std::optional<std::string> login_proof(std::string_view secret, std::string_view text) {
  const auto bytes = hex32(secret);
  if (!bytes || text.empty()) return std::nullopt;
  // The key is the hash of the secret's 32 decoded bytes, not of its 64 digits, so upper-case and
  // lower-case spellings of a secret give the same proof.
  const Bytes32 key = sha256(*bytes);
  return hex_lower(hmac(key.data(), key.size(), LOGIN_LABEL, text));
}

std::optional<std::string> secret_claim(std::string_view secret) {
  const auto bytes = hex32(secret);
  if (!bytes) return std::nullopt;
  return hex_lower(sha256(*bytes));
}

bool check_proof(std::string_view secret_hash, std::string_view proof, std::string_view nonce) {
  if (nonce.empty() || nonce.size() > MAX_NONCE) return false;
  const auto key = hex32(secret_hash);
  const auto given = hex32(proof);
  if (!key || !given) return false;
  // The stored hash serves directly as the key. Hashing it again would give a different key from
  // the one login_proof uses.
  const Bytes32 expected = hmac(key->data(), key->size(), LOGIN_LABEL, nonce);
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how much
  // of a proof was right.
  return CRYPTO_memcmp(expected.data(), given->data(), expected.size()) == 0;
}

// The same key and name give the same secret again, so it need not be stored. The registry key is
// used as its raw characters and is not decoded from hexadecimal.
std::string house_secret(std::string_view registry_key, std::string_view name) {
  return hex_lower(hmac(registry_key.data(), registry_key.size(), HOUSE_LABEL, name));
}

}  // namespace registry
