#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "client/play/records.h"

// The spectator's room choice: floors of ladder rooms and the best live match.
namespace play {

// The ladder floor of a room: its status's floor when known and not 0, else by its port.
std::uint8_t room_floor(const WatchRoom& room, const std::optional<network::StatusReply>& status);

// A live match: a duel-style room (protocol 6 or 7) with exactly two players.
bool live_match(const std::optional<network::StatusReply>& status);

// servers::pick_live_room over the watch's rooms.
std::optional<std::size_t> pick_live_room(const std::vector<WatchRoom>& rooms,
                                          const std::vector<std::optional<network::StatusReply>>& statuses,
                                          std::uint8_t pyramid_filter);

}  // namespace play
