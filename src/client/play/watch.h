#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "client/play/records.h"

// The spectator's room choice: floors of ladder rooms and the best live match.
namespace play {

// The ladder floor of a room: its status's floor when known and not 0, else by its port.
std::uint8_t room_floor(const WatchRoom& room, const std::optional<network::StatusReply>& status);

// A live match: a known status with exactly two players in a duel-style room.
bool live_match(const std::optional<network::StatusReply>& status);

// Among the live matches of the filter's pyramid (255: any), the highest floor, the lower port on a tie.
std::optional<std::size_t> pick_live_room(const std::vector<WatchRoom>& rooms,
                                          const std::vector<std::optional<network::StatusReply>>& statuses,
                                          std::uint8_t pyramid_filter);

}  // namespace play
