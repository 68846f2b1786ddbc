#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bots/bot_nav/graph.h"
#include "bots/deathmatch_play/bot.h"
#include "game/simulation/deathmatch.h"
#include "game/world/arena.h"

// The offline deathmatch against bots: the client runs the whole room itself, the local player in one
// slot and scripted bots in the rest.
namespace play {

inline constexpr std::size_t LOCAL_DEATHMATCH_BOTS = 31;

struct LocalDeathmatch {
  simulation::deathmatch::DeathmatchSim sim;
  std::size_t local_slot = 0;
  std::vector<std::optional<deathmatch_play::DmBotMemory>> bots;  // by slot; none for the local player
  std::vector<std::string> names;                                 // by slot
  bot_nav::NavGraph nav;
  std::vector<simulation::FighterInput> inputs;  // the step's, kept to reuse the memory
};

// A deathmatch on the map's deathmatch arena with the local player "YOU" and at most `bots` bots
// (as many as the map's starts allow).
std::unique_ptr<LocalDeathmatch> start_local_deathmatch(const world::Arena& arena, MapId map, std::size_t bots);

// One step: the local player's input (neutral while the menu is open) and every bot's.
void step_local_deathmatch(LocalDeathmatch& dm, const world::Arena& arena, const simulation::FighterInput& local);

// The duel record the camera, figures and HUD read: the local player as fighter 0, the nearest living
// rival as fighter 1, the phase and the local score.
void mirror_into_duel(const LocalDeathmatch& dm, simulation::Simulation& duel);

}  // namespace play
