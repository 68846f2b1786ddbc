#pragma once

#include <cstdint>

#include "client/play/records.h"

// The kind of session the client runs: exactly one at a time, read from what the play session holds.
// The tick steps each kind with its own step.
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

// The session `controls` hold now. A room wins over everything else, a watch over a deathmatch.
SessionKind session_kind(const Controls& controls);

}  // namespace play
