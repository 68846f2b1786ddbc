#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "client/deathmatch_online/play.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"
#include "net/network/transport.h"
#include "proto/network_deathmatch/room_wire.h"

// A deathmatch or hunt with no room: the client runs every seat of the match, the scripted bot drives
// the bots, and presentation reads it through the duel mirror like a room's match.
namespace deathmatch_play {

using deathmatch_online::DeathmatchFrame;
using deathmatch_online::DeathmatchPlay;

inline constexpr std::size_t LOCAL_DEATHMATCH_BOTS = 31;
inline constexpr std::string_view LOCAL_NAME = "YOU";

// An offline bot's name: "BOT " and its seat with at least two digits ("BOT 01").
std::string bot_name(std::size_t seat);

// The input of a seat nobody drives: standing, looking where the fighter looks (ahead when the seat is
// empty), idle stance.
simulation::FighterInput idle_input(const simulation::deathmatch::DeathmatchSim& sim, std::size_t seat);

// Replaces the play value with a match against bots on `map` (a map with deathmatch starts): the local
// fighter in the first seat under `name`, then up to `bots` bots. Returns the duel record presentation
// reads, already mirrored from the match.
simulation::Simulation start_local_deathmatch(DeathmatchPlay& play, const world::Arena& arena, MapId map,
                                              std::size_t bots, std::string_view name);

// Replaces the play value with a hunt on the forest with the local hunter alone, standing at `hunter`,
// and the hunt state `snapshot` (its creatures and trophies) as arrived at `arrived`; a graph the value
// held is kept, none is built. Returns the duel record presentation reads, already mirrored.
simulation::Simulation start_local_hunt(DeathmatchPlay& play, const world::Arena& arena, glm::vec3 hunter,
                                        network_deathmatch::HuntWire snapshot, network::Instant arrived);

// One offline client step: every seat's input (the bots', the player's `input` or the autopilot's, which
// then replaces `input`), the match stepped, its kills and frags noted, its events through the duel mirror.
// A value without a match or a seat does nothing. The bots and the autopilot walk the graph the value
// holds (the match's start built it); the step builds none: without one the bots stand idle and the
// player's `input` drives, as online while the graph is still building.
DeathmatchFrame step_offline(DeathmatchPlay& play, simulation::Simulation& duel, const world::Arena& arena,
                             simulation::FighterInput& input, float dt);

}  // namespace deathmatch_play
