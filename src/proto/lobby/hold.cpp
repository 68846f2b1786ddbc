/*
 * Makes and checks tokens that bind a lobby's code, port, size, seats and end time to a secret
 * key. The key comes from the environment as hex, and without one no token passes. Checking
 * rebuilds the token from the same fields and compares the texts, so maker and checker must agree
 * on field order and widths byte for byte.
 */
#include "proto/lobby/hold.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>

#include "base/posix/env.h"
#include "base/text/fold.h"
#include "base/text/utf8.h"

namespace lobby {

namespace {

// Signed in front of every hold (17 bytes).
constexpr std::string_view HOLD_LABEL = "vantor-lobby-hold";
static_assert(HOLD_LABEL.size() == 17);
constexpr std::string_view BAD_SECRET_LINE = "LOBBY_SECRET is not 64 hex digits (openssl rand -hex 32): ignored";

void append_le(std::string& out, std::uint64_t value, int bytes) {
  // Lowest byte first, whatever the machine's own order: port 7850, which is 0x1EAA, becomes AA
  // 1E.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Over the longer length, a length difference counting as a mismatch.
bool same_text(std::string_view a, std::string_view b) {
  const std::size_t longer = std::max(a.size(), b.size());
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < longer; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    // Differences are gathered rather than returned at once, so the number of rounds does not
    // depend on where the texts differ.
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

}  // namespace

std::optional<std::uint8_t> hex_byte(char high, char low) {
  const int h = text::hex_digit(high);
  const int l = text::hex_digit(low);
  if (h < 0 || l < 0) return std::nullopt;
  return static_cast<std::uint8_t>(h << 4 | l);
}

bool is_hex64(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (text::hex_digit(c) < 0) return false;
  }
  return true;
}

std::optional<SecretKey> secret_from(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view trimmed = text::trim_space(*value);
  if (is_hex64(trimmed)) {
    SecretKey key{};
    // is_hex64 has checked every digit, so hex_byte has a value here.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = *hex_byte(trimmed[2 * i], trimmed[2 * i + 1]);
    return key;
  }
  // A blank variable counts as unset and stays silent; the message leaves out the rejected value.
  if (!trimmed.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(BAD_SECRET_LINE.size()), BAD_SECRET_LINE.data());
  return std::nullopt;
}

std::optional<SecretKey> load_secret() { return secret_from(posix::env_var("LOBBY_SECRET")); }

std::string hold_token(const SecretKey& key, std::string_view code, std::uint16_t port, std::uint8_t size,
                       std::uint8_t seats, std::uint64_t until) {
  // With a four-character code the signed message is 17 + 4 + 2 + 1 + 1 + 8 = 33 bytes.
  std::string message(HOLD_LABEL);
  message += code;
  append_le(message, port, 2);
  message += static_cast<char>(size);
  message += static_cast<char>(seats);
  append_le(message, until, 8);
  unsigned char digest[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  // Only the first 16 of the 32 digest bytes are kept, giving 32 lower-case digits; a pass in
  // upper-case hex does not match.
  for (int i = 0; i < 16; ++i) {
    out += DIGITS[digest[i] >> 4];
    out += DIGITS[digest[i] & 15];
  }
  return out;
}

bool check_hold(const std::optional<SecretKey>& key, std::string_view code, std::uint16_t port, std::uint8_t size,
                std::uint8_t seats, std::uint64_t until, std::string_view pass, std::uint64_t now) {
  // A hold is over at until itself: with until = 100, now = 99 gets past this line and now = 100
  // does not.
  if (!key || now >= until) return false;
  if (pass.empty() || until > now + HOLD_MAX_AHEAD) return false;
  return same_text(hold_token(*key, code, port, size, seats, until), pass);
}

}  // namespace lobby
