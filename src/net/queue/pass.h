#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/queue/key.h"

// Queue seat passes: the matchmaker signs a short-lived pass for one player and one ladder room, and the
// room verifies it with the same queue key when the player's Hello carries it.
namespace queue {

struct QueuePass {
  std::string mode;
  std::uint16_t port = 0;
  std::uint8_t floor = 0;
  std::string boot;
  std::uint64_t expires = 0;
  std::string net;
  std::string name;
  std::string nonce;
  std::optional<std::string> extra_text;         // extended form only
  std::optional<std::uint8_t> extra_number;      // extended form only
  std::string token;
  bool operator==(const QueuePass&) const = default;
};

inline constexpr std::uint64_t PASS_LIFETIME_SECONDS = 15;

// The text before the token.
std::string pass_message(const QueuePass& pass);
// 32 lower-case hexadecimal digits of HMAC-SHA256 under the key over the label and the message.
std::string pass_token(const Key& key, std::string_view message);
std::optional<QueuePass> parse_pass(std::string_view text);
std::string issue_pass(const Key& key, std::string_view mode, std::uint16_t port, std::uint8_t floor,
                       std::string_view boot, const sockaddr_storage& address, std::string_view name,
                       std::uint64_t now, std::string_view nonce);

// "a.b.c.0/24" of an IPv4 address, "g1:g2:g3:g4::/64" of an IPv6 address; empty for other families.
std::string net_prefix(const sockaddr_storage& address);
bool net_prefix_matches(std::string_view text, const sockaddr_storage& address);
// Equal ignoring ASCII case, a name that is not valid counting as empty.
bool names_match(std::string_view a, std::string_view b);

// The menu text of a queue or room refusal code; none for other codes.
std::optional<std::string> status_text(std::string_view code);

}  // namespace queue
