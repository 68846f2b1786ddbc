#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/simulation/simulation.h"

// The other players of a deathmatch or hunt as the figure systems draw them: one entry per player slot,
// refreshed every frame a match is on (resource).
namespace actors {

struct Crowd {
  std::vector<std::optional<simulation::Fighter>> fighters;  // by slot; the local player's slot is empty
  std::vector<std::uint8_t> outfits;                         // by slot; kept while the slot count stays
};

// The outfit a crowd slot wears: slots 0 to 7 wear 1, 4, 7, 2, 5, 0, 3, 6, then again.
constexpr std::uint8_t crowd_outfit(std::size_t slot) { return static_cast<std::uint8_t>((3 * slot + 1) % 8); }

// The figure that draws crowd entry i is the actor of this slot (0 and 1 are the duel fighters).
constexpr std::uint64_t crowd_actor_slot(std::size_t entry) { return entry + 2; }

}  // namespace actors
