#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "proto/wire/value.h"

// The two-against-two ladder report and the registry's answer: the report's JSON body, which side won,
// and the tickets the answer hands to the winners and losers.
namespace dedicated_server {

struct Match2v2Report {
  std::string id;
  std::string room;
  std::optional<std::string> a;
  std::optional<std::string> a_pilot;
  std::optional<std::string> b;
  std::optional<std::string> b_pilot;
  std::optional<std::string> winner;
  std::uint64_t started = 0;
  std::uint64_t ended = 0;
  bool same_net = false;
  std::uint8_t tier = 0;
  std::uint8_t score_a = 0;
  std::uint8_t score_b = 0;
};

enum class Side : std::uint8_t { A = 0, B = 1 };

struct LadderResult2v2 {
  std::optional<std::string> winner_sniper_ticket;
  std::optional<std::string> winner_pilot_ticket;
  std::optional<std::string> loser_sniper_ticket;
  std::optional<std::string> loser_pilot_ticket;
  std::optional<std::string> pair_group;
  bool operator==(const LadderResult2v2&) const = default;
};

// True when the ticket is the result's winner sniper or winner pilot ticket, ASCII letters without case;
// compared in constant time, since a ticket is a bearer secret.
bool ticket_among_winners(const LadderResult2v2& result, std::string_view ticket);

// ASCII letters without case, every other byte exact, equal lengths.
bool same_name(std::string_view a, std::string_view b);

wire::Value match_report_2v2_json(const Match2v2Report& match);
// The side the winner text names, when it names seats of one side only.
std::optional<Side> ticket_outcome(const Match2v2Report& match);
LadderResult2v2 read_ticket_result(const wire::Value& answer, const Match2v2Report& match);

// The answer as per-seat tickets (seats 0-3: a, b, a_pilot, b_pilot): the winning side's seats take the
// winners' tickets, the other side's the losers'; no winning side, no tickets.
std::array<std::optional<std::string>, 4> seat_tickets(const LadderResult2v2& result, const Match2v2Report& match);

}  // namespace dedicated_server
