#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/servers/server_list.h"
#include "proto/network/messages.h"

// The server list's small pure helpers: the selection step, the busiest pyramid, the deathmatch and hunt
// room addresses, and the status and label texts of a server line.
namespace servers {

using Statuses = std::vector<std::optional<network::StatusReply>>;

inline constexpr std::uint16_t DEATHMATCH_ROOM_PORT = 7850;
inline constexpr std::uint16_t HUNT_ROOM_PORT = 7870;

// "COURTYARD", "SWITCHYARD", "OBSERVATORY" ... by map.
std::string_view short_map_name(MapId map);

// The entry's listed pyramid as a byte (255: none).
std::uint8_t pyramid_mode(const ServerEntry& entry);
// The ladder place of a listed entry (ladder::slot_of_port over its port and listed pyramid).
LadderSlot entry_slot(const ServerEntry& entry);

// Moves the selection one step forward or back, wrapping, among the entry-floor rooms of the selected
// entry's pyramid, or among the plain servers when a plain server (or nothing) is selected; it never
// crosses between the two, and stays when nothing qualifies.
void step_selection(ServerList& list, bool forward);

// The pyramid with the most rooms holding one waiting human (then the most busy rooms; duel first on a
// tie, then the later pyramid); 255 when the list names no pyramid.
std::uint8_t busiest_pyramid(const std::vector<ServerEntry>& entries, const Statuses& statuses);

// DEATHMATCH_ROOM or HUNT_ROOM, trimmed, when not empty; else the default game host on 7850 or 7870.
std::string deathmatch_room_address();
std::string hunt_room_address();

// "CHECKING" / "OFFLINE" without an answer; "P/C  OPEN|WAITING|IN MATCH  /  MAP" for a room this client
// plays (duel and ladder rooms, deathmatch and hunt rooms); "UPDATE REQUIRED" for any other protocol.
std::string status_text(const std::optional<network::StatusReply>& status, bool first_pass_done);

// A live match the spectator may watch: a room that is up (protocol 6 or 7) with exactly two players.
// Deathmatch and hunt rooms (their own protocols) never count, whatever their players.
bool live_match(const std::optional<network::StatusReply>& status);

// The spectator's automatic room: among the live matches of the filter's pyramid (255: any; a plain entry
// never matches a filter), the highest rank (the reported tier, else the floor of the entry's ladder place,
// else 1), the lower port on a tie, the later entry on equal ports; none without a live match.
std::optional<std::size_t> pick_live_room(const std::vector<ServerEntry>& entries, const Statuses& statuses,
                                          std::uint8_t pyramid_filter);

// "THE 8 / ROOM 3" for a ladder room (also a listed pyramid's entry floor, room 1); a plain server's
// name; empty past the list.
std::string room_label(const std::vector<ServerEntry>& entries, std::size_t index);

}  // namespace servers
