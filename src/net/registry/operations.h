#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "net/registry/transport.h"

// The calls game servers make on the registry. Each blocks its thread: callers run them on workers.
namespace registry {

struct Standing {
  std::uint32_t points = 0;
  std::uint8_t rung = 0;
  bool operator==(const Standing&) const = default;
};

struct RegistryPlayer {
  std::string name;
  std::uint32_t points = 0;
  std::uint8_t rung = 0;
  std::uint64_t pass_until = 0;
  std::optional<Standing> standing;
  bool operator==(const RegistryPlayer&) const = default;
};

enum class Verdict : std::uint8_t { Verified, NameTaken, BadSecret, BadTicket, UnknownName, Failed };

struct VerifyOutcome {
  Verdict verdict = Verdict::Failed;
  RegistryPlayer player;  // meaningful for Verified
};

// What a joining player logged in with: the proof, what it was computed over, and the optional claim.
struct Login {
  std::string proof;
  std::string nonce;
  std::optional<std::string> claim;
};

// What the player's hello asked for.
struct HelloAsk {
  std::string mode;
  std::string room;
  std::uint8_t tier = 0;
  bool carries_ticket = false;
  bool rejoin = false;
};

struct ParkReceipt {
  std::string ticket;
  std::string replaced_room;
  std::int64_t replaced_expires = 0;
};

struct MatchReport {
  std::string id;
  std::string room;
  std::string mode;
  std::optional<std::string> a;
  std::optional<std::string> b;
  std::optional<std::string> winner;
  std::optional<std::string> ticket;
  std::uint64_t started = 0;
  std::uint64_t ended = 0;
  std::uint8_t tier = 0;
  std::uint8_t score_a = 0;
  std::uint8_t score_b = 0;
  std::uint8_t kills_a = 0;
  std::uint8_t kills_b = 0;
  bool forfeit = false;
  bool same_net = false;
  bool exhibition = false;
};

// Success of an operation without a value.
struct Done {};

using Timeout = std::chrono::milliseconds;

Outcome<std::optional<std::uint64_t>> ticket_peek(const Registry& registry, std::string_view name,
                                                  std::string_view mode, std::uint8_t tier, std::string_view ticket);
VerifyOutcome verify_ticket(const Registry& registry, std::string_view name, const Login& login,
                            const HelloAsk& hello, std::string_view ticket, Timeout timeout);
Outcome<Done> claim_name(const Registry& registry, std::string_view name, Timeout timeout);
Outcome<Done> report_match(const Registry& registry, const MatchReport& report, Timeout timeout);
// Posts a two-against-two report (the body its caller built) with up to three attempts; the reply
// document of a 200, or none.
std::optional<wire::Value> report_match_2v2(const wire::Value& body);
std::optional<wire::Value> report_match_2v2(const Registry& registry, const wire::Value& body);
Outcome<ParkReceipt> park(const Registry& registry, std::string_view name, std::string_view mode, std::uint8_t tier,
                          std::string_view room, std::string_view ticket, Timeout timeout);
Outcome<Done> unpark(const Registry& registry, std::string_view ticket, std::string_view fresh, std::int64_t expires,
                     std::string_view room, Timeout timeout);

// The player record of a 200 reply, when it qualifies.
std::optional<RegistryPlayer> read_player(const wire::Value& reply);
// The body of a match report as it is posted.
wire::Value match_report_body(const MatchReport& report);

}  // namespace registry
