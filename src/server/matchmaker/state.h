#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "net/network/transport.h"
#include "net/queue/key.h"
#include "proto/wire/value.h"

// The queue matchmaker's state: players waiting for a ladder seat, the board of ladder rooms as their
// reporters last described them, and the join rules. Every function takes the wall clock in ms since
// the Unix epoch as `now`, so warm-up, refresh and staleness windows are tested without waiting.
namespace matchmaker {

inline constexpr std::size_t MAX_QUEUE = 2000;
inline constexpr std::uint64_t WARM_UP_MS = 18000;
inline constexpr std::uint64_t FRESH_MS = 4999;
inline constexpr std::uint64_t STALE_MS = 15000;
inline constexpr std::uint8_t ROOM_CAPACITY = 2;
inline constexpr std::uint32_t REPLIES_PER_IP_SECOND = 20;
inline constexpr std::uint32_t REPLIES_PER_SECOND = 2000;
inline constexpr std::size_t BUDGET_TABLE_BOUND = 50000;
// Joins of one source (an IPv4 address, or an IPv6 /64) at the registry worker at once: a source that
// holds more cookies cannot take more of the worker's places.
inline constexpr std::uint32_t MAX_CHECKS_PER_SOURCE = 1;
// Rooms from the development range on the board at once, beside the ladder's.
inline constexpr std::size_t MAX_DEV_ROOMS = 64;

struct QueueLine {
  std::string text;  // a pyramid id, or any text a client sends
  std::uint8_t floor = 0;
  bool operator==(const QueueLine&) const = default;
};

struct QueueEntry {
  std::string id;
  std::vector<QueueLine> lines;  // never empty
  std::string net;               // the network prefix of the joining address
  std::string ip;                // the joining address's IP as text
  std::string name;
  std::string party;
  std::string role;
  std::optional<std::string> pass_nonce;
  std::uint64_t joined_ms = 0;
  std::uint64_t seen_ms = 0;
  std::optional<std::uint16_t> assigned_port;
  bool verified = false;
  std::uint8_t priority_class = 1;
  // The address that made this entry (or rejoined under its verified name from the same IP): its
  // "Assigned" goes there, whoever started the run, and only this address refreshes or leaves it by id.
  network::Address reply_to;
  // The last second the issued pass is valid; the entry is dropped once it has passed unused.
  std::uint64_t pass_expires = 0;
};

struct BoardRoom {
  std::string mode;
  std::string boot;
  std::string phase = "offline";
  std::uint16_t port = 0;
  std::uint8_t floor = 0;
  std::uint8_t taken = 0;
  std::uint8_t capacity = ROOM_CAPACITY;
  std::uint8_t pending = 0;
  std::uint64_t beat_ms = 0;  // when its last report came; 0 before any
};

// Taken and pending seats, counted up to 255.
std::uint8_t load(const BoardRoom& room);
// Neither "offline" nor "result", and a seat left.
bool is_open(const BoardRoom& room);

struct SecondCount {
  std::uint64_t second = 0;
  std::uint32_t count = 0;
};

struct Matchmaker {
  queue::Key key;
  std::vector<QueueEntry> queue;  // in order of arrival
  std::unordered_map<std::uint16_t, BoardRoom> board;  // the ladder's rooms, and development rooms when allowed
  // Started with the development rooms switch: rooms from lobby::DEV_ROOMS_FROM up may report too.
  bool dev_rooms = false;
  std::unordered_set<std::string> given;  // ids that were ever issued a pass by the normal rule
  // Challenge cookies are derived from the sender's address under this key: nothing is stored per sender.
  std::array<std::uint8_t, 32> cookie_key{};
  std::uint64_t boot_ms = 0;
  // Answers to queue clients, per sender IP and in all, per wall-clock second.
  std::unordered_map<std::string, SecondCount> reply_budget;
  SecondCount global_replies;
  // Joins handed to the registry worker and not yet finished, per source (`network::source_text`).
  std::unordered_map<std::string, std::uint32_t> checking;
  // Joins the registry checks turned away since the last log line: their source had one waiting, or
  // every waiting place was taken. Said at most once a minute.
  struct CheckRefusals {
    std::uint64_t source_busy = 0;
    std::uint64_t places_full = 0;
    std::optional<std::uint64_t> said_ms;
  } check_refusals;
  // Secure random numbers drawn in batches: one system call serves many entry ids and pass nonces.
  std::vector<std::uint64_t> random_pool;
};

// The service at start: every ladder room on the board, offline; a fresh cookie key.
Matchmaker new_matchmaker(queue::Key key, std::uint64_t now, bool dev_rooms = false);

// Whether a report for this port may be taken: a ladder room's, or with development rooms one from
// lobby::DEV_ROOMS_FROM up while the board has room for it (development rooms silent for STALE_MS
// make way). Reports for any other port would fill the board with rooms no pass is meant for.
bool accepts_report(Matchmaker& state, std::uint16_t port, std::uint64_t now);

// 16 lower-case hexadecimal digits of a keyed digest of the sender's IP and port: the same for one
// address for the service's life, another for another port.
std::string sender_cookie(const Matchmaker& state, const network::Address& sender);

// The IP of an address as text, without the port.
std::string ip_text(const network::Address& address);

// Counts one answer to the sender: false when its IP or all senders are over this second's budget.
bool reply_allowed(Matchmaker& state, const network::Address& sender, std::uint64_t now);

// The index of the entry with this id that `sender` made; none for another sender.
std::optional<std::size_t> owned_entry(const Matchmaker& state, std::string_view id, const network::Address& sender);
// Removes the entries with this id that `sender` made; a leave from another address changes nothing.
void leave(Matchmaker& state, std::string_view id, const network::Address& sender);

using JoinResult = std::variant<std::size_t, std::string>;  // the entry's index in the queue, or a refusal code

JoinResult join(Matchmaker& state, std::uint64_t now, const network::Address& sender, const std::vector<QueueLine>& lines,
                std::string_view name, bool registry_present, const std::optional<std::string>& entry_id);
JoinResult join_party(Matchmaker& state, std::uint64_t now, const network::Address& sender,
                      const std::vector<QueueLine>& lines, std::string_view name, bool registry_present,
                      const std::optional<std::string>& entry_id, std::string_view party, std::string_view role);

// One datagram to send.
struct Outgoing {
  network::Address to;
  std::string text;
};

// The JSON text of the value followed by spaces up to `minimum` bytes.
std::string padded(const wire::Value& value, std::size_t minimum);

// 16 lower-case hexadecimal digits of a fresh secure random number (entry ids, pass nonces).
std::string next_nonce(Matchmaker& state);

}  // namespace matchmaker
