#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "client/view/records.h"

// The crowd's outfits and actor slots. The crowd itself is a view record (the knives read it too).
namespace actors {

using Crowd = view::Crowd;

// The outfit a crowd slot wears: slots 0 to 7 wear 1, 4, 7, 2, 5, 0, 3, 6, then again.
constexpr std::uint8_t crowd_outfit(std::size_t slot) { return static_cast<std::uint8_t>((3 * slot + 1) % 8); }

// At most this many crowd slots get a figure (actors 2 .. 33).
inline constexpr std::size_t CROWD_FIGURES = 32;

// The figure that draws crowd entry i is the actor of this slot (0 and 1 are the duel fighters).
constexpr std::uint64_t crowd_actor_slot(std::size_t entry) { return entry + 2; }

}  // namespace actors
