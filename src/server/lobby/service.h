#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "proto/lobby/hold.h"
#include "net/lobby/protocol.h"
#include "net/network/cookies.h"
#include "net/network/transport.h"

// The lobby service's memory and request logic: parties of up to four under a code, their mode, ready
// flags and start orders. Everything is in memory and a function of the service clock handed in, so
// expiry and start spacing are tested without waiting.
namespace lobby {

// The two clocks a request is judged by: the service clock (ms since the service started, monotonic)
// and the wall clock (Unix seconds) of cookie windows and hold deadlines.
struct Now {
  std::uint64_t ms = 0;
  std::uint64_t unix = 0;
};

// A sender's address without its port: a family byte (1 for IPv6) and the 4 or 16 address bytes.
struct SenderIp {
  std::array<std::uint8_t, 17> bytes{};
  std::uint8_t length = 0;
  bool operator==(const SenderIp& other) const {
    return length == other.length && std::equal(bytes.begin(), bytes.begin() + length, other.bytes.begin());
  }
};
SenderIp sender_ip(const network::Address& address);

struct SenderIpHash {
  std::size_t operator()(const SenderIp& ip) const;
};

inline constexpr std::size_t MAX_MEMBERS = 4;
inline constexpr std::size_t MAX_LOBBIES = 2000;
inline constexpr std::size_t MAX_LED_PER_IP = 4;
inline constexpr std::size_t MAX_KICKED = 8;
inline constexpr std::uint64_t MEMBER_SILENCE_MS = 10000;
inline constexpr std::uint64_t KICK_BAN_MS = 600000;
inline constexpr std::uint64_t GO_SPACING_MS = 30000;
inline constexpr std::uint64_t GO_SHOWN_MS = 29999;
inline constexpr std::uint64_t HOLD_SECONDS = 12;
inline constexpr std::uint32_t FAILED_JOINS_PER_SECOND = 10;
inline constexpr std::size_t BUDGET_TABLE_BOUND = 50000;
inline constexpr std::uint16_t DEV_ROOMS_FROM = 7900;
inline constexpr std::uint16_t DEATHMATCH_ROOM = 7850;

struct LobbyMember {
  std::string token;
  std::string nonce;
  std::string name;
  std::optional<Go> start_order;
  std::uint64_t start_order_ms = 0;
  std::uint64_t last_seen_ms = 0;
  SenderIp ip;
  bool ready = false;
  bool drone = false;
};

struct KickedEntry {
  std::string token;
  SenderIp ip;
  std::uint64_t until_ms = 0;
};

struct Lobby {
  std::optional<std::uint64_t> last_start_ms;
  std::string code;
  std::vector<LobbyMember> members;  // join order; index 0 leads
  std::string build;
  std::vector<KickedEntry> kicked;   // oldest first
  std::uint32_t start_seq = 0;
  std::uint32_t round = 0;
  wire::LobbyMode mode = wire::LobbyMode::TwoVsTwo;
};

// A per-second counter of a budget table.
struct SecondCount {
  std::uint64_t second = 0;
  std::uint32_t count = 0;
};

struct LobbyService {
  std::optional<SecretKey> hold_secret;
  std::unordered_map<std::string, Lobby> lobbies;
  std::unordered_map<SenderIp, SecondCount, SenderIpHash> failed_joins;
  bool dev_rooms = false;
  // Keyed by a full sender address (create, join) or a member token (the rest).
  std::unordered_map<std::string, SecondCount> request_budget;
  std::unordered_map<SenderIp, SecondCount, SenderIpHash> reply_budget;
  SecondCount global_replies;
  network::CookieKey cookie_key{};
  // No member was seen before this instant: a sweep before it + MEMBER_SILENCE_MS finds nothing.
  std::uint64_t oldest_seen_ms = 0;
};

// A service with the given secret and switch and a fresh cookie key from the secure source.
LobbyService new_service(std::optional<SecretKey> hold_secret, bool dev_rooms);

// Handles one decoded request from the sender IP; none for a leave, which is never answered.
std::optional<Reply> serve_request(LobbyService& service, Now now, const SenderIp& ip, const Request& request);

// Removes members silent for MEMBER_SILENCE_MS or more and lobbies left empty. Cheap when no member
// can be that old yet.
void sweep(LobbyService& service, std::uint64_t now_ms);

std::optional<LobbyView> view_for(const LobbyService& service, std::string_view code, std::string_view token,
                                  std::uint64_t now_ms);
// None when the token belongs to a member of the lobby; else "lobby_kicked" or "lobby_unknown".
std::optional<std::string> check_member(const LobbyService& service, std::string_view code, std::string_view token);

struct MemberRef {
  std::string code;
  std::string token;
};
// A member made earlier by a request from the same IP with the same (non-empty) nonce.
std::optional<MemberRef> find_retry(const LobbyService& service, const SenderIp& ip, std::string_view nonce);

LobbyMember new_member(std::string_view name, std::string_view nonce, const SenderIp& ip, std::uint64_t now_ms);

// Counts one event in a per-second table: false when the count is then above the limit. A table holding
// more than BUDGET_TABLE_BOUND entries is first purged of entries of other seconds.
template <class Table, class Key>
bool within_budget(Table& table, const Key& key, std::uint64_t second, std::uint32_t limit) {
  if (table.size() > BUDGET_TABLE_BOUND) std::erase_if(table, [&](const auto& entry) { return entry.second.second != second; });
  SecondCount& counter = table[key];
  if (counter.second == second) {
    ++counter.count;
  } else {
    counter = {second, 1};
  }
  return counter.count <= limit;
}

}  // namespace lobby
