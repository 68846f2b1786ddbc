#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/deathmatch_online/play.h"
#include "game/world/arena.h"

// The offline deathmatch against bots: the client runs the whole room itself, the local player in one
// slot and scripted bots in the rest. The same record serves a room's match (client/deathmatch_online).
namespace play {

inline constexpr std::size_t LOCAL_DEATHMATCH_BOTS = 31;

using LocalDeathmatch = deathmatch_online::DeathmatchPlay;

// A deathmatch on the map's deathmatch arena with the local player "YOU" and at most `bots` bots
// (as many as the map's starts allow).
std::unique_ptr<LocalDeathmatch> start_local_deathmatch(const world::Arena& arena, MapId map, std::size_t bots);

// One step: the local player's input (neutral while the menu is open) and every bot's.
void step_local_deathmatch(LocalDeathmatch& dm, const world::Arena& arena, const simulation::FighterInput& local);

// An offline bot's name: "BOT " and its seat with at least two digits ("BOT 01").
std::string bot_name(std::size_t slot);

// After an offline step: where each of the step's fatal shots came from (the killer's last shot, or its
// eye), and the local player's rival (its killer, or its victim).
void note_frags(LocalDeathmatch& d);

// The duel record the camera, figures and HUD read: the local player as fighter 0 (online as predicted),
// the nearest living rival as fighter 1, the phase and the local score.
void mirror_into_duel(const LocalDeathmatch& dm, simulation::Simulation& duel);

}  // namespace play
