#pragma once

#include <cstdint>

#include "client/play/tick.h"

// The local step: the offline duel with the bot, practice, the drone range, survival, or the warm-up
// range of a room waiting for its players.
namespace play {

// The local step; nothing moves while the menu is open.
void local_step(TickContext& c);

// Cues, effects, statistics and kill entries of the events of a local simulation step.
void local_step_events(TickContext& c, std::uint8_t local_score_before);

}  // namespace play
