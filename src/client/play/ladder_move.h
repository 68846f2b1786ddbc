#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/ladder/ladder.h"
#include "net/network/room_client.h"

// What a ladder room's move means to the player: the banner line, the streak, the floor afterwards,
// whether the player keeps the room, and the tickets kept for a later join.
namespace play {

inline constexpr float KEPT_TICKET_SECONDS = 1200.0f;
inline constexpr std::uint8_t NO_MAP = 255;

struct LadderStanding {
  std::string outcome;
  std::string banner;
  std::string ticket;  // presented on the next join
  float set_at = 0.0f;
  bool hold = false;   // the player keeps the room after the move
  std::uint8_t pyramid = 0;
  std::uint8_t map = NO_MAP;
  std::uint8_t floor = 1;
  bool operator==(const LadderStanding&) const = default;
};

// A ticket kept for a pyramid and floor until it expires; at most one per pyramid and floor.
struct KeptTicket {
  std::string ticket;
  float expires = 0.0f;
  std::uint8_t pyramid = 0;
  std::uint8_t floor = 1;
  bool operator==(const KeptTicket&) const = default;
};

// The move a standing came from, as the room sent it: a repeat of it is dropped.
struct LastMove {
  std::string outcome;
  std::string ticket;
  std::uint8_t floor = 0;  // the move's tier, 1..5
  bool operator==(const LastMove&) const = default;
};

struct LadderRecord {
  std::optional<LadderStanding> standing;
  std::optional<LastMove> last_move;
  std::vector<KeptTicket> kept;
  std::uint32_t streak = 0;
};

// Applies one ladder move of the session's pyramid; `joined_floor` is the floor of the room joined and
// `map` the room's map. A repeat of the last move (same outcome, ticket and tier) changes nothing.
void apply_ladder_move(LadderRecord& record, const network::AdvanceNote& move, Pyramid pyramid,
                       std::uint8_t joined_floor, MapId map, float now);

}  // namespace play
