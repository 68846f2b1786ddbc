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
// The seat a spectator asks a room for.
inline constexpr std::uint8_t SPECTATOR_SEAT = 4;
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

// The browser's questions of the watch's answers. A room is free when it answers with a seat to spare;
// plain rooms count as duel rooms on floor 1.
// The free rooms, in list order.
std::vector<std::size_t> watch_free_rooms(const servers::ServerList& list, const WatchStatuses& statuses);
// The ladder kind of the first of `rooms` (0 duel, 1 payload, 2 two-against-two); 255 for none.
std::uint8_t watch_first_tab(const servers::ServerList& list, std::span<const std::size_t> rooms);
// The first free room of the kind and floor with nobody in it.
std::optional<std::size_t> watch_free_room_at(const servers::ServerList& list, const WatchStatuses& statuses, Pyramid kind,
                                              std::uint8_t floor);
// The free rooms of a kind, any floor, in list order.
std::vector<std::size_t> watch_tab_rooms(const servers::ServerList& list, const WatchStatuses& statuses, Pyramid kind);
// From `from`, the next (or previous) room of the kind and floor that has answered, wrapping; `from`
// itself when it is the only one; none when no such room has answered.
std::optional<std::size_t> watch_step_room(const servers::ServerList& list, const WatchStatuses& statuses, std::size_t from,
                                           Pyramid kind, std::uint8_t floor, bool forward);

// The watch's finished passes over the list (0 without a watch).
std::uint64_t watch_rounds(const servers::RoomWatch* watch);

// Every frame on the browser with the room watch: when the watch has finished a new pass, the busiest
// pyramid is chosen once (servers::busiest_pyramid), an unset tab takes it (without one, the kind of the
// first free room), and, until the player has chosen a room on this visit, the
// first empty entry-floor room of the tab is selected (else an empty duel room of floor 1).
void browser_upkeep(MenuContext& c);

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

// Waits in the ladder queue at a kind's floor: any room or join dropped, the standing replaced by the
// wait, the joining screen with `text`. The ticket and map pick go with the join the queue makes.
void enter_queue(MenuContext& c, Pyramid kind, std::uint8_t floor, std::string text, std::string ticket = {},
                 std::string map_pick = {});
// Back into the queue at the standing's kind and floor with its ticket and map ("WAITING FOR A SEAT IN {}").
void requeue_standing(MenuContext& c);
// "WAITING FOR A SEAT IN {}" with the floor's name.
std::string waiting_for_seat_text(Pyramid kind, std::uint8_t floor);

// Every frame while waiting in the ladder queue: the joining screen, and a free room of the wanted floor
// (from the room watch) joined as a ladder join.
void ladder_upkeep(MenuContext& c);

inline constexpr float REQUEUE_DELAY = 5.0f;

// Every frame: a ladder result the player does not hold queues again 5 s after it came (with no room
// held); then the climb offers (below).
void ladder_followup(MenuContext& c, bool climb_key);

// The kept tickets above their kind's entry floor become climb offers once the watch reports a free room
// on that floor: expired ones are dropped first; in a running match the offer waits on the banner
// ("RIVAL WAITING ON {} / [J] CLIMB") for `climb_key`, elsewhere it is taken at once ("CLIMBING TO {}").
// At most one is taken a frame; none while a join, a queue wait or a re-queue is under way.
void climb_offers(MenuContext& c, bool climb_key);

// The deathmatch room's port from VANTOR_DEATHMATCH_PORT: a decimal 1..65535 with an optional leading
// "+"; anything else (port 0 included) gives 7850.
std::uint16_t deathmatch_port(const char* value);

}  // namespace menu
