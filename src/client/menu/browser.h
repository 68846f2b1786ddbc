#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/menu/actions.h"
#include "net/servers/room_watch.h"
#include "net/servers/server_list.h"

// The server browser and joining a listed room: the selection, the tab and seat choice, the connection
// attempt and its follow-up until the room admits the player or the attempt ends with a text; the ladder
// queue's seat search over the room watch.
namespace menu {

inline constexpr float JOIN_TIMEOUT = 9.0f;
inline constexpr std::uint8_t ROOM_FULL_RETRIES = 3;
inline constexpr std::uint16_t DEFAULT_DEATHMATCH_PORT = 7850;

// Carries out a browser action; false when the action is not one of them.
bool apply_browser_action(MenuContext& c, ui::Action action, FrameFlags& flags);

// The watch's answers, one per list entry (empty before the first round or without a watch).
using WatchStatuses = std::vector<std::optional<network::StatusReply>>;
WatchStatuses watch_statuses(const servers::RoomWatch* watch);

// The first list entry after `after` (in list order, wrapping; from the start when none) of the kind
// and floor that the watch reports with a seat free, skipping the indices in `skip`.
std::optional<std::size_t> watch_free_room(const servers::ServerList& list, const WatchStatuses& statuses, Pyramid kind,
                                           std::uint8_t floor, std::span<const std::size_t> skip,
                                           std::optional<std::size_t> after = std::nullopt);

// Opens the connection to the list's entry: a browser join above a ladder's entry floor is refused
// ("WIN TO REACH THIS TIER"), "COULD NOT REACH HOST" when it cannot start, else the join waits on the
// joining screen. A ladder join carries the queue's ticket and map pick; a lobby join the lobby's pass.
void connect_to_server(MenuContext& c, std::size_t index, JoinFrom from = JoinFrom::Browser);

// Every frame with a join in progress: admitted; "room_full" on a plain entry-floor join retries another
// free room of the floor (at most three); ticket and queue refusals go back to the queue at the entry
// floor; any other refusal ends with its text, as does silence past 9 s ("TIMED OUT").
void follow_join(MenuContext& c);

// Puts the browser's join choices back after a lobby match, dropping the lobby's pass.
void restore_saved_server(MenuFlow& flow);

// Waits in the ladder queue at a kind's floor: any room or join dropped, the joining screen with `text`.
void enter_queue(MenuContext& c, Pyramid kind, std::uint8_t floor, std::string text);
// "WAITING FOR A SEAT IN {}" with the floor's name.
std::string waiting_for_seat_text(Pyramid kind, std::uint8_t floor);

// Every frame while waiting in the ladder queue: the joining screen, and a free room of the wanted floor
// (from the room watch) joined as a ladder join.
void ladder_upkeep(MenuContext& c);

// The deathmatch room's port from VANTOR_DEATHMATCH_PORT: a decimal 1..65535 with an optional leading
// "+"; anything else (port 0 included) gives 7850.
std::uint16_t deathmatch_port(const char* value);

}  // namespace menu
