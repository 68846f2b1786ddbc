#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ladder/ladder.h"
#include "net/network/room_server.h"

// The ladder's rules as plain tables: the promotion threshold, the bottom floor's sibling rooms, the
// outcome each seat takes when a ranked match ends, and the four seat notices of a two-against-two match.
namespace dedicated_server {

// The threshold from its variable's text (none: unset or not text): a signed 16-bit number; 0 stays 0,
// negatives give 1, positives are capped at the bottom floor's rooms; anything else the pyramid's default.
std::uint8_t promotion_threshold(std::optional<std::string_view> value, Pyramid pyramid);

// LADDER_PARK_SECONDS: an unsigned decimal number ("+" allowed); 90 when unset or unreadable.
std::uint64_t park_seconds(std::optional<std::string_view> value);

// "--seat-siblings FIRST-LAST": the ports FIRST..LAST except `own`; none when it does not read.
std::vector<std::uint16_t> sibling_range(std::optional<std::string_view> value, std::uint16_t own);
// The other rooms of a ladder port's floor.
std::vector<std::uint16_t> floor_siblings(Pyramid pyramid, std::uint8_t floor, std::uint16_t own);

// Full rooms of the floor as this room sees them: the siblings the watcher counted, plus this room when
// all its own seats are taken; saturating.
std::uint8_t floor_full(std::uint32_t full_siblings, bool own_seats_taken);

// What the room does after the Advances of a ranked match are set.
enum class AfterMatch : std::uint8_t {
  KingAndLoserWait,  // the winner holds (bottom floor) or is crowned (Razevozud)
  ClearKingAndLeaveWait,
  LeaveWait,         // middle floors
  ReleaseAll,        // a drawn Razevozud match
};

struct MatchFacts {
  Pyramid pyramid = Pyramid::Duel;
  std::uint8_t floor = 1;
  bool decisive = false;
  std::uint8_t winner = 0;  // seat 0 or 1, meaningful when decisive
  bool winner_named = false;
  std::uint32_t full_siblings = 0;
  std::uint8_t promote_at = 16;
  bool own_seats_taken = false;
};

struct LadderOutcome {
  std::array<std::optional<network::AdvanceRecord>, 2> advances;  // by seat
  AfterMatch after = AfterMatch::LeaveWait;
  bool winner_holds = false;  // the bottom-floor threshold test kept the winner in the room
};

// The outcome table of a ranked match; `fresh_ticket` is drawn only for a promotion.
LadderOutcome ladder_outcome(const MatchFacts& facts, const std::function<std::string()>& fresh_ticket);

// A promotion ticket: 32 lower-case hex digits of 128 bits from the system's secure generator.
std::string promotion_ticket();

// One seat's notice at the end of a two-against-two match; no outcome means no notice (a named winner,
// whose Advance waits for the registry's answer).
struct SeatNotice {
  std::optional<std::string> outcome;
  std::string ticket;
  std::uint8_t tier = 0;
  std::uint8_t floor_full = 0;
  std::uint8_t promote_at = 0;
  bool operator==(const SeatNotice&) const = default;
};

// `floor` is the pyramid's bottom floor (where droppers go), `winner_floor` the room's floor.
std::array<SeatNotice, 4> build_seat_notices(std::uint8_t floor, std::uint8_t winner_floor, bool has_winner,
                                             std::uint64_t winner_seat, const std::array<std::string, 4>& names,
                                             bool holds, std::uint8_t floor_full, std::uint8_t promote_at);

// Hands each taken seat's notice to the room server; the flags mark taken seats without a notice.
std::array<std::uint8_t, 4> post_seat_notices(network::RoomServer& room, const std::array<SeatNotice, 4>& notices);

}  // namespace dedicated_server
