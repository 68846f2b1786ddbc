#pragma once

#include <vector>

#include "game/simulation/deathmatch.h"
#include "proto/network_deathmatch/room_wire.h"

namespace rooms {

// One score-board row per taken slot, in slot order, with the player's counters; the name is left empty
// for the room to fill.
std::vector<network_deathmatch::BoardRow> board_rows(const simulation::deathmatch::DeathmatchSim& sim);

}  // namespace rooms
