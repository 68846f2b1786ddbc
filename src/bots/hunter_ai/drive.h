#pragma once

// The house hunters' scripted driving: shoot the nearest live monster whose head is within range and in the
// clear, otherwise walk to a pile of tags and take it, and carry what is held to the extract pad.

#include <cstddef>
#include <cstdint>

#include "game/simulation/hunt.h"
#include "game/simulation/simulation.h"

namespace world {
struct Arena;
}

namespace hunter_ai {

inline constexpr float FIRING_RANGE = 70.0f;

struct HuntBot {
  std::size_t slot = 0;
  std::uint64_t next_update = 0;  // slot mod 6: the bots look around on different ticks
  std::uint64_t fired = 0;
};

HuntBot new_bot(std::size_t slot);

// One tick's controls of the bot in `slot`. The view yaw it asks for is kept in [-pi, pi).
simulation::FighterInput drive_bot(HuntBot& bot, const simulation::hunt::HuntSim& hunt, const world::Arena& arena);

}  // namespace hunter_ai
