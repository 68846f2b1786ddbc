#pragma once

#include <span>
#include <vector>

#include "client/deathmatch_online/play.h"
#include "game/simulation/simulation.h"

// The duel record the first-person presentation knows how to draw, written from a deathmatch or hunt:
// side 0 is the local fighter, side 1 the current rival (never drawn as a character; every other fighter
// is a crowd figure).
namespace deathmatch_play {

using deathmatch_online::DeathmatchPlay;

// Where the default rival stands: far below every map, so nothing aims at or hears it.
inline constexpr float ABSENT_RIVAL_HEIGHT = -400.0f;

// Follows the killer (watch upkeep), then overwrites the duel's sides, match values, knives and events
// from the match. Of `events`, the local fighter's and the seatless match start become the duel's events
// (the local seat read as side 0); the rest is returned in order for other presentation. Nothing is
// written and nothing returned while there is no match.
std::vector<simulation::SimEvent> mirror_into_duel(DeathmatchPlay& play, simulation::Simulation& duel,
                                                   std::span<const simulation::SimEvent> events);

}  // namespace deathmatch_play
