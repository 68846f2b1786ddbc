#pragma once

#include <cstdint>
#include <string>

#include "client/play/records.h"

// The session the client runs: exactly one record of `Controls::session` (`play::Session`), started and
// ended here. Menus, launches, requeues and drops change it only through `start_session`, `end_session`,
// `take_room` and `drop_room`; the tick steps each kind with its own step.
namespace play {

enum class SessionKind : std::uint8_t {
  OfflineDuel,      // the duel with the bot, or practice
  DroneRange,       // the drone range: the player flies side 0's drone
  Survival,         // survival's waves
  LocalDeathmatch,  // a deathmatch against scripted bots, or the hunt with the local hunter alone
  DuelRoom,         // a duel or two-against-two room, the local input sent each step
  WaitingRoom,      // such a room waiting for its players in the countdown: the warm-up range plays locally
  DeathmatchRoom,   // a deathmatch room
  HuntRoom,         // a hunt room
  Spectator,        // watching a ladder room, or choosing the next one
};

// The kind of the session `controls` hold now. A duel room and a waiting room are told apart by the room's
// status and the newest snapshot's phase (`waiting_for_players`), read at once.
SessionKind session_kind(const Controls& controls);

// The session `next` replaces the one running: the previous record goes with everything it held (its
// room connection closed, its deathmatch or watch dropped), and a dropped room connection takes the
// input exchange state with it.
void start_session(Controls& controls, Session next);

// The session ends and the offline duel takes its place: no room or deathmatch is left, the input
// exchange, the session texts, the predicted shot, the survival run and the ladder standing and streak
// (not the kept tickets) are cleared, and `status` becomes the menu banner text. A spectator's watch stays,
// without its room, and chooses again.
void end_session(Controls& controls, std::string status);

// A room connection begins: the watched room while spectating, else a duel or two-against-two room
// session in place of the one running.
void take_room(Controls& controls, network::RoomClient room);

// The duel room connection goes (a spectator keeps watching, between rooms), with the input exchange
// state of the connection. A session without a room connection is left as it is.
void drop_room(Controls& controls);

// The record follows what the session became: a duel room into its waiting countdown and out of it, a
// deathmatch record to the kind its match is (against bots, in a deathmatch room or a hunt room).
void settle_session(Controls& controls);

}  // namespace play
