#pragma once

#include "client/play/records.h"
#include "game/world/arena.h"

// Offline launches: the menus start them, and a run without a launch option starts the duel against the
// bot at once until the title menu comes.
namespace play {

enum class Launch : std::uint8_t { DuelVsBot, Wilds, Practice, SurvivalRun };

// Replaces the simulation for the launch, resets the feedback, starts the match and closes the menu.
void launch_offline(Launch launch, simulation::Simulation& sim, const world::Arena& arena, Controls& controls,
                    ViewState& view, const Settings& settings, Feedback& feedback);

}  // namespace play
