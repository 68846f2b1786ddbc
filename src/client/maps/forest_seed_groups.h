#pragma once

// lantern_wilds' seed lantern groups: its seed clusters, its spawn sites and the facing a fighter
// starting at each takes in the forest arena. Built once on first use, from any thread.

#include <vector>

#include "game/maps/forest_landmarks.h"

namespace maps::forest_landmarks {

const std::vector<SeedLanternGroup>& embedded_seed_lanterns();

}  // namespace maps::forest_landmarks
