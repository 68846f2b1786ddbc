#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/play/records.h"
#include "game/world/arena.h"

// Offline launches: the menus start them, and a run without a launch option starts the duel against the
// bot at once until the title menu comes.
namespace play {

enum class Launch : std::uint8_t { DuelVsBot, Wilds, Practice, SurvivalRun };

// Replaces the simulation for the launch, resets the feedback, starts the match and closes the menu.
void launch_offline(Launch launch, simulation::Simulation& sim, const world::Arena& arena, Controls& controls,
                    ViewState& view, const Settings& settings, Feedback& feedback);

// Joins a deathmatch room (or a hunt room with `hunt`) at `address` as the player's name and outfit,
// with the scripted bot playing when the settings ask for it; the menu closes. When the address cannot
// be reached, says so in one line and answers the status text, and nothing else changes.
std::optional<std::string> join_room_match(Controls& controls, ViewState& view, const Settings& settings,
                                           std::string_view address, bool hunt);

}  // namespace play
