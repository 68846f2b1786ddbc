#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/network/tally.h"
#include "net/network/transport.h"

// Join cookies (a stateless proof that the sender receives at its address, valid for the current and the
// previous 30-second window) and spectator keys (the cookie signed with the operator's spectator secret).
namespace network {

using CookieKey = std::array<std::uint8_t, 32>;

inline constexpr std::uint64_t COOKIE_WINDOW_SECONDS = 30;

// The Challenge's gate, one per room: nothing answers a datagram shorter than this. An answer to a source
// not yet proven by a cookie that would be longer than the datagram it answers takes a token of the
// room-wide challenge bucket, so a spoofed source cannot be sent more than was sent in its name beyond
// the bucket's trickle; an answer no longer than its datagram takes none. Our clients fill a Hello without
// a cookie to at least CHALLENGE_BYTES with trailing spaces, so their joins never wait on the bucket.
inline constexpr std::size_t CHALLENGE_MIN_DATAGRAM = 24;
inline constexpr BucketRule CHALLENGE_BUCKET{20.0f, 8.0f};
// The longest Challenge of either room protocol: its 32-digit cookie and the record around it.
inline constexpr std::size_t CHALLENGE_BYTES = 96;
// Whether an answer of `answer_length` bytes (the Challenge, or a refusal ahead of the cookie check) may
// go to an unproven source: the datagram is long enough, and the answer is no longer than it or the
// bucket yields a token. False: stay silent. A short datagram does not even draw on the bucket.
bool take_unverified_answer(TokenBucket& challenge, std::size_t datagram_length, std::size_t answer_length,
                            const Instant& now);
// Counts an answer to an unproven source that the bucket withheld; when the room's line is due (the
// first at once, then at most once a minute) it is added to `log` with the count since the last.
void count_withheld(Tally& withheld, const Instant& now, std::vector<std::string>& log);
// A Hello's text filled with trailing spaces (which every reader skips) to at least CHALLENGE_BYTES.
std::string fill_hello(std::string text);

std::string hello_cookie(const CookieKey& key, const Address& peer, std::uint64_t window);
// The cookies of `window` and of the window before it (window 0 counts as its own predecessor), with the
// peer's text formatted once: the pair every check compares against.
std::array<std::string, 2> hello_cookie_pair(const CookieKey& key, const Address& peer, std::uint64_t window);
bool check_hello_cookie(const CookieKey& key, const Address& peer, std::string_view cookie, std::uint64_t unix_now);

// 64 lower-case hexadecimal digits; none for an empty signed text or a blank secret.
std::optional<std::string> spectator_key(std::string_view secret, std::string_view signed_text);

}  // namespace network
