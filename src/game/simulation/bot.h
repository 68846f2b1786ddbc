#pragma once

// The built-in duel bot that plays fighter 1 offline: it peeks from a lane point, holds, shoots when its
// aim has settled, relocates to an anchor before peeking again, and cuts itself free of nets.

#include <cstddef>

#include "game/simulation/simulation.h"

namespace simulation {

struct AimSolution {
  FighterInput input;
  bool fired = false;
};

// The bot's controls for fighter `index` against its opponent; advances `state`.
AimSolution aim_solution(const Simulation& sim, std::size_t index, BotAimState& state, const world::Arena& arena,
                         float dt);

}  // namespace simulation
