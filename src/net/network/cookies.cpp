/*
 * Computes and checks the keyed digests a room hands out: join cookies bound to a peer's text and
 * a time window, and spectator keys bound to a secret and a signed text. A cookie is recomputed
 * from the key at each check, so nothing is stored per sender. Both kinds go through one
 * HMAC-SHA-256 helper, with a different label in front for each use. The other functions decide
 * whether an answer to an unproven sender may go out, log those held back, and pad a Hello.
 */
#include "net/network/cookies.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "base/mac/hmac.h"
#include "base/text/fold.h"

namespace network {

namespace {

// Signed in front of every cookie (12 bytes) and every spectator key (17 bytes, ending in a separator).
constexpr std::string_view COOKIE_LABEL = "vantor-join1";
constexpr std::string_view SPECTATOR_LABEL = "vantor-spectator|";
static_assert(COOKIE_LABEL.size() == 12 && SPECTATOR_LABEL.size() == 17);

std::array<std::uint8_t, 32> hmac(const void* key, std::size_t key_length, std::string_view message) {
  return mac::hmac_sha256(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(key), key_length), message);
}

bool cookie_shaped(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

// The signed text is the label, the peer's text, then the window as eight little-endian bytes.
std::string cookie_message(const Address& peer) {
  std::string message(COOKIE_LABEL);
  message += peer.text();
  message.append(8, '\0');
  return message;
}

// The message must end in the eight spare bytes that cookie_message leaves: they are overwritten
// in place, so one message serves several windows. Window 258 writes 2, 1 and six zeros. The first
// 16 digest bytes become the 32 digits that cookie_shaped demands.
std::string cookie_of(const CookieKey& key, std::string& message, std::uint64_t window) {
  const std::size_t at = message.size() - 8;
  for (int i = 0; i < 8; ++i) message[at + i] = static_cast<char>((window >> (8 * i)) & 0xFF);
  const auto mac = hmac(key.data(), key.size(), message);
  return hex(std::span<const std::uint8_t>(mac.data(), 16));
}

}  // namespace

std::string hello_cookie(const CookieKey& key, const Address& peer, std::uint64_t window) {
  std::string message = cookie_message(peer);
  return cookie_of(key, message, window);
}

std::array<std::string, 2> hello_cookie_pair(const CookieKey& key, const Address& peer, std::uint64_t window) {
  std::string message = cookie_message(peer);
  std::string current = cookie_of(key, message, window);
  return {std::move(current), cookie_of(key, message, window == 0 ? 0 : window - 1)};
}

bool check_hello_cookie(const CookieKey& key, const Address& peer, std::string_view cookie, std::uint64_t unix_now) {
  if (!cookie_shaped(cookie)) return false;
  // At unix_now 95 the window is 3, so the cookies of windows 3 and 2 pass, which covers seconds
  // 60 to 119.
  const std::uint64_t window = unix_now / COOKIE_WINDOW_SECONDS;
  const auto [current, previous] = hello_cookie_pair(key, peer, window);
  // Both comparisons are made before either result is used; a short-circuit would let the duration
  // depend on which window matched.
  const bool matches_current = ct_equal(cookie, current);
  const bool matches_previous = ct_equal(cookie, previous);
  return matches_current || matches_previous;
}

bool take_unverified_answer(TokenBucket& challenge, std::size_t datagram_length, std::size_t answer_length,
                            const Instant& now) {
  if (datagram_length < CHALLENGE_MIN_DATAGRAM) return false;
  return answer_length <= datagram_length || take_token(challenge, CHALLENGE_BUCKET, now);
}

void count_withheld(Tally& withheld, const Instant& now, std::vector<std::string>& log) {
  if (const auto count = tally(withheld, now)) {
    log.push_back(std::to_string(*count) + " answers to unproven sources withheld by the Challenge budget (" +
                  std::to_string(static_cast<int>(CHALLENGE_BUCKET.rate)) + " a second)");
  }
}

std::string fill_hello(std::string text) {
  if (text.size() < CHALLENGE_BYTES) text.append(CHALLENGE_BYTES - text.size(), ' ');
  return text;
}

std::optional<std::string> spectator_key(std::string_view secret, std::string_view signed_text) {
  if (signed_text.empty() || text::is_blank(secret)) return std::nullopt;
  std::string message(SPECTATOR_LABEL);
  message += signed_text;
  return hex(hmac(secret.data(), secret.size(), message));
}

}  // namespace network
