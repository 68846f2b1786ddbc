#pragma once

#include <cstdint>

#include "client/play/tick.h"

// The local step: the offline duel with the bot, practice, the drone range, survival, or the warm-up
// range of a room waiting for its players.
namespace play {

// The local step: first its game work (the waiting room's range and its keep-alive packed, the match's
// step, the ranges, the falls), then its presentation from what that work did; the tick sends the packed
// keep-alive after it. Nothing moves while the menu is open.
void local_step(TickContext& c);

// The falls, cues, effects, statistics and kill entries of the events of a local simulation step.
void local_step_events(TickContext& c, std::uint8_t local_score_before);
// The cues, effects, statistics and kill entries of a step's events whose falls `deaths` holds.
void show_step_events(TickContext& c, std::uint8_t local_score_before, const actors::death::StepDeaths& deaths);

}  // namespace play
